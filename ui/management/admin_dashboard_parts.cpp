/*
 * Holds the widgets of the management dashboard and fills them from an AdminOverview. Body owns
 * the column: relayout() fits it to the width, and apply() takes an overview already cut to the
 * scope, derives the view for the stored mode and hands the figures to the header, tiles, strips,
 * follow list and ranking. The parts are made once and changed in place, several of them skipping
 * work when nothing differs. Strips, shortcuts and panel buttons act through the hooks given to
 * Body, while a tile opens its page through ShellScope and the ranking's menu refills its own
 * panel.
 */
#include "ui/management/admin_dashboard_parts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "ui/frame/components.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/figures.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_hint.h"
#include "ui/frame/shell.h"
#include "ui/frame/widgets.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/admin_home.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_select.h"
#include "ui/management/holidays.h"
#include "ui/frame/loader.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVariantAnimation>

using namespace models;

namespace ui::dashboard {

namespace {

// Begins with a space, so it can be appended directly to a figure.
const QString dinar = QStringLiteral(" د.ع");

QLabel *textLabel(const QString &text, qreal size, int weight, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // By default a QLabel guesses the format, and a name holding markup characters could be read
    // as rich text. PlainText shows it as written.
    l->setTextFormat(Qt::PlainText);
    l->setFont(sized(size, weight));
    return l;
}

// A new style sheet repolishes the widget and lays its parent out again:
// set one only when it differs.
void sheet(QWidget *w, const QString &css)
{
    if (w->styleSheet() != css)
        w->setStyleSheet(css);
}

// Replaces the whole style sheet of the widget, so it suits labels whose sheet holds nothing but a
// colour. HexArgb keeps the alpha of a translucent colour.
void colour(QWidget *w, const QColor &c) { sheet(w, QStringLiteral("color: %1;").arg(c.name(QColor::HexArgb))); }

QLabel *glyph(const QString &icon, int size, QWidget *parent)
{
    auto *l = new QLabel(icons::glyph(icon), parent);
    l->setFont(icons::font(icon, size));
    l->setAlignment(Qt::AlignCenter);
    // A click on the icon must reach the widget around it, which carries the tap handler.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

void setGlyph(QLabel *l, const QString &icon, int size)
{
    l->setText(icons::glyph(icon));
    l->setFont(icons::font(icon, size));
}

// Red wins over orange, and neither gives the good colour: with both flags set the answer is the
// colour of the low grade.
QColor gradeOfCounts(bool red, bool orange)
{
    if (red)
        return admin_home::gradeColor(nullptr, CycleGrade::low);
    if (orange)
        return admin_home::orange(nullptr);
    return admin_home::gradeColor(nullptr, CycleGrade::good);
}

void paintCard(QPainter &p, const QWidget *w, qreal radius)
{
    const Palette &pal = PaletteOf::pal();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.cardBorder, 1));
    p.setBrush(pal.card);
    // The 1 px pen is centred on its path, so an inset of half a pixel puts the border on whole
    // pixels just inside the widget's edge.
    p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace

// ---- Tile ---------------------------------------------------------------------------------------

Tile::Tile(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Tile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // With an Ignored width the grid alone decides how wide a tile is; a long title or a large
    // amount cannot force its column wider than the others.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 18, 16, 14);
    col->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    // The circle is a placeholder until the first set() brings the tile's own icon.
    m_icon = glyph(QStringLiteral("circle"), 20, this);
    m_icon->setFixedSize(36, 36);
    m_title = new ElidedLabel(this);
    m_title->setObjectName(QStringLiteral("TileTitle"));
    m_title->setFont(sized(14, QFont::Bold));
    top->addWidget(m_icon);
    top->addWidget(m_title, 1);
    col->addLayout(top);
    // The amount and the text share one place, and set() brings the fitting one to the front.
    m_value = new QStackedWidget(this);
    m_amount = new CountUp(0, sized(24, 800), PaletteOf::pal().ink, dinar, m_value);
    m_amount->setObjectName(QStringLiteral("TileAmount"));
    m_text = textLabel(QString(), 24, 800, m_value);
    m_text->setObjectName(QStringLiteral("TileText"));
    m_value->addWidget(m_amount);
    m_value->addWidget(m_text);
    // The height comes from the font both pages use, plus 4 px, so changing between amount and
    // text does not move the subtitle.
    m_value->setFixedHeight(QFontMetrics(sized(24, 800)).height() + 4);
    col->addWidget(m_value);
    m_subtitle = new ElidedLabel(this);
    m_subtitle->setObjectName(QStringLiteral("TileSubtitle"));
    m_subtitle->setFont(sized(12.5));
    col->addWidget(m_subtitle);
    tapWith(this, [this] { tap(); });
    new HoverLift(this);
    new Pressable(this);
    // set() returns early for an equal spec, so the stored title is blanked to make the comparison
    // fail. The spec is copied before that, or the real title would be lost. The blank title also
    // makes set() write the icon's sheet again, though icon and colour are the same.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        Spec s = m_spec;
        m_spec.title.clear(); // repaint every part in the new look
        set(s);
    });
}

// set() relies on this to skip work, so a field added to Spec has to be compared here too;
// otherwise a tile where just that field changed would keep its old look.
bool Tile::Spec::operator==(const Spec &o) const
{
    return icon == o.icon && color == o.color && title == o.title && amount == o.amount && text == o.text
           && subtitle == o.subtitle && opens == o.opens;
}

void Tile::set(const Spec &spec)
{
    if (spec == m_spec)
        return; // nothing to repaint
    const Palette &pal = PaletteOf::pal();
    // The last test compares whether the titles are empty, not their words. It is true when a
    // titled spec meets a blank stored title, as after a change of theme, and the icon is then
    // styled afresh.
    if (spec.icon != m_spec.icon || spec.color != m_spec.color || spec.title.isEmpty() != m_spec.title.isEmpty()) {
        setGlyph(m_icon, spec.icon, 20);
        sheet(m_icon, QStringLiteral("color: %1; background: %2; border-radius: %3px;")
                          .arg(spec.color.name(), theme::alpha(spec.color, 0.14).name(QColor::HexArgb))
                          .arg(qRound(theme::rr(10))));
    }
    m_title->setText(spec.title);
    colour(m_title, pal.ink);
    m_subtitle->setText(spec.subtitle);
    colour(m_subtitle, pal.muted);
    // Tests whether an amount was given and not how large it is: 0 is shown as an amount, and only
    // a missing one brings the text forward.
    if (spec.amount) {
        m_amount->setColor(pal.ink);
        m_amount->setValue(*spec.amount);
        m_value->setCurrentWidget(m_amount);
    } else {
        m_text->setText(spec.text);
        colour(m_text, pal.ink);
        m_value->setCurrentWidget(m_text);
    }
    setAccessibleName(spec.title);
    // Stored last, because the tests above need the old spec. The repaint after it is for the
    // coloured band, which paintEvent() takes from m_spec.
    m_spec = spec;
    update();
}

// Worked out from the spec and not read from the widgets, so it is the figure that was set,
// whatever the counter shows at the moment.
QString Tile::valueText() const
{
    if (m_spec.amount)
        return format::money(*m_spec.amount) + dinar;
    return m_spec.text;
}

void Tile::tap() { ShellScope::openAt(this, m_spec.opens); }

void Tile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Set before anything is drawn, so the card, its band and the focus ring move together.
    p.setTransform(cardTransform(this));
    const qreal r = theme::current().cardRadius;
    paintCard(p, this, r);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    // The 4 px band is a plain rectangle; the clip makes its upper corners follow the rounding of
    // the card.
    p.setClipPath(clip);
    p.fillRect(QRectF(0, 0, width(), 4), m_spec.color);
    if (hasFocus()) {
        // The clip was meant for the band and is lifted for the ring, which covers 0.5 to 2.5 px
        // inside the edge.
        p.setClipping(false);
        p.setPen(QPen(PaletteOf::pal().accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), r, r);
    }
}

// ---- Strip --------------------------------------------------------------------------------------

Strip::Strip(Kind kind, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_onTap(std::move(onTap))
{
    setObjectName(kind == Kind::overruns     ? QStringLiteral("OverrunsStrip")
                  : kind == Kind::electronic ? QStringLiteral("ElectronicStrip")
                                             : QStringLiteral("BackStrip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(14);
    const QString icon = kind == Kind::overruns     ? QStringLiteral("report")
                         : kind == Kind::electronic ? QStringLiteral("credit_card")
                                                    : QStringLiteral("undo");
    auto *square = glyph(icon, 22, this);
    square->setFixedSize(40, 40);
    square->setStyleSheet(QStringLiteral("color: white; background: rgba(255,255,255,40); border-radius: %1px;")
                              .arg(qRound(theme::rr(10))));
    outer->addWidget(square, 0, Qt::AlignVCenter);
    auto *pairs = new QWidget(this);
    // The figures wrap on a narrow strip rather than cut.
    if (kind == Kind::back) {
        // The back strip gets a plain row, in which its first pair can be given a stretch; the
        // other two kinds use the flowing layout. setPairs() later finds out by a cast which of
        // the two m_row is.
        auto *line = new QHBoxLayout(pairs);
        line->setSpacing(18);
        m_row = line;
    } else {
        auto *flow = new FlowLayout(pairs, 18, 8);
        flow->setSpread(true);
        m_row = flow;
    }
    m_row->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pairs, 1);
    auto *chevron = glyph(QStringLiteral("chevron_left"), 24, this);
    chevron->setStyleSheet(QStringLiteral("color: rgba(255,255,255,200);"));
    outer->addWidget(chevron, 0, Qt::AlignVCenter);
    tapWith(this, [this] { tap(); });
    new HoverLift(this);
    new Pressable(this);
}

void Strip::setPairs(const QList<std::pair<QString, QString>> &pairs)
{
    if (pairs == m_pairs)
        return;
    // As long as the number of pairs stays the same the labels are kept and only their texts
    // change. Body gives each strip a fixed number, five for overruns, three for electronic and
    // one for back, so there the labels are built a single time.
    const bool sameShape = pairs.size() == m_labels.size();
    m_pairs = pairs;
    if (!sameShape) {
        // Both labels of a pair are children of one box, so deleting the caption's parent removes
        // the value as well. The pointers in m_labels are dead after this loop, which is why the
        // list is cleared right away.
        for (auto &[c, v] : m_labels) {
            delete c->parentWidget();
        }
        m_labels.clear();
        QWidget *host = m_row->parentWidget();
        for (int i = 0; i < pairs.size(); ++i) {
            auto *box = new QWidget(host);
            auto *col = new QVBoxLayout(box);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(2);
            // The first pair is the main figure: its value is set at 16, the others at 14.5.
            const bool lead = i == 0;
            auto *c = textLabel(QString(), 12, QFont::Normal, box);
            c->setStyleSheet(QStringLiteral("color: rgba(255,255,255,189);"));
            auto *v = textLabel(QString(), lead ? 16 : 14.5, QFont::Bold, box);
            v->setStyleSheet(QStringLiteral("color: white;"));
            // The back strip turns the emphasis round: the caption is the bold heading, and the
            // value is a whole sentence, smaller, fainter and allowed to wrap.
            if (m_kind == Kind::back) {
                c->setFont(sized(15.5, QFont::Bold));
                c->setStyleSheet(QStringLiteral("color: white;"));
                v->setFont(sized(13));
                v->setStyleSheet(QStringLiteral("color: rgba(255,255,255,189);"));
                v->setWordWrap(true);
            }
            col->addWidget(c);
            col->addWidget(v);
            // Only a box layout takes a stretch factor. It lets the first pair fill the back
            // strip; the flowing layout just gets the box.
            if (auto *line = qobject_cast<QBoxLayout *>(m_row))
                line->addWidget(box, lead ? 1 : 0);
            else
                m_row->addWidget(box);
            m_labels.append(std::make_pair(c, v));
        }
    }
    // Runs for reused and for new labels alike; the new ones were made empty.
    for (int i = 0; i < pairs.size(); ++i) {
        m_labels[i].first->setText(pairs[i].first);
        m_labels[i].second->setText(pairs[i].second);
    }
    setAccessibleName(pairs.isEmpty() ? QString() : pairs.first().first);
}

void Strip::tap()
{
    if (m_onTap)
        m_onTap();
}

void Strip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(cardTransform(this));
    QLinearGradient g(0, 0, width(), height());
    switch (m_kind) {
    case Kind::overruns:
        g.setColorAt(0, QColor(0x8E, 0x1B, 0x22));
        g.setColorAt(1, QColor(0x5A, 0x0E, 0x12));
        break;
    case Kind::electronic:
        g.setColorAt(0, QColor(0x1E, 0x6F, 0xD9));
        g.setColorAt(1, QColor(0x0D, 0x47, 0xA1));
        break;
    case Kind::back:
        g.setColorAt(0, QColor(0x1B, 0x3A, 0x66));
        g.setColorAt(1, QColor(0x0B, 0x1F, 0x3A));
        break;
    }
    const qreal r = theme::current().cardRadius;
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), r, r);
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), r, r);
    }
}

// ---- RankLine -----------------------------------------------------------------------------------

RankLine::RankLine(QWidget *parent)
    : QWidget(parent)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("RankLine"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 6, 0, 6);
    col->setSpacing(6);
    auto *row = new QHBoxLayout;
    // Kept so that set() can change the margins of this row.
    m_row = row;
    row->setSpacing(10);
    m_name = new ElidedLabel(this);
    m_name->setObjectName(QStringLiteral("RankName"));
    m_name->setFont(sized(14, QFont::Bold));
    m_money = textLabel(QString(), 13.5, QFont::DemiBold, this);
    m_money->setObjectName(QStringLiteral("RankAmount"));
    m_percent = textLabel(QString(), 13.5, QFont::Bold, this);
    m_percent->setObjectName(QStringLiteral("RankPercent"));
    row->addWidget(m_name, 1);
    row->addWidget(m_money);
    row->addWidget(m_percent);
    col->addLayout(row);
    col->addSpacing(8); // the bar, drawn
    m_anim->setDuration(800);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    // The animation just moves m_bar. The bar itself is drawn from that value in paintEvent().
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_bar = v.toReal();
        update();
    });
}

void RankLine::set(int rank, const RankRow &row, const QColor &color)
{
    const Palette &pal = PaletteOf::pal();
    // Room for the disc, drawn at the start side.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The disc is 28 px wide and 8 px of gap follow it, which makes 36. A layout's margins are
    // fixed to left and right and are not mirrored, so the side has to be chosen by hand.
    m_row->setContentsMargins(rtl ? 0 : 36, 0, rtl ? 36 : 0, 0);
    // Compares what paintEvent() draws from: the rank in the disc, the amount that decides on a
    // medal, and the bar's colour. The texts are labels that repaint themselves.
    const bool looks = rank != m_rank || row.amount != m_amount || color != m_color;
    m_rank = rank;
    m_amount = row.amount;
    m_color = color;
    // A row with neither a governorate nor a branch id stands for a governorate itself, so the
    // word for it is put before the name.
    m_name->setText(row.governorate.isEmpty() && row.branchId.isEmpty() ? QStringLiteral("محافظة ") + row.name
                                                                        : row.name);
    colour(m_name, pal.ink);
    m_money->setText(format::money(row.amount));
    colour(m_money, pal.muted);
    // A row that has a share shows no percentage, just the bar. A row with neither share nor
    // percent says that there is no cycle.
    if (row.share) {
        m_percent->clear();
        m_percent->hide();
    } else {
        m_percent->setText(row.percent ? admin_home::pct(row.percent) : QStringLiteral("بلا دورة"));
        colour(m_percent, color);
        m_percent->show();
    }
    // The share is a fraction already, while the percent is divided by 100. So 85 percent gives
    // 0.85, 130 percent is cut to 1, and a missing percent gives 0, an empty bar.
    const qreal target = qBound(0.0, row.share ? *row.share : row.percent.value_or(0) / 100.0, 1.0);
    // The bar grows only towards a new length: an unchanged one stands.
    if (!m_placed || !qFuzzyCompare(target + 1, m_target + 1)) {
        // qFuzzyCompare() is unreliable when a value is 0, so both sides are raised by 1 in the
        // test above. m_placed lets the first call through even if its target equals the initial
        // one.
        m_placed = true;
        m_target = target;
        m_anim->stop();
        if (reducedMotion()) {
            // With reduced motion the bar jumps to its length. The animation was stopped before,
            // so no late step can overwrite the value.
            m_bar = target;
        } else {
            // Starts from the length shown at this moment: a new target that arrives halfway
            // carries on from there without a jump.
            m_anim->setStartValue(m_bar);
            m_anim->setEndValue(target);
            m_anim->start();
        }
        update();
    } else if (looks) {
        update();
    }
}

QString RankLine::name() const { return m_name->text(); }
// set() clears the label for a row with a share, and the answer is then empty. Testing the text as
// well matters while the line is not on screen, when isVisible() is false although a percentage
// was set.
QString RankLine::percentText() const { return m_percent->isVisible() || !m_percent->text().isEmpty() ? m_percent->text() : QString(); }

void RankLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette &pal = PaletteOf::pal();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Lies on the start side, in the 36 px that set() keeps free: at x 0 from left to right, at
    // width() - 28 from right to left.
    const QRectF disc(rtl ? width() - 28 : 0, 6, 28, 28);
    QColor fill = pal.soft, ink = pal.accent;
    // A medal needs one of the first three ranks and an amount above zero. The rank indexes the
    // array as m_rank - 1, so ranks passed to set() have to begin at 1.
    if (m_rank <= 3 && m_amount > 0) {
        static const QColor medals[] = {QColor(0xD4, 0xA0, 0x17), QColor(0x9E, 0xA3, 0xA8), QColor(0xC0, 0x7A, 0x3E)};
        fill = medals[m_rank - 1];
        ink = Qt::white;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(disc);
    p.setPen(ink);
    p.setFont(sized(13, QFont::Bold));
    p.drawText(disc, Qt::AlignCenter, QString::number(m_rank));
    // The 6 px track ends 6 px above the bottom edge, which is the layout's lower margin; the
    // constructor's spacing of 8 px keeps the labels clear of it.
    const QRectF track(0, height() - 12, width(), 6);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(pal.line, 0.4));
    p.drawRoundedRect(track, 3, 3);
    if (m_bar > 0) {
        const qreal w = track.width() * m_bar;
        // The bar grows from the start side. At a width of 400 and m_bar 0.25 it is 100 px long,
        // from x 0 to 100 left to right and from 300 to 400 right to left.
        const QRectF bar = rtl ? QRectF(track.right() - w, track.top(), w, 6) : QRectF(track.left(), track.top(), w, 6);
        p.setBrush(m_color);
        p.drawRoundedRect(bar, 3, 3);
    }
}

// ---- Quiet --------------------------------------------------------------------------------------

Quiet::Quiet(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Quiet"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 14, 4, 14);
    row->setSpacing(8);
    auto *check = glyph(QStringLiteral("check_circle"), 20, this);
    colour(check, PaletteOf::pal().success);
    m_text = textLabel(QString(), 14, QFont::Normal, this);
    m_text->setWordWrap(true);
    colour(m_text, PaletteOf::pal().muted);
    row->addWidget(check);
    row->addWidget(m_text, 1);
}

void Quiet::setText(const QString &text) { m_text->setText(text); }
QString Quiet::text() const { return m_text->text(); }

// ---- Panel --------------------------------------------------------------------------------------

Panel::Panel(const QString &title, const QString &actionLabel, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel"));
    // An Ignored width keeps a long title or row from widening the panel, so two panels side by
    // side can share the room by their stretch.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 14, 18, 14);
    col->setSpacing(8);
    m_header = new QHBoxLayout;
    m_header->setSpacing(8);
    m_title = new ElidedLabel(title, this);
    m_title->setObjectName(QStringLiteral("PanelTitle"));
    m_title->setFont(sized(16, QFont::Bold));
    tone(m_title, "ink");
    m_action = new QPushButton(actionLabel, this);
    m_action->setObjectName(QStringLiteral("PanelAction"));
    m_action->setProperty("kind", QStringLiteral("text"));
    m_action->setCursor(Qt::PointingHandCursor);
    // The button holds its own copy of the action. An empty one is allowed, and a press then does
    // nothing.
    connect(m_action, &QPushButton::clicked, this, [action] {
        if (action)
            action();
    });
    m_header->addWidget(m_title, 1);
    m_header->addWidget(m_action);
    col->addLayout(m_header);
    m_content = new QVBoxLayout;
    m_content->setSpacing(4);
    col->addLayout(m_content);
    // When the panel is stretched taller than its rows, as beside a longer neighbour, the spare
    // height collects below them and the rows stay at the top.
    col->addStretch(1);
    restyle(this);
}

void Panel::setTitle(const QString &title) { m_title->setText(title); }
QString Panel::title() const { return m_title->text(); }

void Panel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintCard(p, this, theme::current().cardRadius);
}

// ---- FollowList ---------------------------------------------------------------------------------

FollowList::FollowList(Send send, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
    , m_list({this, new QVBoxLayout(this), 0, {}, 2, false}, 0, {})
{
    setObjectName(QStringLiteral("FollowList"));
    // layout() is the QVBoxLayout that the initialiser list made for m_list, so it exists by now.
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
}

// Makes a row with its fixed parts only. Texts, colours and visibility come from fillRow(), which
// finds the parts by object name, so a name changed here has to be changed there too.
QWidget *FollowList::makeRow(const FollowUp &entry)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("FollowRow"));
    row->setProperty("branchId", entry.branch.id);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 8, 0, 8);
    h->setSpacing(10);
    auto *disc = glyph(QStringLiteral("priority_high"), 18, row);
    disc->setObjectName(QStringLiteral("FollowDisc"));
    disc->setFixedSize(34, 34);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new ElidedLabel(row);
    name->setObjectName(QStringLiteral("FollowName"));
    name->setFont(sized(14.5, QFont::Bold));
    auto *reason = new ElidedLabel(row);
    reason->setObjectName(QStringLiteral("FollowReason"));
    reason->setFont(sized(13, QFont::DemiBold));
    texts->addWidget(name);
    texts->addWidget(reason);
    auto *gov = textLabel(QString(), 13, QFont::Normal, row);
    gov->setObjectName(QStringLiteral("FollowGovernorate"));
    auto *send = iconButton(QStringLiteral("send"), 20, row);
    send->setObjectName(QStringLiteral("FollowSend"));
    send->setProperty("kind", QStringLiteral("tonal"));
    send->setToolTip(QStringLiteral("إرسال تبليغ للفرع"));
    send->setAccessibleName(QStringLiteral("إرسال تبليغ للفرع"));
    send->setFocusPolicy(Qt::StrongFocus);
    const QString id = entry.branch.id;
    // Holds the branch id and not the entry, because the row is refilled while m_entries is
    // replaced. The lookup at the click sends the entry as it stands then; if the branch has left
    // the list, nothing is sent.
    connect(send, &QPushButton::clicked, this, [this, id] {
        for (const FollowUp &e : m_entries)
            if (e.branch.id == id && m_send) {
                m_send(e);
                return;
            }
    });
    h->addWidget(disc);
    h->addLayout(texts, 1);
    h->addWidget(gov);
    h->addWidget(send);
    return row;
}

// Puts an entry into a row made by makeRow(), as often as needed. A director sees the governorate
// and no send button; for the others it is the reverse.
void FollowList::fillRow(QWidget *row, const FollowUp &e, bool director)
{
    const Palette &pal = PaletteOf::pal();
    // Orange is for the warned reason alone; the other reasons are shown in the colour of the low
    // grade. The disc's tint and the reason text use the same colour.
    const QColor c = e.reason == FollowUp::Reason::warned ? admin_home::orange(row)
                                                          : admin_home::gradeColor(row, CycleGrade::low);
    auto *disc = row->findChild<QLabel *>(QStringLiteral("FollowDisc"));
    // A radius of 17 is half of the disc's fixed 34 px, which makes it round.
    sheet(disc, QStringLiteral("color: %1; background: %2; border-radius: 17px;")
                    .arg(c.name(), theme::alpha(c, 0.15).name(QColor::HexArgb)));
    auto *name = row->findChild<ElidedLabel *>(QStringLiteral("FollowName"));
    name->setText(e.branch.name);
    colour(name, pal.ink);
    auto *reason = row->findChild<ElidedLabel *>(QStringLiteral("FollowReason"));
    // A low month has a text of its own. The other reasons give the age of the oldest amount, so
    // an oldestAge of 12 is shown as late by 12 days.
    reason->setText(e.reason == FollowUp::Reason::lowMonth
                        ? QStringLiteral("نسبة الشهر منخفضة")
                        : QStringLiteral("مبالغ متأخرة ") + QString::number(e.oldestAge) + QStringLiteral(" يوم"));
    colour(reason, c);
    auto *gov = row->findChild<QLabel *>(QStringLiteral("FollowGovernorate"));
    gov->setText(e.branch.governorate);
    colour(gov, pal.muted);
    gov->setVisible(director);
    row->findChild<QPushButton *>(QStringLiteral("FollowSend"))->setVisible(!director);
}

void FollowList::setEntries(const QList<FollowUp> &entries, bool director)
{
    // Replaced on each call, also with an empty list, since the send buttons search it when
    // clicked.
    m_entries = entries;
    QStringList keys;
    keys.reserve(entries.size());
    for (const FollowUp &e : entries)
        keys << e.branch.id;
    // Only the rows shown are made and filled; one further down is made
    // when "more" brings it in.
    const QList<FollowUp> list = entries;
    // The builder and the refill callback each hold a copy of the list, so index i belongs to the
    // keys of the same call even when a row is made later.
    ItemBuilder item = [this, list, director](QWidget *, int i) -> QWidget * {
        QWidget *row = makeRow(list.at(i));
        fillRow(row, list.at(i), director);
        return row;
    };
    m_list.update(keys, item, [this, list, director](QWidget *row, int i) { fillRow(row, list.at(i), director); });
}

QList<QWidget *> FollowList::visibleRows() const
{
    QList<QWidget *> out;
    // A row "more" brings is placed a moment later; until then it is not one.
    for (int i = 0; i < m_list.visibleRows(); ++i)
        if (QWidget *row = m_list.row(i))
            out << row;
    return out;
}

// ---- TopPanel -----------------------------------------------------------------------------------

TopPanel::TopPanel(std::function<void()> openRanking, QWidget *parent)
    : Panel(QString(), QStringLiteral("الترتيب الكامل"), std::move(openRanking), parent)
{
    setObjectName(QStringLiteral("TopPanel"));
    m_menu = new GovSelect(std::nullopt, {}, {QStringLiteral("المحافظات"), false, true}, this);
    m_menu->setObjectName(QStringLiteral("TopPanelMenu"));
    // Index 1 lies between the panel's title and its action button, which Panel added in that
    // order.
    header()->insertWidget(1, m_menu);
    m_menu->setOnChanged([this](const std::optional<QString> &g) { setPick(g); });
    m_quiet = new Quiet(this);
    content()->addWidget(m_quiet);
    // Five lines are made once; refill() then shows as many as there are rows and hides the rest.
    for (int i = 0; i < 5; ++i) {
        auto *line = new RankLine(this);
        m_lines << line;
        content()->addWidget(line);
    }
}

void TopPanel::setPick(const std::optional<QString> &governorate)
{
    m_pick = governorate;
    refill();
}

// True for a director whose scope is all governorates and who has picked none. The panel then
// ranks governorates instead of branches.
bool TopPanel::governoratesCase() const { return GovScope::director() && !GovScope::selected() && !m_pick; }

QList<RankLine *> TopPanel::lines() const
{
    QList<RankLine *> out;
    for (RankLine *l : m_lines)
        if (!l->isHidden())
            out << l;
    return out;
}

void TopPanel::apply(const AdminOverview &view)
{
    // A copy is kept so that a pick in the menu can refill the panel without a new load.
    m_view = view;
    refill();
}

void TopPanel::refill()
{
    // A pick may be made before the first overview has come; there is nothing to rank then.
    if (!m_view)
        return;
    const AdminOverview &v = *m_view;
    const QString month = format::monthLabel(AdminOverview::currentMonth());
    const bool director = GovScope::director();
    const bool govs = governoratesCase();
    // The pick counts only while the scope is all governorates.
    const std::optional<QString> pick = director && !GovScope::selected() ? m_pick : std::nullopt;
    QList<RankRow> rows;
    bool quiet = false;
    if (govs) {
        setTitle(QStringLiteral("ترتيب المحافظات — ") + month);
        rows = v.governorateRanking();
        // all_of() is true for an empty list, so having no rows counts as quiet in the same way as
        // rows that are all zero.
        quiet = std::all_of(rows.cbegin(), rows.cend(), [](const RankRow &r) { return r.amount == 0; });
        m_quiet->setText(QStringLiteral("لم يُرحَّل شيء هذا الشهر بعد"));
    } else {
        setTitle(pick ? QStringLiteral("أعلى أفرع ") + *pick + QStringLiteral(" — ") + month
                      : QStringLiteral("أعلى الأفرع — ") + month);
        // Without a pick the ranking covers the branches of the whole overview; with one, it is
        // asked for that governorate. An empty answer gets a text of its own, apart from the one
        // for branches that have posted nothing.
        rows = v.branchRanking(pick);
        quiet = std::all_of(rows.cbegin(), rows.cend(), [](const RankRow &r) { return r.amount == 0; });
        m_quiet->setText(rows.isEmpty() ? QStringLiteral("لا توجد أفرع في هذه المحافظة بعد")
                                        : QStringLiteral("لم يُرحَّل شيء هذا الشهر بعد"));
    }
    // The menu stays visible after a pick, or the director could not get back to the ranking of
    // governorates. It is hidden from the other roles, and once the scope is a single governorate.
    m_menu->setVisible(director && (govs || pick));
    m_menu->setSelected(pick);
    m_quiet->setVisible(quiet);
    for (int i = 0; i < m_lines.size(); ++i) {
        RankLine *line = m_lines[i];
        // In the quiet case all lines are hidden, even if there are rows with an amount of 0.
        // Otherwise the lines beyond the rows go: with three rows, the fourth and fifth.
        if (quiet || i >= rows.size()) {
            line->hide();
            continue;
        }
        QColor c;
        // Governorates are coloured by grade in each mode. Branches take the mode's colour in the
        // overruns and electronic modes and their grade's colour in the ordinary one.
        if (!govs && v.forOverruns)
            c = PaletteOf::overrun();
        else if (!govs && v.forElectronic)
            c = PaletteOf::electronic();
        else
            c = admin_home::gradeColor(this, rows[i].grade);
        // Ranks start at 1, as RankLine needs for its medals.
        line->set(i + 1, rows[i], c);
        line->show();
    }
}

// ---- Shortcuts ----------------------------------------------------------------------------------

QList<Shortcuts::Item> Shortcuts::itemsFor(bool sysadmin, bool director)
{
    // The two flags act separately: the director's adds one entry in front, the sysadmin's picks
    // the last group. Five entries are common, so the result has 7 with neither flag, 8 with
    // either one and 9 with both.
    QList<Item> out;
    if (director)
        out.append({Dest::governorates, QStringLiteral("map"), QStringLiteral("المحافظات")});
    out.append({Dest::branches, QStringLiteral("storefront"), QStringLiteral("الأفرع")});
    out.append({Dest::ranking, QStringLiteral("leaderboard"), QStringLiteral("الترتيب")});
    out.append({Dest::cycle, QStringLiteral("donut_large"), QStringLiteral("النسبة")});
    out.append({Dest::people, QStringLiteral("groups"), QStringLiteral("القرّاء")});
    out.append({Dest::overruns, QStringLiteral("report"), QStringLiteral("التجاوزات")});
    if (sysadmin) {
        out.append({Dest::accountsData, QStringLiteral("dataset"), QStringLiteral("بيانات ح.ط")});
        out.append({Dest::reservations, QStringLiteral("fact_check"), QStringLiteral("تقارير الحجز")});
        out.append({Dest::cards, QStringLiteral("badge"), QStringLiteral("البطاقات")});
    } else {
        out.append({Dest::notices, QStringLiteral("campaign"), QStringLiteral("التبليغات")});
        out.append({Dest::accounts, QStringLiteral("manage_accounts"), QStringLiteral("الحسابات")});
    }
    return out;
}

Shortcuts::Shortcuts(const QList<Item> &items, std::function<void(Dest)> open, QWidget *parent)
    : QWidget(parent)
    , m_items(items)
{
    setObjectName(QStringLiteral("Shortcuts"));
    setFixedHeight(92);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ShortcutsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No bar is shown in either direction; the row is still scrolled sideways when it is wider
    // than the window.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Together with the transparent sheet this lets the page's background show behind the buttons.
    scroll->viewport()->setAutoFillBackground(false);
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(14);
    const Palette &pal = PaletteOf::pal();
    for (const Item &item : items) {
        auto *b = new QWidget(row);
        b->setObjectName(QStringLiteral("Shortcut"));
        b->setAccessibleName(item.label);
        b->setFixedSize(68, 92);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::StrongFocus);
        auto *col = new QVBoxLayout(b);
        col->setContentsMargins(0, 2, 0, 0);
        col->setSpacing(4);
        auto *disc = glyph(item.icon, 26, b);
        disc->setFixedSize(60, 60);
        // The radius of 30 is half of the disc's 60 px, which makes it round.
        disc->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 30px;")
                                .arg(pal.accent.name(), pal.card.name(QColor::HexArgb), pal.cardBorder.name(QColor::HexArgb)));
        auto *label = new ElidedLabel(item.label, b);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(sized(12, QFont::DemiBold));
        tone(label, "ink");
        col->addWidget(disc, 0, Qt::AlignHCenter);
        col->addWidget(label);
        // A copy of the key for the handler, which outlives this loop and its reference to the
        // item.
        const Dest key = item.key;
        tapWith(b, [open, key] { open(key); });
        new Pressable(b);
        h->addWidget(b);
        m_buttons << b;
    }
    // Keeps the buttons together at the start when there is room to spare. Seven of them take 7 *
    // 68 + 6 * 14 = 560 px; in a narrower window the row scrolls.
    h->addStretch(1);
    restyle(row);
    sidewaysFade(scroll);
    setScrollContent(scroll, row);
    outer->addWidget(scroll);
}

// ---- Hero ---------------------------------------------------------------------------------------

Hero::Hero(LoadedView *view, std::function<void()> compose, std::function<void()> reload, QWidget *parent)
    : QWidget(parent)
    , m_fullTitle(heroTitle())
    , m_typing(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("Hero"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_logo = new LiveLogo(0.08, this);
    m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_logo->setFixedSize(150, 150);
    // The logo is in no layout: resizeEvent() places it. It is lowered beneath the texts and lets
    // the mouse through, so it covers no button.
    m_logo->lower();
    m_outer = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_outer->setContentsMargins(22, 20, 22, 20);
    m_outer->setSpacing(18);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_title = textLabel(QString(), 22, 800, this);
    m_title->setObjectName(QStringLiteral("HeroTitle"));
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    top->addWidget(m_title, 1);
    m_refresh = refreshAction(view, this, reload);
    // Appends to the sheet the button came with instead of replacing it, so just the colour is
    // added.
    m_refresh->setStyleSheet(m_refresh->styleSheet() + QStringLiteral(" color: rgba(255,255,255,220);"));
    top->addWidget(m_refresh, 0, Qt::AlignTop);
    titles->addLayout(top);
    m_count = textLabel(QString(), 14, QFont::DemiBold, this);
    m_count->setObjectName(QStringLiteral("HeroCount"));
    m_count->setStyleSheet(QStringLiteral("color: rgba(255,255,255,200);"));
    titles->addWidget(m_count);
    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, 8, 8);
    m_date = textLabel(format::dayLabel(format::todayKey()), 13, QFont::Bold, chips);
    m_date->setObjectName(QStringLiteral("HeroDate"));
    m_date->setStyleSheet(QStringLiteral("color: rgba(255,255,255,230); background: rgba(255,255,255,26); "
                                         "border: 1px solid rgba(255,255,255,41); border-radius: %1px; padding: 6px 12px;")
                              .arg(qRound(theme::rr(18))));
    m_chip = new GovChip(true, chips);
    flow->addWidget(m_date);
    flow->addWidget(m_chip);
    titles->addWidget(chips);
    titles->addSpacing(4);
    // A director gets neither the compose button nor the holiday toggle, so code that uses
    // m_toggle has to test it first, as apply() does.
    if (!GovScope::director()) {
        auto *buttons = new QWidget(this);
        auto *bflow = new FlowLayout(buttons, 10, 8);
        m_compose = new QPushButton(QStringLiteral("تبليغ جديد"), buttons);
        m_compose->setObjectName(QStringLiteral("composeAll"));
        m_compose->setIcon(icons::icon(QStringLiteral("campaign"), QColor(0x0B, 0x1F, 0x3A), 18));
        m_compose->setCursor(Qt::PointingHandCursor);
        m_compose->setMinimumHeight(44);
        m_compose->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #0B1F3A; border: none; "
                                                "border-radius: %1px; padding: 8px 16px; font-weight: 700; }"
                                                "QPushButton:focus { border: 2px solid #7FB2FF; }")
                                     .arg(qRound(theme::rr(14))));
        connect(m_compose, &QPushButton::clicked, this, [compose] {
            if (compose)
                compose();
        });
        m_toggle = new HolidayToggle(reload, buttons);
        bflow->addWidget(m_compose);
        bflow->addWidget(m_toggle);
        titles->addWidget(buttons);
    }
    titles->addStretch(1);

    auto *amounts = new QVBoxLayout;
    amounts->setSpacing(4);
    m_line = textLabel(QString(), 14, QFont::DemiBold, this);
    m_line->setObjectName(QStringLiteral("HeroLine"));
    m_line->setWordWrap(true);
    m_line->setStyleSheet(QStringLiteral("color: rgba(255,255,255,210);"));
    m_month = new CountUp(0, sized(36, 900), Qt::white, dinar, this);
    m_month->setObjectName(QStringLiteral("HeroMonth"));
    auto *yearRow = new QHBoxLayout;
    yearRow->setSpacing(0);
    m_yearCaption = textLabel(QStringLiteral("السنة لغاية اليوم  "), 14, QFont::DemiBold, this);
    m_yearCaption->setStyleSheet(QStringLiteral("color: rgba(255,255,255,190);"));
    m_year = new CountUp(0, sized(16, QFont::Bold), Qt::white, dinar, this);
    m_year->setObjectName(QStringLiteral("HeroYear"));
    yearRow->addWidget(m_yearCaption);
    yearRow->addWidget(m_year);
    yearRow->addStretch(1);
    amounts->addWidget(m_line);
    amounts->addWidget(m_month);
    amounts->addLayout(yearRow);
    amounts->addStretch(1);

    m_outer->addLayout(titles, 1);
    m_outer->addLayout(amounts, 1);

    // The title is typed out: the value runs from 0 to its length, and each step shows that many
    // letters. At 45 ms a letter, a title of 20 letters takes 900 ms.
    m_typing->setStartValue(0);
    m_typing->setEndValue(int(m_fullTitle.size()));
    m_typing->setDuration(int(m_fullTitle.size()) * 45);
    connect(m_typing, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_typed = v.toInt();
        m_title->setText(m_fullTitle.left(m_typed));
    });
    // The whole title is there at once. Setting m_typed to the full length also keeps showEvent()
    // from starting the animation.
    if (reducedMotion()) {
        m_typed = int(m_fullTitle.size());
        m_title->setText(m_fullTitle);
    }
    // The label holds only part of the title while it is being typed; the accessible name gives
    // the whole from the start.
    m_title->setAccessibleName(m_fullTitle);
    // The label begins empty, so its own size hint says little. Half the width of the full title
    // is kept for it from the beginning.
    m_title->setMinimumWidth(QFontMetrics(m_title->font()).horizontalAdvance(m_fullTitle) / 2);
}

void Hero::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Typing waits for the first show, so that it is not spent out of sight. Once a letter is out
    // m_typed is above 0 and later shows leave the title alone; the state test covers a second
    // show before the first letter.
    if (m_typed == 0 && m_typing->state() == QAbstractAnimation::Stopped)
        m_typing->start();
}

QString Hero::shownTitle() const { return m_title->text(); }
QString Hero::line() const { return m_line->text(); }
QString Hero::countText() const { return m_count->text(); }

void Hero::apply(const AdminOverview &view)
{
    // Compared before the two flags are overwritten below; afterwards the difference would be
    // gone.
    const bool newLook = m_electronic != view.forElectronic || m_overruns != view.forOverruns;
    m_electronic = view.forElectronic;
    m_overruns = view.forOverruns;
    m_count->setText(QString::number(view.branches.size()) + QStringLiteral(" فرع مبيعات"));
    m_line->setText(modeWord(view) + QLatin1Char(' ') + format::monthLabel(AdminOverview::currentMonth())
                    + QStringLiteral(" — ") + (GovScope::director() ? GovScope::label() : QStringLiteral("كل الأفرع")));
    m_month->setValue(view.monthTotal());
    m_year->setValue(view.yearTotal());
    if (m_toggle)
        m_toggle->setHoliday(view.holiday);
    // Read again with each overview, so a page left open over midnight moves to the new day at its
    // next refill.
    m_date->setText(format::dayLabel(format::todayKey()));
    if (newLook)
        update(); // the gradient tells the mode
}

void Hero::setNarrow(bool narrow)
{
    m_outer->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void Hero::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Faint, in the far corner from the title.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The logo hangs 20 px over the side and 24 px over the bottom, where the header cuts it off.
    // In a header of 800 by 220, left to right, it stands at x 800 - 150 + 20 = 670 and y 220 -
    // 150 + 24 = 94.
    m_logo->move(rtl ? -20 : width() - m_logo->width() + 20, height() - m_logo->height() + 24);
}

void Hero::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    // The overruns flag is tested before the electronic one, as in modeWord(), so the colour and
    // the word agree.
    if (m_overruns) {
        g.setColorAt(0, QColor(0x7A, 0x12, 0x19));
        g.setColorAt(1, QColor(0x3E, 0x08, 0x0C));
    } else if (m_electronic) {
        g.setColorAt(0, QColor(0x1A, 0x66, 0xCC));
        g.setColorAt(1, QColor(0x0B, 0x3B, 0x8C));
    } else {
        g.setColorAt(0, QColor(0x16, 0x33, 0x5C));
        g.setColorAt(1, QColor(0x0A, 0x18, 0x30));
    }
    const qreal r = theme::current().cardRadius + 4;
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), r, r);
}

// ---- Body ---------------------------------------------------------------------------------------

Body::Body(LoadedView *view, Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("DashboardBody"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("DashboardScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("DashboardColumn"));
    auto *col = new QVBoxLayout(m_column);
    col->setSpacing(14);

    // Begins with an empty holiday and hidden; apply() fills and shows it when the overview has
    // one.
    m_banner = new HolidayBanner(Holiday{}, m_column);
    m_bannerBox = enter(m_banner);
    col->addWidget(m_bannerBox);
    m_bannerBox->hide();

    // The header's button writes to no particular branch, hence the empty entry. compose, open and
    // switchMode are called without a test, so the owner must set them: calling an empty
    // std::function throws.
    m_hero = new Hero(view, [this] { m_hooks.compose(std::nullopt); }, m_hooks.reload, m_column);
    col->addWidget(enter(m_hero));

    // The entries are chosen once, from the role at construction; later overviews do not change
    // them.
    m_shortcuts = new Shortcuts(Shortcuts::itemsFor(Cloud::isSysadmin(), GovScope::director()), m_hooks.open, m_column);
    m_shortcutsBox = enter(m_shortcuts);
    col->addWidget(m_shortcutsBox);

    auto *tiles = new QWidget(m_column);
    tiles->setObjectName(QStringLiteral("Tiles"));
    m_tileGrid = new QGridLayout(tiles);
    m_tileGrid->setContentsMargins(0, 0, 0, 0);
    m_tileGrid->setSpacing(12);
    for (int i = 0; i < 4; ++i)
        m_tiles << new Tile(tiles);
    col->addWidget(enter(tiles));

    m_stripsBox = new QWidget(m_column);
    m_strips = new QBoxLayout(QBoxLayout::LeftToRight, m_stripsBox);
    m_strips->setContentsMargins(0, 0, 0, 0);
    m_strips->setSpacing(12);
    // Makes the tap callback for a given mode. The inner lambda copies the mode, since the outer
    // call has returned long before the strip is tapped.
    auto switchTo = [this](admin_dashboard::AdminMode m) { return [this, m] { m_hooks.switchMode(m); }; };
    m_overrunsStrip = new Strip(Strip::Kind::overruns, switchTo(admin_dashboard::AdminMode::overruns), m_stripsBox);
    m_electronicStrip =
        new Strip(Strip::Kind::electronic, switchTo(admin_dashboard::AdminMode::electronic), m_stripsBox);
    m_strips->addWidget(m_overrunsStrip);
    m_strips->addWidget(m_electronicStrip);
    col->addWidget(enter(m_stripsBox));
    m_backStrip = new Strip(Strip::Kind::back, switchTo(admin_dashboard::AdminMode::ordinary), m_column);
    m_backBox = enter(m_backStrip);
    col->addWidget(m_backBox);

    auto *panels = new QWidget(m_column);
    m_panels = new QBoxLayout(QBoxLayout::LeftToRight, panels);
    m_panels->setContentsMargins(0, 0, 0, 0);
    m_panels->setSpacing(14);
    m_followPanel = new Panel(QStringLiteral("تحتاج متابعة"), QStringLiteral("كل الأفرع"),
                              [this] { m_hooks.open(Dest::branches); }, panels);
    m_followPanel->setObjectName(QStringLiteral("FollowPanel"));
    m_followQuiet = new Quiet(m_followPanel);
    m_followQuiet->setText(QStringLiteral("لا يوجد فرع متأخر بالترحيل"));
    m_follow = new FollowList([this](const FollowUp &e) { m_hooks.compose(e); }, m_followPanel);
    m_followPanel->content()->addWidget(m_followQuiet);
    m_followPanel->content()->addWidget(m_follow);
    m_top = new TopPanel([this] { m_hooks.open(Dest::ranking); }, panels);
    m_panels->addWidget(m_followPanel, 1);
    m_panels->addWidget(m_top, 1);
    col->addWidget(enter(panels));
    col->addStretch(1);

    // The 1200 has to agree with the one in relayout(), which works out the available width from
    // it.
    auto *page = new PageBody(m_column, 1200);
    m_scroll->setWidget(page);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { restyle(this); });
    // The tiles have a parent but no grid cell yet; relayout() puts them in place. It also sets
    // the column's margins and the first directions.
    relayout();
}

// Wraps a part of the column for its entrance. The index is the number of wrappers made so far, so
// the banner gets 0, the header 1 and so on: the order of the calls in the constructor counts. To
// hide a part, hide the wrapper returned here, as that is what the column lays out.
QWidget *Body::enter(QWidget *part)
{
    auto *e = new Entrance(int(m_entrances.size()), part, m_column);
    // A part hidden for this mode or width leaves no gap.
    QSizePolicy sp = e->sizePolicy();
    sp.setRetainSizeWhenHidden(false);
    e->setSizePolicy(sp);
    m_entrances << e;
    return e;
}

bool Body::stripsSideBySide() const { return m_strips->direction() == QBoxLayout::LeftToRight; }
bool Body::panelsSideBySide() const { return m_panels->direction() == QBoxLayout::LeftToRight; }

void Body::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void Body::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Sizes taken before the page sat in its window may be out of date, so they are taken again
    // when it is shown.
    relayout();
}

void Body::relayout()
{
    const int windowWidth = window() ? window()->width() : width();
    // Two widths are used: the window's decides on the narrow look and the shortcuts, while the
    // room left inside the viewport decides on columns and directions.
    const bool narrow = windowWidth < 600;
    const int side = narrow ? 16 : 20;
    auto *col = static_cast<QVBoxLayout *>(m_column->layout());
    col->setContentsMargins(side, 16, side, 16 + barRoom(this));
    // A viewport of 940 with sides of 20 leaves 900: four tiles in a row, strips and panels side
    // by side. At 880 it leaves 840: two tiles in a row, strips still side by side as 840 is above
    // 760, panels stacked as it is below 860.
    const int avail = qMin(1200, m_scroll->viewport()->width()) - 2 * side;
    m_narrow = narrow;
    m_hero->setNarrow(narrow);
    m_shortcutsBox->setVisible(narrow);
    const int columns = avail >= 900 ? 4 : 2;
    // This runs on each resize, so the grid is touched only when the number of columns changes.
    if (columns != m_columns) {
        m_columns = columns;
        for (Tile *t : m_tiles)
            m_tileGrid->removeWidget(t);
        // Fills row by row: the fourth tile, index 3, goes to row 1, column 1 with two columns and
        // to row 0, column 3 with four.
        for (int i = 0; i < m_tiles.size(); ++i)
            m_tileGrid->addWidget(m_tiles[i], i / columns, i % columns);
        // The unused columns must lose their stretch. Going from four to two, columns 2 and 3
        // would otherwise still claim half the width while empty.
        for (int c = 0; c < 4; ++c)
            m_tileGrid->setColumnStretch(c, c < columns ? 1 : 0);
    }
    m_strips->setDirection(avail >= 760 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_panels->setDirection(avail >= 860 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void Body::apply(const AdminOverview &scoped)
{
    const admin_dashboard::AdminMode mode = admin_dashboard::adminMode();
    // `view` holds the figures of the stored mode. `scoped` is still needed beside it, for the
    // strips and for the total that the electronic share is measured against.
    const AdminOverview view = scoped.view(mode);
    const bool ordinary = mode == admin_dashboard::AdminMode::ordinary;
    const bool sysadmin = Cloud::isSysadmin();

    if (view.holiday) {
        m_banner->setHoliday(*view.holiday);
        m_bannerBox->show();
    } else {
        m_bannerBox->hide();
    }
    m_hero->apply(view);

    // 1. Late money.
    const int late = int(view.late(CycleGrade::low).size());
    // Counts the days at the middle grade; `late` counts those at the low one. The tile's headline
    // adds the two and its subtitle tells them apart.
    const int warned = int(view.late(CycleGrade::minimum).size());
    // With late 2 and warned 3 the tile is red, says 5 days, and splits them below into 2 red and
    // 3 orange. With both at 0 it takes the good colour and says there are none.
    Tile::Spec t1{QStringLiteral("running_with_errors"),
                  gradeOfCounts(late > 0, warned > 0),
                  QStringLiteral("مبالغ متأخرة"),
                  std::nullopt,
                  late + warned > 0 ? QString::number(late + warned) + QStringLiteral(" يوم") : QStringLiteral("لا يوجد"),
                  late + warned > 0 ? QString::number(late) + QStringLiteral(" أحمر • ") + QString::number(warned)
                                          + QStringLiteral(" برتقالي")
                                    : QStringLiteral("كل المستلم يُرحَّل في وقته"),
                  Dest::branches};
    m_tiles[0]->set(t1);
    // 2. Pending now.
    m_tiles[1]->set({QStringLiteral("account_balance_wallet"), PaletteOf::pal().accent2,
                     QStringLiteral("غير مرحّلة الآن"), view.pendingTotal(), QString(),
                     QString::number(view.pending.size()) + QStringLiteral(" يوم مستلم في الأفرع"), Dest::branches});
    // 3. By mode.
    if (view.forOverruns) {
        // The cash amount is the headline; the electronic one goes into the subtitle.
        const auto [cash, el] = view.overrunsMonth();
        m_tiles[2]->set({QStringLiteral("call_split"), PaletteOf::overrun(), QStringLiteral("النقدية والإلكترونية"), cash,
                         QString(), QStringLiteral("الإلكترونية ") + format::money(el) + dinar, Dest::overruns});
    } else if (view.forElectronic) {
        // The electronic view lacks the cash part, so the month's total to measure against is
        // taken from the ordinary view of the same scope. Without a share the tile shows a dash
        // instead of a percentage.
        const AdminOverview whole = scoped.ordinaryView();
        const auto share = AdminOverview::electronicShare(view, whole);
        m_tiles[2]->set({QStringLiteral("pie_chart"), PaletteOf::electronic(), QStringLiteral("من جباية الشهر"),
                         std::nullopt, share ? QString::number(*share, 'f', 1) + QLatin1Char('%') : QStringLiteral("—"),
                         QStringLiteral("من ") + format::money(whole.monthTotal()) + dinar
                             + QStringLiteral(" نقدي وإلكتروني"),
                         Dest::branches});
    } else {
        // The headline counts the good ones, but the colour follows the worst grade present: 20
        // good and 1 low still make the tile red.
        const GradeCounts g = view.gradeCounts();
        m_tiles[2]->set({QStringLiteral("donut_large"), gradeOfCounts(g.low > 0, g.minimum > 0),
                         QStringLiteral("النسبة الشهرية"), std::nullopt, QString::number(g.good) + QStringLiteral(" جيد"),
                         QString::number(g.minimum) + QStringLiteral(" حد أدنى • ") + QString::number(g.low)
                             + QStringLiteral(" منخفض"),
                         Dest::cycle});
    }
    // 4. By role.
    if (sysadmin) {
        m_tiles[3]->set({QStringLiteral("dataset"), PaletteOf::pal().accent, QStringLiteral("بيانات الحسابات"),
                         std::nullopt, QStringLiteral("ح.ط و 01"), QStringLiteral("رفع السجلات وتقارير الحجز"), Dest::accountsData});
    } else {
        // Unread notices turn the tile orange at most, since the red flag is passed as false.
        const int unread = view.unreadByAll();
        m_tiles[3]->set({QStringLiteral("campaign"), gradeOfCounts(false, unread > 0), QStringLiteral("التبليغات"),
                         std::nullopt, QString::number(view.notices.size()) + QStringLiteral(" مُرسل"),
                         unread > 0 ? QString::number(unread) + QStringLiteral(" لم تُقرأ من كل الأفرع بعد")
                                    : QStringLiteral("كلها مقروءة"),
                         Dest::notices});
    }

    // Strips: the ordinary mode's two read the scope-cut overview itself.
    const QString month = format::monthLabel(AdminOverview::currentMonth());
    // Zero and below read as "none" instead of as an amount.
    const auto orNone = [](qint64 amount) {
        return amount > 0 ? format::money(amount) + dinar : QStringLiteral("لا يوجد");
    };
    const auto daysOrNone = [](int n) { return n > 0 ? QString::number(n) + QStringLiteral(" يوم") : QStringLiteral("لا يوجد"); };
    // Just the strips of the current mode are refilled. The others are hidden below and keep their
    // old pairs until an apply() in their mode.
    if (ordinary) {
        const OverrunsStripFigures o = scoped.overrunsStrip();
        m_overrunsStrip->setPairs({{QStringLiteral("تجاوزات ") + month, format::money(o.total()) + dinar},
                                   {QStringLiteral("النقدية"), format::money(o.cash)},
                                   {QStringLiteral("الإلكترونية"), format::money(o.electronic)},
                                   {QStringLiteral("غير مرحّلة الآن"), orNone(o.pending)},
                                   {QStringLiteral("متأخرة"), daysOrNone(o.lateDays)}});
        const ElectronicStripFigures e = scoped.electronicStrip();
        m_electronicStrip->setPairs({{QStringLiteral("الإلكترونية ") + month, format::money(e.month) + dinar},
                                     {QStringLiteral("غير مرحّلة الآن"), orNone(e.pending)},
                                     {QStringLiteral("متأخرة"), daysOrNone(e.lateDays)}});
    } else {
        // The single pair is a heading and a sentence naming the mode the user is in, electronic
        // or overruns.
        m_backStrip->setPairs({{QStringLiteral("الأصولي"), view.forElectronic
                                                                ? QStringLiteral("أنت في الجباية الإلكترونية — العودة إلى الجباية الأصولية")
                                                                : QStringLiteral("أنت في نظام المتجاوزين — العودة إلى الجباية الأصولية")}});
    }
    // The parent is switched, and not the box itself, because enter() wrapped the box and its
    // result was not stored. The back strip's wrapper was, as m_backBox.
    m_stripsBox->parentWidget()->setVisible(ordinary);
    m_backBox->setVisible(!ordinary);

    const QList<FollowUp> follow = view.followUps();
    // The quiet line and the list exclude each other, so the panel shows one of them.
    m_followQuiet->setVisible(follow.isEmpty());
    m_follow->setVisible(!follow.isEmpty());
    // Called for an empty list too, so that rows from an earlier overview do not stay behind.
    m_follow->setEntries(follow, GovScope::director());
    m_top->apply(view);
    m_hasData = true;
}

} // namespace ui::dashboard
