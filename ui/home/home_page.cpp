#include "ui/home/home_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/components.h"
#include "ui/frame/figures.h"
#include "ui/frame/typewriter.h"
#include "ui/frame/intro.h"
#include "ui/frame/kept_paint.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/side_bar.h"
#include "ui/frame/widgets.h"
#include "ui/frame/branch_modes.h"
#include "ui/frame/labels.h"
#include "ui/frame/scroll_body.h"
#include "ui/home/mode_cards.h"
#include "ui/home/month_card.h"
#include "ui/home/notices.h"
#include "ui/home/pending_figure.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace ui {

using models::HomeMode;

namespace {

QColor rgb(QRgb v) { return QColor::fromRgba(v); }

void paintCard(QWidget *w, QPainter &p, const QTransform &lift)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(lift);
    const theme::Theme &t = theme::current();
    const qreal r = theme::rr(t.cardRadius);
    const QRectF box = QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!theme::formalLook())
        drawShadow(p, box, r, QColor(0, 0, 0, t.dark() ? 70 : 24), 12, QPointF(0, 4));
    p.setPen(QPen(w->hasFocus() ? t.pal.accent : t.pal.cardBorder, w->hasFocus() ? 2 : 1));
    p.setBrush(t.pal.card);
    p.drawRoundedRect(box, r, r);
}

} // namespace

// ---- HomeHero ----------------------------------------------------------------------

QString HomeHero::mainLabel(HomeMode mode)
{
    switch (mode) {
    case HomeMode::overruns:
        return QStringLiteral("قوائم التجاوزات");
    case HomeMode::electronic:
        return QStringLiteral("الجباية الإلكترونية");
    case HomeMode::ordinary:
        break;
    }
    return QStringLiteral("الجباية اليومية");
}

QList<QColor> HomeHero::gradient(HomeMode mode)
{
    switch (mode) {
    case HomeMode::overruns:
        return {rgb(0xFFB3261E), rgb(0xFF4A0D0A), rgb(0xFF8C1D18)};
    case HomeMode::electronic:
        return {rgb(0xFF4677B0), rgb(0xFF1F3F68), rgb(0xFF3B6BA3)};
    case HomeMode::ordinary:
        break;
    }
    return {rgb(0xFF15263B), rgb(0xFF0F1A28), rgb(0xFF1A3150)};
}

HomeHero::HomeHero(HomeMode mode, const Repo::Untransferred &pending, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("HomeHero"));
    markOpaqueFace(this, 24);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    const theme::Theme &t = theme::current();
    m_logo = new LiveLogo(0.12, this);
    m_logo->setFixedSize(200, 200);
    m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_run = new QWidget(this);
    auto *flow = new FlowLayout(m_run, 20, 16);
    flow->setSpread(true);
    flow->setCentredAcross(true);
    auto *greet = new QWidget(m_run);
    auto *col = new QVBoxLayout(greet);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new Typewriter(QStringLiteral("أهلاً بفرع ") + Repo::instance().setting(QStringLiteral("branch_name")),
                                  t.font(26, QFont::ExtraBold), Qt::white, greet),
                   0, Qt::AlignLeading);
    col->addSpacing(6);
    col->addWidget(label(Repo::instance().orgName(), t.font(14), theme::alpha(Qt::white, 0.7), greet, LabelFit::elide));
    col->addSpacing(10);
    QLabel *day =
        label(format::dayLabel(format::todayKey()), t.font(13), theme::alpha(Qt::white, 0.85), greet, LabelFit::elide);
    day->setObjectName(QStringLiteral("HeroDay"));
    day->setStyleSheet(QStringLiteral("#HeroDay { color: %1; background: %2; border-radius: 20px; padding: 6px 12px; }")
                           .arg(theme::alpha(Qt::white, 0.85).name(QColor::HexArgb),
                                theme::alpha(Qt::white, 0.08).name(QColor::HexArgb)));
    col->addWidget(day, 0, Qt::AlignLeading);
    flow->addWidget(greet);

    auto *button = new QPushButton(icons::icon(QStringLiteral("today"), rgb(0xFF0B1A2E), 20), mainLabel(mode), m_run);
    button->setObjectName(QStringLiteral("HomeMainButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(t.font(16, QFont::ExtraBold));
    button->setStyleSheet(QStringLiteral("#HomeMainButton { background: #3FB5FF; color: #0B1A2E; border: none; "
                                         "border-radius: %1px; padding: 0 22px; min-height: 50px; }"
                                         "#HomeMainButton:focus { border: 2px solid white; }")
                              .arg(theme::rr(14)));
    connect(button, &QPushButton::clicked, this, [this] { home_page::openHomeSection(this, models::section(m_mode)); });
    m_button = button;
    flow->addWidget(button);
    flow->addWidget(new NoticeBell(true, m_run));
    setPending(pending);
}

void HomeHero::setPending(const Repo::Untransferred &pending)
{
    // The hero's height follows its run: it is measured again only when the
    // figure comes, goes or changes its size, not at every new amount.
    const bool wasShown = m_pending && !m_pending->isHidden();
    const QSize wasSize = wasShown ? m_pending->sizeHint() : QSize();
    if (pending.sheets > 0) {
        if (!m_pending) {
            m_pending = new PendingFigure(pending, false, m_run);
            m_pending->setOnTap([this] { home_page::openHomeSection(this, models::section(m_mode)); });
            m_run->layout()->addWidget(m_pending);
        } else {
            m_pending->setSummary(pending);
        }
        m_pending->show();
    } else if (m_pending) {
        m_pending->hide();
    }
    const bool shown = m_pending && !m_pending->isHidden();
    if (shown != wasShown || (shown && m_pending->sizeHint() != wasSize))
        updateGeometry();
}

int HomeHero::heightForWidth(int w) const { return m_run->layout()->totalHeightForWidth(w - 48) + 36; }

void HomeHero::resizeEvent(QResizeEvent *)
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_logo->move(rtl ? -30 : width() - 200 + 30, -40);
    m_run->setGeometry(24, 18, width() - 48, height() - 36);
    m_logo->lower();
}

void HomeHero::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    m_kept.paint(p, this, event->region(), [this](QPainter &into) {
        into.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        const qreal r = theme::rr(24);
        if (!theme::formalLook())
            drawShadow(into, box, r, QColor::fromRgba(0x2A0B1A2E), 15, QPointF(0, 12));
        mode_cards::paintGradientBox(into, box, gradient(m_mode), r);
    });
}

// ---- Today -------------------------------------------------------------------------

Today::Today(const models::HomeStats &stats, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Today"));
    markOpaqueFace(this, 18, 1); // the card's radius, within its border
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 18, 18, 18);
    col->setSpacing(0);
    col->addWidget(label(QStringLiteral("اليوم"), t.font(14, QFont::Bold), t.pal.muted, this, LabelFit::elide));
    col->addSpacing(4);
    m_total = new CountUp(0, t.font(28, QFont::ExtraBold), t.pal.ink, QStringLiteral(" د.ع"), this);
    col->addWidget(m_total, 0, Qt::AlignLeading);
    col->addSpacing(16);
    const struct
    {
        const char *text;
        QColor dot;
    } lines[] = {{"الجباية اليومية", t.pal.accent}, {"الإلكترونية", t.pal.accent2}, {"التجاوزات", PaletteOf::overrun()}};
    for (const auto &l : lines) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(0);
        auto *dot = new QWidget(this);
        dot->setFixedSize(10, 10);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(l.dot.name(QColor::HexArgb)));
        row->addWidget(dot);
        row->addSpacing(10);
        QLabel *name = label(QString::fromUtf8(l.text), t.font(14), t.pal.ink, this, LabelFit::elide);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(name, 1);
        auto *amount = new CountUp(0, t.font(14, QFont::Bold), t.pal.ink, QStringLiteral(" د.ع"), this);
        row->addWidget(amount);
        m_lines << amount;
        col->addLayout(row);
    }
    col->addStretch(1);
    setStats(stats);
}

void Today::setStats(const models::HomeStats &s)
{
    m_total->setValue(s.todayCash + s.todayElectronic + s.todayOverruns);
    m_lines[0]->setValue(s.todayCash);
    m_lines[1]->setValue(s.todayElectronic);
    m_lines[2]->setValue(s.todayOverruns);
}

void Today::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintCardFace(m_kept, p, this, event->region(), [this](QPainter &into, const QTransform &lift) {
        paintCard(this, into, lift);
    });
}

// ---- SectionCard -------------------------------------------------------------------

SectionCard::SectionCard(const HomeSection &section, int number, QWidget *parent)
    : QWidget(parent)
    , m_section(section)
    , m_number(number)
{
    setObjectName(QStringLiteral("SectionCard"));
    markOpaqueFace(this, 18, 1); // the card's radius, within its border
    tapWith(this, [this] { tap(); });
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    new HoverLift(this);
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(15, 19, 15, 15);
    col->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addSpacing(48 + 12); // the icon box, painted
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = label(section.title, t.font(18, QFont::ExtraBold), t.pal.ink, this, LabelFit::elide);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_title);
    // The subtitle wraps instead of being cut: it says what the card opens.
    m_subtitle = new QLabel(section.subtitle, this);
    m_subtitle->setObjectName(QStringLiteral("SectionSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(t.font(13));
    m_subtitle->setStyleSheet(colorSheet(t.pal.muted));
    m_subtitle->setWordWrap(true);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_subtitle);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addSpacing(8 + 28); // the number, painted
    auto *rowBox = new QWidget(this);
    rowBox->setMinimumHeight(48);
    row->setContentsMargins(0, 0, 0, 0);
    rowBox->setLayout(row);
    col->addWidget(rowBox);
    col->addSpacing(10);
    col->addWidget(divider(this));
    col->addSpacing(8);
    auto *foot = new QHBoxLayout;
    foot->setSpacing(0);
    m_badge = label(section.badge, t.font(14, QFont::Bold), t.pal.accent, this, LabelFit::elide);
    foot->addWidget(m_badge);
    m_count = new CountUp(qMax<qint64>(0, section.count), t.font(14, QFont::ExtraBold), t.pal.accent,
                          section.money ? QStringLiteral(" د.ع") : QString(), this);
    foot->addWidget(m_count);
    foot->addStretch(1);
    auto *arrow = new QLabel(icons::glyph(QStringLiteral("arrow_back")), this);
    arrow->setFont(icons::font(QStringLiteral("arrow_back"), 18));
    arrow->setStyleSheet(colorSheet(t.pal.muted));
    foot->addWidget(arrow);
    col->addLayout(foot);
    const QList<models::Channel> dot = home_page::dotChannels(section.code);
    if (!dot.isEmpty()) {
        m_dot = new WaitingDot(dot, this);
        m_dot->setObjectName(QStringLiteral("dot-%1").arg(section.code));
    }
    setSection(section);
}

void SectionCard::setSection(const HomeSection &s)
{
    if (s.code != m_section.code) {
        m_kept.touch();
        update();
    }
    m_section = s;
    m_title->setText(s.title);
    m_subtitle->setText(s.subtitle);
    const bool counted = s.count >= 0;
    m_badge->setText(counted ? s.badge + QStringLiteral(": ") : s.badge);
    m_count->setVisible(counted);
    if (counted)
        m_count->setValue(s.count);
}

std::optional<QColor> SectionCard::tint() const { return home_page::modeTint(m_section.code); }

QString SectionCard::captionText() const
{
    QString out = m_badge->text();
    if (m_count->isVisibleTo(this))
        out += format::money(m_count->value()) + (m_section.money ? QStringLiteral(" د.ع") : QString());
    return out;
}

void SectionCard::tap() { home_page::openHomeSection(this, m_section.code); }

void SectionCard::resizeEvent(QResizeEvent *)
{
    if (m_dot) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        m_dot->setGeometry(rtl ? 14 : width() - 14 - 10, 14, 10, 10);
        m_dot->raise();
    }
}

void SectionCard::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintCardFace(m_kept, p, this, event->region(), [this](QPainter &into, const QTransform &lift) {
        paintFace(into, lift);
    });
    // The glyphs are drawn on the card as it stands (text blends differently
    // on a kept transparent picture), and only where they are exposed:
    // clipping would still shape them.
    const QTransform lift = cardTransform(this);
    const theme::Theme &t = theme::current();
    const std::optional<QColor> tnt = tint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF iconBox(rtl ? width() - 15 - 48 : 15, 19, 48, 48);
    const QRectF number(rtl ? 15 : width() - 15 - 36, 19, 36, 48);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(lift);
    // By the exposed region as it stands: a step of the backdrop's drift
    // exposes the card's edges and corners alone.
    const QRegion exposed = lift.isIdentity() ? event->region() : QRegion(lift.inverted().mapRect(event->rect()));
    if (exposed.intersects(iconBox.toAlignedRect())) {
        // As icons::draw draws it: never mirrored by the right-to-left layout.
        p.save();
        p.setFont(icons::font(m_section.icon, 24));
        p.setPen(tnt.value_or(t.pal.accent));
        p.setLayoutDirection(Qt::LeftToRight);
        m_glyph.draw(p, iconBox, Qt::AlignCenter, icons::glyph(m_section.icon));
        p.restore();
    }
    if (exposed.intersects(number.toAlignedRect())) {
        p.setFont(t.font(28, QFont::ExtraBold));
        p.setPen(tnt ? theme::alpha(*tnt, 0.3) : t.pal.soft);
        m_numberText.draw(p, number, Qt::AlignCenter, QString::number(m_number));
    }
}

void SectionCard::paintFace(QPainter &p, const QTransform &lift)
{
    paintCard(this, p, lift);
    const theme::Theme &t = theme::current();
    const qreal r = theme::rr(t.cardRadius);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    p.save();
    p.setClipPath(clip);
    p.fillRect(QRectF(0, 0, width(), 4), home_page::sectionColor(m_section.code));
    p.restore();
    const std::optional<QColor> tnt = tint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF iconBox(rtl ? width() - 15 - 48 : 15, 19, 48, 48);
    const qreal ir = theme::rr(16);
    p.setPen(Qt::NoPen);
    p.setBrush(tnt ? theme::alpha(*tnt, 0.13) : theme::alpha(t.pal.soft, 0.8));
    p.drawRoundedRect(iconBox, ir, ir);
}

// ---- CycleBand ---------------------------------------------------------------------

CycleBand::CycleBand(QWidget *cycle, QWidget *today, QWidget *parent)
    : QWidget(parent)
    , m_cycle(cycle)
    , m_today(today)
{
    setObjectName(QStringLiteral("CycleBand"));
    m_box = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setSpacing(16);
    m_box->addWidget(cycle, 3);
    m_box->addWidget(today, 2);
}

bool CycleBand::sideBySide() const { return m_box->direction() == QBoxLayout::LeftToRight; }

void CycleBand::resizeEvent(QResizeEvent *)
{
    const auto dir = width() >= 760 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_box->direction() != dir) {
        m_box->setDirection(dir);
        m_box->setStretch(0, dir == QBoxLayout::LeftToRight ? 3 : 0);
        m_box->setStretch(1, dir == QBoxLayout::LeftToRight ? 2 : 0);
        updateGeometry();
    }
}

// ---- WideHome ----------------------------------------------------------------------

WideHome::WideHome(const HomeData &data, const QList<HomeSection> &sections, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WideHome"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = scrollingArea(this, {}, ScrollGround::clear);
    outer->addWidget(m_scroll);
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(20, 12, 20, 20);
    col->setSpacing(0);
    col->addWidget(new NoticeBanner(body));
    m_hero = new HomeHero(data.mode, data.pending);
    col->addWidget(new Entrance(0, m_hero, body));
    col->addSpacing(12);
    m_cycle = new MonthCycleCard(data.mode == HomeMode::overruns, data.mode == HomeMode::electronic, data.week,
                                 data.monthByDay);
    m_today = new Today(data.stats);
    m_band = new CycleBand(new Entrance(1, m_cycle), new Entrance(2, m_today), body);
    col->addWidget(m_band);
    col->addSpacing(12);
    QList<QWidget *> cells;
    for (int i = 0; i < sections.size(); ++i) {
        auto *card = new SectionCard(sections[i], i + 1);
        m_cards << card;
        cells << new Entrance(i + 3, card);
    }
    m_grid = new SectionGrid(cells, &SectionGrid::wideColumns, 0, body);
    col->addWidget(m_grid);
    col->addSpacing(12);
    m_modes = new ModeCards(data.mode);
    col->addWidget(new Entrance(int(sections.size()) + 3, m_modes, body));
    col->addStretch(1);
    setScrollContent(m_scroll, body);
}

void WideHome::setData(const HomeData &data, const QList<HomeSection> &sections)
{
    m_hero->setPending(data.pending);
    m_cycle->setData(data.mode == HomeMode::overruns, data.mode == HomeMode::electronic, data.week, data.monthByDay);
    m_today->setStats(data.stats);
    for (int i = 0; i < m_cards.size() && i < sections.size(); ++i)
        m_cards[i]->setSection(sections[i]);
}

// ---- HomeView ----------------------------------------------------------------------

HomeView::HomeView(const HomeData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("HomeView"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    build();
}

int HomeView::windowWidth() const { return window() ? window()->width() : width(); }

void HomeView::build()
{
    m_phone = phoneWidth(windowWidth());
    if (m_body) {
        layout()->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    const QList<HomeSection> sections = home_page::homeSections(m_data.stats);
    if (m_phone) {
        QList<HomeSection> phone = sections;
        for (HomeSection &s : phone)
            s.subtitle.clear();
        m_body = new PhoneHome(m_data, phone, this);
    } else {
        m_body = new WideHome(m_data, sections, this);
    }
    layout()->addWidget(m_body);
}

bool HomeView::setData(const HomeData &data)
{
    if (data.mode != m_data.mode)
        return false;
    m_data = data;
    const QList<HomeSection> sections = home_page::homeSections(data.stats);
    if (WideHome *w = wide())
        w->setData(data, sections);
    if (PhoneHome *p = phone()) {
        QList<HomeSection> list = sections;
        for (HomeSection &s : list)
            s.subtitle.clear();
        p->setData(data, list);
    }
    return true;
}

WideHome *HomeView::wide() const { return qobject_cast<WideHome *>(m_body.data()); }

PhoneHome *HomeView::phone() const { return qobject_cast<PhoneHome *>(m_body.data()); }

void HomeView::showEvent(QShowEvent *)
{
    QWidget *w = window();
    if (w != m_watched) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = w;
        if (w)
            w->installEventFilter(this);
    }
    if (phoneWidth(windowWidth()) != m_phone)
        build();
}

bool HomeView::eventFilter(QObject *watched, QEvent *event)
{
    // Only crossing 600 of the window changes the tree; the bands inside lay
    // themselves out again at their own widths.
    if (watched == m_watched && event->type() == QEvent::Resize && phoneWidth(windowWidth()) != m_phone)
        build();
    return false;
}

// ---- HomePage ----------------------------------------------------------------------

HomePage::HomePage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HomePage"));
    setWindowTitle(QStringLiteral("الرئيسية"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_builder = RepoBuilder::ofSync<HomeData>(
        &HomeData::load, [](QWidget *parent, const HomeData &d) -> QWidget * { return new HomeView(d, parent); },
        [](QWidget *content, const HomeData &d) {
            auto *view = qobject_cast<HomeView *>(content);
            return view && view->setData(d);
        },
        this);
    col->addWidget(m_builder);
}

HomeView *HomePage::view() const { return qobject_cast<HomeView *>(m_builder->content()); }

} // namespace ui
