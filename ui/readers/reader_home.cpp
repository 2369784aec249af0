#include "ui/readers/reader_home.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/components.h"
#include "ui/frame/kept_paint.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"
#include "ui/readers/reader_app.h"
#include "ui/readers/reader_pages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ui {

using models::PayKind;

namespace {

QColor mixed(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

QLabel *white(const QString &text, qreal px, int weight, qreal opacity, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(px, weight));
    l->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, %1); background: transparent;").arg(int(255 * opacity)));
    return l;
}

} // namespace

ReaderFigures ReaderFigures::load()
{
    Repo &repo = Repo::instance();
    ReaderFigures f;
    f.overrun = reader_app::readerOverrun();
    f.name = reader_app::myName();
    f.branch = repo.branchName();
    // Summed where the rows are: a year of bills is never read row by row.
    const Repo::ReaderTotals t = repo.readerTotals(repo.readerId(), f.overrun, format::localNow().date(),
                                                   repo.setting(QStringLiteral("edits_seen")));
    f.today = t.today;
    f.unsentCash = t.unsentCash;
    f.unsentElectronic = t.unsentElectronic;
    f.months = t.months;
    f.edits = t.edits;
    f.newAuditorEdits = t.newAuditorEdits;
    const QList<models::RefusedBill> log = repo.refusedLog();
    f.refused = int(log.size());
    f.refusedUnseen = repo.refusedUnseen();
    if (!log.isEmpty())
        f.newestReason = log.first().reason;
    return f;
}

// ---- HomeCard -------------------------------------------------------------------------

HomeCard::HomeCard(const QString &icon, const QString &title, const QString &value, const QString &subtitle,
                   const QColor &color, std::function<void()> onTap, int badge, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_title(title)
    , m_value(value)
    , m_subtitle(subtitle)
    , m_color(color)
    , m_badge(badge)
{
    setObjectName(QStringLiteral("HomeCard"));
    markOpaqueFace(this, 18, 1); // within its border
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(150);
    tapWith(this, std::move(onTap));
    new HoverLift(this);
    new Pressable(this);
}

void HomeCard::set(const QString &value, const QString &subtitle, const QColor &color, int badge)
{
    if (value == m_value && subtitle == m_subtitle && color == m_color && badge == m_badge)
        return;
    m_value = value;
    m_subtitle = subtitle;
    m_color = color;
    m_badge = badge;
    m_kept.touch();
    m_linesStale = true;
    update();
}

namespace {

constexpr qreal cardPad = 14;

QRectF cardBox(const QWidget *w) { return QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5); }

QRectF iconBoxOf(const QRectF &box, bool rtl)
{
    return QRectF(rtl ? box.right() - cardPad - 38 : box.left() + cardPad, box.top() + cardPad, 38, 38);
}

QRectF endBoxOf(const QRectF &box, bool rtl)
{
    return QRectF(rtl ? box.left() + cardPad : box.right() - cardPad - 30, box.top() + cardPad + 7, 30, 24);
}

QRectF badgePill(const QRectF &endBox, bool rtl, const QString &n, const QFont &font)
{
    const qreal w = qMax<qreal>(24, QFontMetrics(font).horizontalAdvance(n) + 14);
    return QRectF(rtl ? endBox.left() : endBox.right() - w, endBox.top(), w, 24);
}

} // namespace

void HomeCard::layOutLines()
{
    const quint64 look = KeptPaint::lookGeneration();
    if (!m_linesStale && m_linesSize == size() && m_linesLook == look && m_linesDirection == layoutDirection())
        return;
    m_linesStale = false;
    m_linesSize = size();
    m_linesLook = look;
    m_linesDirection = layoutDirection();
    m_lines.clear();
    const Palette &pal = PaletteOf::pal();
    const theme::Theme &t = theme::current();
    const QRectF box = cardBox(this);
    const bool rtl = isRightToLeft();
    const QRectF iconBox = iconBoxOf(box, rtl);
    if (!icons::glyph(m_icon).isEmpty())
        m_lines.append({iconBox, Qt::AlignCenter, icons::font(m_icon, 22), m_color, icons::glyph(m_icon), true});
    const QRectF endBox = endBoxOf(box, rtl);
    if (m_badge < 1) {
        const QString chevron = rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right");
        if (!icons::glyph(chevron).isEmpty())
            m_lines.append({endBox, Qt::AlignCenter, icons::font(chevron, 22), pal.muted, icons::glyph(chevron), true});
    } else {
        const QString n = QString::number(m_badge);
        const QFont bf = t.font(12.5, QFont::Bold);
        m_lines.append({badgePill(endBox, rtl, n, bf), Qt::AlignCenter, bf, Qt::white, n, false});
    }
    const int side = int(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft)) | Qt::AlignVCenter;
    const QRectF text(box.left() + cardPad, iconBox.bottom() + 8, box.width() - 2 * cardPad,
                      box.bottom() - iconBox.bottom() - 12);
    const QFont tf = t.font(14.5, QFont::Bold);
    const QFontMetrics tfm(tf);
    m_lines.append({QRectF(text.left(), text.top(), text.width(), tfm.height()), side, tf, pal.ink,
                    elided(tfm, m_title, int(text.width())), false});
    const QFont vf = t.font(19, QFont::ExtraBold);
    const QFontMetrics vfm(vf);
    const qreal vy = text.top() + tfm.height() + 2;
    // An amount keeps its dinar suffix on the reading side.
    const QString value = (m_value.size() && m_value.at(0).isDigit() ? QString(QChar(0x200F)) : QString()) + m_value;
    const FittedText fit = fitText(vf, value, int(text.width())); // an amount is never elided
    m_lines.append({QRectF(text.left(), vy, text.width(), vfm.height()), side, fit.font, m_color, fit.text, false});
    const QFont sf = t.font(12.5, QFont::Normal);
    const QFontMetrics sfm(sf);
    // At most two lines; a longer subtitle ends with an ellipsis.
    const qreal sy = vy + vfm.height() + 2;
    QString rest = m_subtitle;
    for (int lineNo = 0; lineNo < 2 && !rest.isEmpty(); ++lineNo) {
        QString shown = rest;
        if (sfm.horizontalAdvance(rest) > text.width()) {
            if (lineNo == 1) {
                shown = elided(sfm, rest, int(text.width()));
                rest.clear();
            } else {
                int cut = int(rest.size());
                while (cut > 0 && sfm.horizontalAdvance(rest.left(cut)) > text.width())
                    cut = int(rest.lastIndexOf(QLatin1Char(' '), cut - 1));
                if (cut <= 0)
                    cut = int(rest.size());
                shown = rest.left(cut);
                rest = rest.mid(cut).trimmed();
            }
        } else {
            rest.clear();
        }
        m_lines.append({QRectF(text.left(), sy + lineNo * sfm.height(), text.width(), sfm.height()), side, sf,
                        pal.muted, shown, false});
    }
    m_texts.clear();
    m_texts.resize(size_t(m_lines.size()));
}

void HomeCard::paintFace(QPainter &p, const QTransform &lift)
{
    const Palette &pal = PaletteOf::pal();
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(lift, true);
    const qreal r = theme::rr(18);
    const QRectF box = cardBox(this);
    p.setPen(QPen(hasFocus() ? pal.accent : pal.cardBorder, hasFocus() ? 2 : 1));
    p.setBrush(pal.card);
    p.drawRoundedRect(box, r, r);
    const bool rtl = isRightToLeft();
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(m_color, 0.14));
    p.drawRoundedRect(iconBoxOf(box, rtl), theme::rr(12), theme::rr(12));
    if (m_badge >= 1) {
        p.setBrush(pal.danger);
        p.drawRoundedRect(badgePill(endBoxOf(box, rtl), rtl, QString::number(m_badge),
                                    theme::current().font(12.5, QFont::Bold)),
                          12, 12);
    }
}

void HomeCard::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintCardFace(m_kept, p, this, event->region(),
                  [this](QPainter &into, const QTransform &lift) { paintFace(into, lift); });
    // The texts are drawn on the card as it stands (text blends differently
    // on a kept transparent picture), and only where they are exposed:
    // clipping would still shape them.
    layOutLines();
    const QTransform lift = cardTransform(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(lift);
    // By the exposed region as it stands: a step of the backdrop's drift
    // exposes the card's edges and corners alone.
    const QRegion exposed = lift.isIdentity() ? event->region() : QRegion(lift.inverted().mapRect(event->rect()));
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines.at(i);
        if (!exposed.intersects(l.rect.toAlignedRect()))
            continue;
        p.setFont(l.font);
        p.setPen(l.color);
        p.setLayoutDirection(l.glyph ? Qt::LeftToRight : layoutDirection());
        m_texts[size_t(i)].draw(p, l.rect, l.flags, l.text);
    }
}

// ---- OverrunSwitch ----------------------------------------------------------------------------

namespace {
const QColor switchBlue(0xFF2F6FB0);
const QColor switchRed(0xFFD93025);
} // namespace

OverrunSwitch::OverrunSwitch(bool overrun, QWidget *parent)
    : QPushButton(parent)
    , m_overrun(overrun)
    , m_fill(overrun ? switchBlue : switchRed)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("OverrunSwitch"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(theme::current().font(13.5, QFont::Bold));
    setText(overrun ? u"الأصولي"_s : u"المتجاوزين"_s);
    setAccessibleName(text());
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fill = v.value<QColor>();
        update();
    });
    connect(this, &QPushButton::clicked, this, [this] { reader_app::setReaderOverrun(!m_overrun); });
}

void OverrunSwitch::setOverrun(bool overrun)
{
    if (overrun == m_overrun)
        return;
    m_overrun = overrun;
    setText(overrun ? u"الأصولي"_s : u"المتجاوزين"_s);
    setAccessibleName(text());
    updateGeometry();
    const QColor target = overrun ? switchBlue : switchRed;
    m_anim->stop();
    if (reducedMotion() || !isVisible()) {
        m_fill = target;
        update();
        return;
    }
    m_anim->setStartValue(m_fill);
    m_anim->setEndValue(target);
    m_anim->setDuration(200);
    m_anim->start();
}

QSize OverrunSwitch::sizeHint() const
{
    return {QFontMetrics(font()).horizontalAdvance(text()) + 22 + 6 + 28, 36};
}

void OverrunSwitch::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (m_anim->state() == QAbstractAnimation::Running) {
        m_kept.drop(); // no frame of the change of colour is kept
        paintPill(p);
        return;
    }
    const quint64 state = (quint64(m_fill.rgba()) << 2) | (m_overrun ? 2 : 0) | (hasFocus() ? 1 : 0);
    m_kept.paint(p, this, event->region(), [this](QPainter &into) { paintPill(into); }, state);
}

void OverrunSwitch::paintPill(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(hasFocus() ? QPen(Qt::white, 2) : Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QFontMetrics fm(font());
    const qreal tw = fm.horizontalAdvance(text());
    const qreal x0 = box.center().x() - (tw + 26) / 2;
    icons::draw(p, QRectF(x0 + tw + 6, box.center().y() - 10, 20, 20),
                m_overrun ? QStringLiteral("undo_rounded") : QStringLiteral("report_rounded"), Qt::white, 18);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(QRectF(x0, box.top(), tw + 1, box.height()), Qt::AlignCenter, text());
}

// ---- Welcome ----------------------------------------------------------------------------------

Welcome::Welcome(const ReaderFigures &f, QWidget *parent)
    : QWidget(parent)
    , m_mix(f.overrun ? 1 : 0)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("Welcome"));
    markOpaqueFace(this, 22);
    m_logo = new LiveLogo(0.15, this);
    m_logo->setFixedSize(210, 210);
    m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 18);
    col->setSpacing(4);
    auto *top = new QHBoxLayout;
    m_hello = white(QString(), 19, QFont::ExtraBold, 1, this);
    m_hello->setObjectName(QStringLiteral("Greeting"));
    m_hello->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_hello, 1);
    m_switch = new OverrunSwitch(f.overrun, this);
    top->addWidget(m_switch);
    col->addLayout(top);
    m_place = white(QString(), 13.5, QFont::DemiBold, 0.8, this);
    m_place->setObjectName(QStringLiteral("Place"));
    m_place->setWordWrap(true);
    col->addWidget(m_place);
    col->addSpacing(10);
    m_caption = white(QString(), 14, QFont::Bold, 0.85, this);
    m_caption->setObjectName(QStringLiteral("TodayCaption"));
    col->addWidget(m_caption);
    m_total = white(QString(), 32, QFont::Black, 1, this);
    m_total->setObjectName(QStringLiteral("TodayTotal"));
    col->addWidget(m_total);
    m_count = white(QString(), 13.5, QFont::DemiBold, 0.8, this);
    m_count->setObjectName(QStringLiteral("TodayCount"));
    col->addWidget(m_count);
    // Over the turning logo: each of its steps repaints them.
    for (QLabel *l : {m_hello, m_place, m_caption, m_total, m_count})
        keepLabelText(l);
    col->addSpacing(12);
    m_entry = new QPushButton(u"إدخال يدوي"_s, this);
    m_entry->setObjectName(QStringLiteral("ManualEntry"));
    m_entry->setIcon(icons::icon(QStringLiteral("keyboard_outlined"), Qt::white, 22));
    m_entry->setMinimumHeight(58);
    m_entry->setCursor(Qt::PointingHandCursor);
    m_entry->setFont(theme::current().font(16, QFont::Bold));
    m_entry->setStyleSheet(QStringLiteral("QPushButton { text-align: center; color: white; background: transparent; border: 1.5px solid"
                                          " rgba(255,255,255,180); border-radius: 14px; }"
                                          " QPushButton:hover { background: rgba(255,255,255,30); }"
                                          " QPushButton:focus { border: 3px solid white; }"));
    connect(m_entry, &QPushButton::clicked, this, [this] { (void)reader_app::addReaderBill(this, false); });
    col->addWidget(m_entry);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_mix = v.toReal();
        update();
    });
    set(f);
}

void Welcome::set(const ReaderFigures &f)
{
    m_hello->setText(u"أهلاً "_s + f.name);
    m_place->setText(f.branch + u" — "_s + format::dayLabel(format::todayKey()));
    m_caption->setText(f.overrun ? u"جباية اليوم — المتجاوزين"_s : u"جباية اليوم"_s);
    m_total->setText(QChar(0x200F) + format::moneyIqd(f.today.total()));
    m_count->setText(QString::number(f.today.count) + u" قائمة"_s);
    m_switch->setOverrun(f.overrun);
    const qreal target = f.overrun ? 1 : 0;
    if (target == m_mix && m_anim->state() != QAbstractAnimation::Running)
        return;
    m_anim->stop();
    if (reducedMotion() || !isVisible()) {
        m_mix = target;
        update();
        return;
    }
    m_anim->setStartValue(m_mix);
    m_anim->setEndValue(target);
    m_anim->setDuration(280);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    m_anim->start();
}

void Welcome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Over the top-end corner (the left in right to left), partly outside.
    m_logo->move(isRightToLeft() ? -60 : width() - 150, -60);
    m_logo->lower();
}

void Welcome::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor from = mixed(QColor(0xFF1C3A5E), QColor(0xFFB3261E), m_mix);
    const QColor to = mixed(QColor(0xFF0B1626), QColor(0xFF4A0D0A), m_mix);
    QLinearGradient g(QPointF(width(), 0), QPointF(0, height()));
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    const qreal r = theme::rr(22);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Rectangle by rectangle, each under a clip of its own and in bands of a
    // few rows: a step of the backdrop's drift exposes the card's edges and
    // corners alone, under a clip of their whole region the raster engine
    // fills pixel by pixel, and a taller fill it hands to its threads.
    const QRegion &exposed = event->region();
    if (exposed.rectCount() > 32) {
        p.drawRoundedRect(QRectF(rect()), r, r);
        return;
    }
    constexpr int band = 40;
    for (const QRect &part : exposed)
        for (int y = part.top(); y <= part.bottom(); y += band) {
            p.save();
            p.setClipRect(QRect(part.left(), y, part.width(), std::min(band, part.bottom() + 1 - y)), Qt::IntersectClip);
            p.drawRoundedRect(QRectF(rect()), r, r);
            p.restore();
        }
}

// ---- ReaderHome ------------------------------------------------------------------------------

namespace {

struct CardSpec
{
    QString icon, title, value, subtitle;
    QColor color;
    int badge;
};

QList<CardSpec> cardSpecs(const ReaderFigures &f)
{
    const Palette &pal = PaletteOf::pal();
    const auto waiting = [](const models::BillSums &s, const QString &none) {
        return s.count > 0 ? QString::number(s.count) + u" قائمة بانتظار الإرسال"_s : none;
    };
    return {
        {QStringLiteral("today_rounded"), u"جباية اليوم"_s, format::moneyIqd(f.unsentCash.total()),
         waiting(f.unsentCash, u"لا توجد قوائم بانتظار الإرسال"_s), f.overrun ? pal.danger : pal.success, 0},
        {QStringLiteral("credit_card_rounded"), u"الدفع الإلكتروني"_s, format::moneyIqd(f.unsentElectronic.total()),
         waiting(f.unsentElectronic, u"كشوفاته مستقلة"_s), pal.accent, 0},
        {QStringLiteral("folder_copy_outlined"), u"كشوفاتي"_s, f.months > 0 ? QString::number(f.months) + u" شهر"_s : u"—"_s,
         u"اختر الشهر ثم اليوم — معاينة وطباعة"_s, pal.accent2, 0},
        {QStringLiteral("block_rounded"), u"القوائم المرفوضة"_s, QString::number(f.refused),
         f.refusedUnseen > 0 ? QString::number(f.refusedUnseen) + u" جديدة"_s : u"مع سبب الرفض"_s, pal.danger,
         f.refusedUnseen},
        {QStringLiteral("edit_note_rounded"), u"القوائم المعدّلة"_s, QString::number(f.edits),
         f.newAuditorEdits > 0 ? QString::number(f.newAuditorEdits) + u" جديدة من مدقق الحاسبة"_s
                               : u"تعديلاتك وتعديلات المدقق"_s,
         pal.warn, f.newAuditorEdits},
    };
}

// The refused banner: a danger-tinted card.
class Banner : public QWidget
{
public:
    Banner(const ReaderFigures &f, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("RefusedBanner"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        tapWith(this, std::move(onTap));
        auto *row = new QHBoxLayout(this);
        // The icon at the start (right), the chevron at the end.
        row->setContentsMargins(40, 12, 56, 12);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        m_title = new QLabel(this);
        m_title->setObjectName(QStringLiteral("BannerTitle"));
        m_title->setTextFormat(Qt::PlainText);
        m_title->setFont(theme::current().font(15, QFont::Bold));
        tone(m_title, "danger");
        m_reason = new QLabel(this);
        m_reason->setObjectName(QStringLiteral("BannerReason"));
        m_reason->setTextFormat(Qt::PlainText);
        m_reason->setWordWrap(true);
        m_reason->setFont(theme::current().font(13));
        tone(m_reason, "muted");
        col->addWidget(m_title);
        col->addWidget(m_reason);
        row->addLayout(col, 1);
        restyle(this);
        set(f);
    }
    void set(const ReaderFigures &f)
    {
        m_title->setText(u"رُفضت "_s + QString::number(f.refusedUnseen) + u" قائمة"_s);
        m_reason->setText(f.newestReason);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &pal = PaletteOf::pal();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = theme::rr(16);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(hasFocus() ? pal.accent : theme::alpha(pal.danger, 0.35), hasFocus() ? 2 : 1));
        p.setBrush(pal.card);
        p.drawRoundedRect(box, r, r);
        p.setBrush(theme::alpha(pal.danger, 0.12));
        p.drawRoundedRect(box, r, r);
        const bool rtl = isRightToLeft();
        icons::draw(p, QRectF(rtl ? width() - 46 : 14, (height() - 30) / 2.0, 30, 30), QStringLiteral("block"),
                    pal.danger, 26);
        icons::draw(p, QRectF(rtl ? 10 : width() - 34, (height() - 24) / 2.0, 24, 24),
                    rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"), pal.muted, 22);
    }

private:
    QLabel *m_title;
    QLabel *m_reason;
};

} // namespace

ReaderHome::ReaderHome(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ReaderHome"));
    setWindowTitle(u"الرئيسية"_s);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_builder = RepoBuilder::ofSync<ReaderFigures>(
        [] { return ReaderFigures::load(); },
        [this](QWidget *parent, const ReaderFigures &f) { return build(parent, f); },
        [this](QWidget *content, const ReaderFigures &f) { return update(content, f); }, this);
    // Bills, days, edits, and the settings (the book, the seen marks, the refused log).
    m_builder->setTables({QStringLiteral("bills"), QStringLiteral("reader_days"), QStringLiteral("bill_edits"),
                          QStringLiteral("settings")});
    col->addWidget(m_builder);
}

Welcome *ReaderHome::welcome() const { return findChild<Welcome *>(); }

QList<HomeCard *> ReaderHome::cards() const { return findChildren<HomeCard *>(); }

QWidget *ReaderHome::banner() const
{
    QWidget *b = findChild<QWidget *>(QStringLiteral("RefusedBanner"));
    return b && !b->isHidden() ? b : nullptr;
}

QWidget *ReaderHome::build(QWidget *parent, const ReaderFigures &f)
{
    const auto [scroll, column, col] = scrollBody(parent, QStringLiteral("ReaderHomeScroll"),
                                                  {16, 16, 16, barRoom(this) + 30}, 14, ScrollGround::clear, 720);
    col->addWidget(new Welcome(f, column));
    QPointer<ReaderHome> home(this);
    const auto opener = [home](std::function<QWidget *()> make) {
        return [home, make] {
            if (home)
                (void)reader_app::open(home, make());
        };
    };
    // Always there, shown only while refusals are unseen: its coming and
    // going never rebuilds the page.
    auto *banner = new Banner(f, opener([] { return new RefusedBillsPage; }), column);
    banner->setVisible(f.refusedUnseen > 0);
    col->addWidget(banner);
    auto *grid = new QWidget(column);
    grid->setObjectName(QStringLiteral("HomeCards"));
    auto *g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(10);
    const std::function<QWidget *()> targets[] = {
        [] { return new ReaderCollectionPage(PayKind::cash); },
        [] { return new ReaderCollectionPage(PayKind::electronic); },
        [] { return new ReaderStatementsPage(PayKind::cash); },
        [] { return new RefusedBillsPage; },
        [] { return new ReaderEditsPage; },
    };
    const QList<CardSpec> specs = cardSpecs(f);
    for (int i = 0; i < specs.size(); ++i) {
        const CardSpec &s = specs[i];
        auto *card = new HomeCard(s.icon, s.title, s.value, s.subtitle, s.color, opener(targets[i]), s.badge, grid);
        // Two to a row; an odd last card takes the whole row.
        const bool lastOdd = i == specs.size() - 1 && specs.size() % 2 == 1;
        g->addWidget(card, i / 2, lastOdd ? 0 : i % 2, 1, lastOdd ? 2 : 1);
    }
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    col->addWidget(grid);
    col->addStretch(1);
    return scroll;
}

bool ReaderHome::update(QWidget *content, const ReaderFigures &f)
{
    // Always in place (focus and scroll stay); each piece repaints only
    // when what it shows changed.
    Welcome *w = content->findChild<Welcome *>();
    auto *banner = static_cast<Banner *>(content->findChild<QWidget *>(QStringLiteral("RefusedBanner")));
    const QList<HomeCard *> cards = content->findChildren<HomeCard *>();
    if (!w || !banner || cards.size() != 5)
        return false;
    w->set(f);
    banner->set(f);
    if (banner->isHidden() == (f.refusedUnseen > 0))
        banner->setVisible(f.refusedUnseen > 0);
    const QList<CardSpec> specs = cardSpecs(f);
    for (int i = 0; i < 5; ++i)
        cards[i]->set(specs[i].value, specs[i].subtitle, specs[i].color, specs[i].badge);
    return true;
}

} // namespace ui
