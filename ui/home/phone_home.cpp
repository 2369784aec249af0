#include "ui/home/phone_home.h"
#include "ui/home/inventory_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/records/standings.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/count_up.h"
#include "ui/frame/entrance.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/labels.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/scroll_hint.h"
#include "ui/frame/shell.h"
#include "ui/frame/side_bar.h"
#include "ui/frame/waiting_dot.h"
#include "ui/frame/widgets.h"
#include "ui/home/mode_cards.h"
#include "ui/home/month_card.h"
#include "ui/home/notices.h"
#include "ui/home/pending_figure.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariant>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {

using models::HomeMode;

namespace {

QColor rgb(QRgb v) { return QColor::fromRgba(v); }

const QList<QColor> ordinaryCard = {rgb(0xFF1B3352), rgb(0xFF0E1826), rgb(0xFF16304D)};

QList<QColor> todayGradient(HomeMode mode)
{
    switch (mode) {
    case HomeMode::overruns:
        return {rgb(0xFFB3261E), rgb(0xFF4A0D0A), rgb(0xFF8C1D18)};
    case HomeMode::electronic:
        return {rgb(0xFF4677B0), rgb(0xFF1F3F68), rgb(0xFF3B6BA3)};
    case HomeMode::ordinary:
        break;
    }
    return ordinaryCard;
}

void paintDarkCard(QWidget *w, QPainter &p, const QList<QColor> &colours, qreal radius, qreal shadowAlpha,
                   qreal shadowY, qreal blur)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(cardTransform(w));
    const QRectF box = QRectF(w->rect());
    const qreal r = theme::rr(radius);
    if (!theme::formalLook())
        drawShadow(p, box, r, theme::alpha(rgb(0xFF0B1A2E), shadowAlpha), blur / 2, QPointF(0, shadowY / 2));
    mode_cards::paintGradientBox(p, box, colours, r);
    if (w->hasFocus()) {
        p.setPen(QPen(theme::alpha(Qt::white, 0.8), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), r, r);
    }
}

qreal easeOut(qreal t)
{
    t = std::clamp<qreal>(t, 0, 1);
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

// A tappable round shortcut.
class ShortcutButton : public QWidget
{
public:
    ShortcutButton(const HomeShortcut &s, QWidget *parent)
        : QWidget(parent)
        , m_s(s)
    {
        setObjectName(QStringLiteral("shortcut-%1").arg(s.code));
        setAccessibleName(s.label);
        setFixedSize(68, 92);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Before its Pressable, which must still see the release.
        tapWith(this, [this] { tap(); });
        new Pressable(this);
    }
    void tap() { phone_home::open(this, m_s.code); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(cardTransform(this));
        const theme::Theme &t = theme::current();
        const QRectF circle((width() - 60) / 2.0, 2, 60, 60);
        if (!theme::formalLook())
            drawShadow(p, circle, 30, theme::alpha(t.pal.accent, 0.10), 7, QPointF(0, 3));
        p.setPen(QPen(hasFocus() ? t.pal.accent : t.pal.cardBorder, hasFocus() ? 2 : 1));
        p.setBrush(t.pal.card);
        p.drawEllipse(circle);
        const QColor tint = home_page::modeTint(m_s.code).value_or(t.pal.accent);
        icons::draw(p, circle, m_s.icon, tint, 25);
        p.setFont(t.font(12, QFont::DemiBold));
        p.setPen(t.pal.ink);
        const QRectF text(0, circle.bottom() + 7, width(), 20);
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(p.font()).elidedText(m_s.label, Qt::ElideRight, width()));
    }

private:
    HomeShortcut m_s;
};

// The phone header's logo button.
class LogoButton : public QWidget
{
public:
    explicit LogoButton(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("HomeLogo"));
        setAccessibleName(QStringLiteral("الرئيسية الأصولية"));
        setToolTip(QStringLiteral("الرئيسية الأصولية"));
        setFixedSize(46, 46);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        tapWith(this, [this] { tap(); });
    }
    void tap() { ShellScope::goHome(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = theme::rr(15);
        p.setPen(hasFocus() ? QPen(PaletteOf::pal().accent, 2) : Qt::NoPen);
        p.setBrush(rgb(0xFF2D2F33));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        LogoPainter{1, 1, 0.55, 0, false}.paint(p, QRectF(rect()).adjusted(6, 6, -6, -6));
    }
};

} // namespace

// ---- HomeShortcut ------------------------------------------------------------------

QList<HomeShortcut> HomeShortcut::of(HomeMode mode)
{
    const int readers = home_page::homeReaders();
    const auto S = [](int code, const char *icon, const char *label) {
        return HomeShortcut{code, QString::fromLatin1(icon), QString::fromUtf8(label)};
    };
    switch (mode) {
    case HomeMode::overruns:
        return {S(101, "today", "كشف اليوم"),          S(102, "add_card", "الكلف"),
                S(103, "credit_card", "الإلكترونية"),  S(104, "outbox_outlined", "الترحيل"),
                S(readers, "badge_outlined", "القرّاء"), S(106, "summarize_outlined", "التقرير")};
    case HomeMode::electronic:
        return {S(201, "today", "كشف اليوم"),
                S(202, "add_card", "الكلف"),
                S(203, "outbox_outlined", "الترحيل"),
                S(204, "calendar_month_outlined", "الغلق"),
                S(readers, "badge_outlined", "القرّاء"),
                S(206, "fact_check_outlined", "الكشوفات")};
    case HomeMode::ordinary:
        break;
    }
    return {S(1, "today", "كشف اليوم"),         S(2, "add_card", "الكلف"),
            S(3, "credit_card", "الإلكترونية"), S(4, "outbox_outlined", "الترحيل"),
            S(readers, "badge_outlined", "القرّاء"), S(6, "fact_check_outlined", "الكشوفات")};
}

// ---- SectionGrid -------------------------------------------------------------------

SectionGrid::SectionGrid(const QList<QWidget *> &cells, Columns columns, qreal aspect, QWidget *parent)
    : QWidget(parent)
    , m_cells(cells)
    , m_columns(std::move(columns))
    , m_aspect(aspect)
{
    setObjectName(QStringLiteral("SectionGrid"));
    for (QWidget *c : cells)
        c->setParent(this);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

int SectionGrid::wideColumns(int bandWidth) { return bandWidth >= 900 ? 3 : bandWidth >= 560 ? 2 : 1; }

int SectionGrid::cellHeight(int cellWidth) const
{
    if (m_aspect > 0)
        return qRound(cellWidth / m_aspect);
    int h = 0;
    for (QWidget *c : m_cells)
        h = qMax(h, c->hasHeightForWidth() ? c->heightForWidth(cellWidth) : qMax(c->sizeHint().height(), c->minimumHeight()));
    return h;
}

int SectionGrid::heightForWidth(int w) const
{
    const int cols = qMax(1, m_columns(w));
    const int rows = (int(m_cells.size()) + cols - 1) / cols;
    const int cw = (w - (cols - 1) * 12) / cols;
    return rows * cellHeight(cw) + qMax(0, rows - 1) * 12;
}

QSize SectionGrid::sizeHint() const { return {600, heightForWidth(600)}; }

void SectionGrid::resizeEvent(QResizeEvent *) { place(); }

void SectionGrid::place()
{
    const int cols = qMax(1, m_columns(width()));
    const int cw = (width() - (cols - 1) * 12) / cols;
    const int ch = cellHeight(cw);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < m_cells.size(); ++i) {
        const int col = i % cols, row = i / cols;
        const int x = col * (cw + 12);
        m_cells[i]->setGeometry(rtl ? width() - x - cw : x, row * (ch + 12), cw, ch);
    }
}

// ---- TodayCard ---------------------------------------------------------------------

class TodayCard::Bars : public QWidget
{
public:
    explicit Bars(QWidget *parent)
        : QWidget(parent)
        , m_anim(new QVariantAnimation(this))
    {
        setFixedHeight(70 + 6 + 16);
        m_anim->setStartValue(0.0);
        m_anim->setEndValue(1180.0);
        m_anim->setDuration(1180);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_elapsed = v.toReal();
            update();
        });
    }
    void setWeek(const WeekDays &week)
    {
        // Grow from what is drawn, so an unchanged day stays put on a reload.
        QList<qreal> from;
        for (int i = 0; i < week.size(); ++i)
            from << (i < m_to.size() ? shownValue(i) : 0.0);
        m_week = week;
        m_from = from;
        m_to.clear();
        qint64 max = 0;
        for (const auto &d : week)
            max = qMax(max, d.second);
        for (const auto &d : week)
            m_to << (max > 0 ? qreal(d.second) / qreal(max) : 0.0);
        m_anim->stop();
        if (reducedMotion()) {
            m_elapsed = 1180;
            update();
            return;
        }
        m_elapsed = 0;
        m_anim->start();
    }
    qreal shownValue(int i) const
    {
        const qreal t = easeOut(m_elapsed / (700 + 80 * i));
        const qreal from = m_from.value(i);
        return from + (m_to.value(i) - from) * t;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int n = qMax(1, int(m_week.size()));
        const qreal w = qreal(width()) / n;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QFont letter = theme::current().font(11);
        for (int i = 0; i < m_week.size(); ++i) {
            // The oldest day stands at the start edge (the right).
            const qreal x = rtl ? width() - (i + 1) * w : i * w;
            const qreal h = 4 + 42 * shownValue(i);
            const QRectF bar(x + 6, 70 - h, w - 12, h);
            p.setPen(Qt::NoPen);
            p.setBrush(i == m_week.size() - 1 ? rgb(0xFF3FB5FF) : theme::alpha(Qt::white, 0.18));
            const qreal r = qMin(theme::rr(8), qMin(bar.width(), bar.height()) / 2);
            p.drawRoundedRect(bar, r, r);
            const QDate d = QDate::fromString(m_week[i].first, QStringLiteral("yyyy-MM-dd"));
            p.setFont(letter);
            p.setPen(theme::alpha(Qt::white, 0.72));
            p.drawText(QRectF(x, 76, w, 16), Qt::AlignHCenter | Qt::AlignTop, WeekBars::letter(d.dayOfWeek()));
        }
    }

private:
    WeekDays m_week;
    QList<qreal> m_from, m_to;
    qreal m_elapsed = 0;
    QVariantAnimation *m_anim;
};

namespace {

QWidget *chip(const QString &text, qint64 amount, bool red, CountUp **value, QWidget *parent)
{
    const theme::Theme &t = theme::current();
    auto *box = new QWidget(parent);
    box->setObjectName(red ? QStringLiteral("chip-red") : QStringLiteral("chip"));
    const QColor fill = red ? theme::alpha(rgb(0xFFFF6B6F), 0.16) : theme::alpha(Qt::white, 0.08);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                           .arg(box->objectName(), fill.name(QColor::HexArgb))
                           .arg(theme::formalLook() ? 3 : 12));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(0);
    row->addWidget(label(text + QStringLiteral("  "), t.font(11.5),
                         red ? rgb(0xFFFF9A9C) : theme::alpha(Qt::white, 0.72), box, LabelFit::elide));
    *value = new CountUp(amount, t.font(12, QFont::Bold), red ? rgb(0xFFFFB3B4) : QColor(Qt::white), {}, box);
    row->addWidget(*value);
    return box;
}

} // namespace

TodayCard::TodayCard(const models::HomeStats &stats, const Repo::Untransferred &pending, HomeMode mode,
                     const WeekDays &week, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_tap(std::move(onTap))
{
    setObjectName(QStringLiteral("TodayCard"));
    tapWith(this, [this] { tap(); });
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    const theme::Theme &t = theme::current();
    auto *logo = new LiveLogo(0.15, this);
    logo->setObjectName(QStringLiteral("TodayLogo"));
    logo->setFixedSize(220, 220);
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    logo->lower();

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 16);
    col->setSpacing(0);
    m_title = label(title(), t.font(13.5), theme::alpha(Qt::white, 0.72), this, LabelFit::elide);
    col->addWidget(m_title);
    col->addSpacing(4);
    QFont big = t.font(32, QFont::ExtraBold);
    big.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    m_amount = new CountUp(0, big, Qt::white, QStringLiteral(" د.ع"), this);
    col->addWidget(m_amount, 0, Qt::AlignLeading);
    col->addSpacing(12);
    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, 8, 8);
    CountUp *a = nullptr, *b = nullptr;
    if (mode == HomeMode::electronic)
        flow->addWidget(chip(QStringLiteral("النقدية"), 0, false, &a, chips));
    else
        flow->addWidget(chip(QStringLiteral("الإلكترونية"), 0, false, &a, chips));
    flow->addWidget(chip(QStringLiteral("التجاوزات"), 0, true, &b, chips));
    m_chips = {a, b};
    col->addWidget(chips);
    col->addSpacing(16);
    m_pendingBox = new QVBoxLayout;
    m_pendingBox->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_pendingBox);
    m_bars = new Bars(this);
    col->addWidget(m_bars);
    setData(stats, pending, week);
}

void TodayCard::setData(const models::HomeStats &stats, const Repo::Untransferred &pending, const WeekDays &week)
{
    switch (m_mode) {
    case HomeMode::overruns:
        m_amount->setValue(stats.todayOverruns);
        m_chips[0]->setValue(stats.todayElectronic);
        break;
    case HomeMode::electronic:
        m_amount->setValue(stats.todayElectronic);
        m_chips[0]->setValue(stats.todayCash);
        break;
    case HomeMode::ordinary:
        m_amount->setValue(stats.todayCash);
        m_chips[0]->setValue(stats.todayElectronic);
        break;
    }
    m_chips[1]->setValue(stats.todayOverruns);
    if (pending.sheets > 0) {
        if (!m_pending) {
            m_pendingBox->addSpacing(12);
            m_pending = new PendingFigure(pending, true, this);
            m_pending->setOnTap([this] { tap(); });
            m_pendingBox->addWidget(m_pending);
            m_pendingBox->addSpacing(8);
        } else {
            m_pending->setSummary(pending);
            m_pending->show();
        }
    } else if (m_pending) {
        m_pending->hide();
    }
    if (week != m_week) {
        m_week = week;
        m_bars->setWeek(week);
    }
}

QList<qreal> TodayCard::barHeights(const WeekDays &week)
{
    qint64 max = 0;
    for (const auto &d : week)
        max = qMax(max, d.second);
    QList<qreal> out;
    for (const auto &d : week)
        out << 4 + 42 * (max > 0 ? qreal(d.second) / qreal(max) : 0.0);
    return out;
}

QString TodayCard::title() const
{
    switch (m_mode) {
    case HomeMode::overruns:
        return QStringLiteral("التجاوزات اليوم");
    case HomeMode::electronic:
        return QStringLiteral("الجباية الإلكترونية اليوم");
    case HomeMode::ordinary:
        break;
    }
    return QStringLiteral("جباية اليوم");
}

void TodayCard::tap()
{
    if (m_tap)
        m_tap();
}

void TodayCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintDarkCard(this, p, todayGradient(m_mode), 26, 0.35, 14, 30);
    // The logo sits 54 above the top edge and 46 beyond the end edge.
    if (QWidget *logo = findChild<QWidget *>(QStringLiteral("TodayLogo"))) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        logo->move(rtl ? -46 : width() - 220 + 46, -54);
    }
}

// ---- MonthSlide --------------------------------------------------------------------

std::optional<qint64> MonthSlide::required(qint64 cycle, const QDate &today)
{
    if (cycle == 0 || !today.isValid())
        return std::nullopt;
    const qint64 num = cycle * today.day();
    const qint64 den = today.daysInMonth();
    qint64 q = num / den;
    const qint64 r = num % den;
    if (2 * std::llabs(r) >= den)
        q += num < 0 ? -1 : 1;
    return q;
}

MonthSlide::MonthSlide(const QMap<QString, qint64> &monthByDay, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MonthSlide"));
    const theme::Theme &t = theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 18, 20, 16);
    row->setSpacing(0);
    auto *col = new QVBoxLayout;
    col->setSpacing(0);
    col->addStretch(1);
    QLabel *head = label(QStringLiteral("ترحيل ") + format::monthLabel(format::monthKey(format::localNow())),
                         t.font(13.5), theme::alpha(Qt::white, 0.72), this, LabelFit::elide);
    head->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(head);
    col->addSpacing(4);
    QFont big = t.font(28, QFont::ExtraBold);
    big.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    m_done = new CountUp(0, big, Qt::white, QStringLiteral(" د.ع"), this);
    col->addWidget(m_done, 0, Qt::AlignLeading);
    col->addSpacing(10);
    m_lines = new FigureRun(false, t.font(12.5), t.font(13, QFont::Bold), 0.72, this);
    col->addWidget(m_lines);
    col->addStretch(1);
    row->addLayout(col, 1);
    row->addSpacing(16);
    m_ring = new Ring(std::nullopt, month_card::gradeColour(models::CycleGrade::none), models::CycleGrade::none, true,
                      this);
    m_ring->setFixedSize(116, 116);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    setData(monthByDay);
}

void MonthSlide::setData(const QMap<QString, qint64> &monthByDay)
{
    const qint64 cycle = Repo::instance().monthlyCycle();
    qint64 done = 0;
    for (const qint64 v : monthByDay)
        done += v;
    const std::optional<double> percent = standings::percentOf(done, cycle);
    const models::CycleGrade grade = month_card::gradeOf(percent);
    m_done->setValue(done);
    QList<QPair<QString, QString>> lines = {
        {QStringLiteral("الدورة الشهرية"), cycle == 0 ? QStringLiteral("لم تُحدَّد بعد") : format::moneyIqd(cycle)}};
    if (const auto req = required(cycle, format::localNow().date()))
        lines << qMakePair(QStringLiteral("المطلوب لليوم"), format::moneyIqd(*req));
    m_lines->setFigures(lines);
    m_ring->setPercent(percent, month_card::gradeColour(grade), grade);
}

void MonthSlide::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintDarkCard(this, p, ordinaryCard, 26, 0.35, 14, 30);
}

// ---- YearSoFarCard -----------------------------------------------------------------

YearSoFarCard::YearSoFarCard(qint64 total, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_tap(std::move(onTap))
{
    setObjectName(QStringLiteral("YearSoFarCard"));
    tapWith(this, [this] { tap(); });
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    new Pressable(this);
    const theme::Theme &t = theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(0);
    auto *iconBox = new QLabel(icons::glyph(QStringLiteral("inventory_2_outlined")), this);
    iconBox->setFont(icons::font(QStringLiteral("inventory_2_outlined"), 21));
    iconBox->setAlignment(Qt::AlignCenter);
    iconBox->setFixedSize(40, 40);
    iconBox->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: %2px;")
                               .arg(theme::alpha(Qt::white, 0.10).name(QColor::HexArgb))
                               .arg(theme::rr(13)));
    row->addWidget(iconBox);
    row->addSpacing(12);
    auto *col = new QVBoxLayout;
    col->setSpacing(0);
    col->addWidget(
        label(QStringLiteral("الجرد السنوي"), t.font(15.5, QFont::ExtraBold), Qt::white, this, LabelFit::elide));
    QLabel *sub =
        label(QStringLiteral("من 1/1 لغاية اليوم"), t.font(12), theme::alpha(Qt::white, 0.72), this, LabelFit::elide);
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(sub);
    row->addLayout(col, 1);
    m_total = new CountUp(total, t.font(19, QFont::ExtraBold), Qt::white, QStringLiteral(" د.ع"), this);
    row->addWidget(m_total);
    row->addSpacing(4);
    auto *chev = new QLabel(icons::glyph(QStringLiteral("chevron_left")), this);
    chev->setFont(icons::font(QStringLiteral("chevron_left"), 22));
    chev->setStyleSheet(colorSheet(theme::alpha(Qt::white, 0.72)));
    row->addWidget(chev);
}

void YearSoFarCard::setTotal(qint64 total) { m_total->setValue(total); }

void YearSoFarCard::tap()
{
    if (m_tap)
        m_tap();
}

void YearSoFarCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintDarkCard(this, p, ordinaryCard, 20, 0.28, 10, 20);
}

// ---- WelcomeSwiper -----------------------------------------------------------------

WelcomeSwiper::WelcomeSwiper(QWidget *first, QWidget *second, QWidget *parent)
    : QWidget(parent)
    , m_pages{first, second}
    , m_anim(new QVariantAnimation(this))
    , m_indicatorAnim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("WelcomeSwiper"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    for (QWidget *p : m_pages) {
        p->setParent(this);
        p->installEventFilter(this);
        for (QWidget *c : p->findChildren<QWidget *>())
            c->installEventFilter(this);
    }
    m_pages[1]->raise(); // the second page is drawn above the first
    m_anim->setDuration(380);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shift = v.toReal();
        place();
    });
    m_indicatorAnim->setDuration(260);
    m_indicatorAnim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_indicatorAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_indicator = v.toReal();
        update();
    });
}

int WelcomeSwiper::pageHeight(int w) const
{
    QWidget *f = m_pages[0];
    return f->hasHeightForWidth() ? f->heightForWidth(w) : f->sizeHint().height();
}

int WelcomeSwiper::heightForWidth(int w) const { return pageHeight(w) + 10 + 7; }

QSize WelcomeSwiper::sizeHint() const { return {360, heightForWidth(360)}; }

void WelcomeSwiper::resizeEvent(QResizeEvent *)
{
    if (!m_dragging && m_anim->state() != QAbstractAnimation::Running)
        m_shift = m_page * stride();
    place();
}

qreal WelcomeSwiper::offsetOf(int i) const { return m_shift - i * stride(); }

void WelcomeSwiper::place()
{
    const int h = qMax(0, height() - 17);
    for (int i = 0; i < 2; ++i)
        m_pages[i]->setGeometry(qRound(offsetOf(i)), 0, width(), h);
    update();
}

void WelcomeSwiper::animateTo(qreal shift)
{
    m_anim->stop();
    if (reducedMotion() || m_dragging) {
        m_shift = shift;
        place();
        return;
    }
    m_anim->setStartValue(m_shift);
    m_anim->setEndValue(shift);
    m_anim->start();
}

void WelcomeSwiper::go(int index)
{
    m_page = std::clamp(index, 0, 1);
    m_drag = 0;
    m_dragging = false;
    animateTo(m_page * stride());
    m_indicatorAnim->stop();
    if (reducedMotion()) {
        m_indicator = m_page;
        update();
    } else {
        m_indicatorAnim->setStartValue(m_indicator);
        m_indicatorAnim->setEndValue(qreal(m_page));
        m_indicatorAnim->start();
    }
}

void WelcomeSwiper::dragStart()
{
    m_dragging = true;
    m_anim->stop();
}

void WelcomeSwiper::dragUpdate(qreal dx)
{
    const qreal d = m_drag + dx;
    // Towards a side without a page the drag only gives a little.
    if ((m_page == 0 && d < 0) || (m_page == 1 && d > 0))
        m_drag += dx * 0.25;
    else
        m_drag = d;
    m_shift = m_page * stride() + m_drag;
    place();
}

void WelcomeSwiper::dragEnd(qreal velocity)
{
    const qreal limit = 0.18 * stride();
    if (m_page == 0 && (m_drag > limit || velocity > 350)) {
        m_dragging = false;
        go(1);
        return;
    }
    if (m_page == 1 && (m_drag < -limit || velocity < -350)) {
        m_dragging = false;
        go(0);
        return;
    }
    m_drag = 0;
    m_dragging = false;
    animateTo(m_page * stride());
}

QRectF WelcomeSwiper::indicator(int i) const
{
    // The current page's indicator is 18 wide, the other 7; they swap widths
    // as the page changes.
    const qreal t = m_indicator;
    const qreal w0 = 18 - 11 * t, w1 = 7 + 11 * t;
    const qreal total = w0 + w1 + 12;
    const qreal left = (width() - total) / 2;
    const qreal y = height() - 7;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Reading order: the first page's indicator at the start edge.
    QRectF a(left + 3, y, rtl ? w1 : w0, 7), b(left + 3 + (rtl ? w1 : w0) + 6, y, rtl ? w0 : w1, 7);
    if (rtl)
        return i == 0 ? b : a;
    return i == 0 ? a : b;
}

void WelcomeSwiper::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette &pal = PaletteOf::pal();
    const qreal r = theme::formalLook() ? 3 : 4;
    for (int i = 0; i < 2; ++i) {
        const qreal on = i == 0 ? 1 - m_indicator : m_indicator;
        const QColor off = theme::alpha(pal.muted, 0.35);
        const QColor c = QColor::fromRgbF(off.redF() + (pal.accent.redF() - off.redF()) * on,
                                          off.greenF() + (pal.accent.greenF() - off.greenF()) * on,
                                          off.blueF() + (pal.accent.blueF() - off.blueF()) * on,
                                          off.alphaF() + (pal.accent.alphaF() - off.alphaF()) * on);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(indicator(i), r, r);
    }
}

bool WelcomeSwiper::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return false;
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // Content a page's loader builds later takes part in the gesture too.
        if (auto *c = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            c->installEventFilter(this);
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        m_down = true;
        m_pressAt = mapFromGlobal(e->globalPosition());
        m_lastX = m_pressAt.x();
        m_samples = {{QDateTime::currentMSecsSinceEpoch(), m_lastX}};
        return false;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!m_down)
            return false;
        const QPointF at = mapFromGlobal(e->globalPosition());
        if (!m_dragging) {
            if (std::abs(at.x() - m_pressAt.x()) < 8 || std::abs(at.x() - m_pressAt.x()) < std::abs(at.y() - m_pressAt.y()))
                return false;
            dragStart();
        }
        dragUpdate(at.x() - m_lastX);
        m_lastX = at.x();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        m_samples << qMakePair(now, at.x());
        while (m_samples.size() > 2 && now - m_samples.first().first > 100)
            m_samples.removeFirst();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_down)
            return false;
        m_down = false;
        if (!m_dragging)
            return false; // a tap: the page takes it
        qreal v = 0;
        if (m_samples.size() > 1) {
            const qint64 dt = m_samples.last().first - m_samples.first().first;
            if (dt > 0)
                v = (m_samples.last().second - m_samples.first().second) * 1000.0 / dt;
        }
        dragEnd(v);
        return true; // a drag is not a tap
    }
    default:
        return false;
    }
}

// ---- ModeCards ---------------------------------------------------------------------

ModeCards::ModeCards(HomeMode mode, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ModeCards"));
    m_box = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setSpacing(12);
    if (mode == HomeMode::ordinary) {
        m_cards << new OverrunsModeCard(false, this) << new ElectronicModeCard(this);
    } else {
        m_cards << new OverrunsModeCard(true, this);
    }
    for (QWidget *c : m_cards)
        m_box->addWidget(c, 1);
}

bool ModeCards::sideBySide() const { return m_cards.size() > 1 && m_box->direction() == QBoxLayout::LeftToRight; }

void ModeCards::resizeEvent(QResizeEvent *)
{
    const auto dir = width() >= 760 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_box->direction() != dir) {
        m_box->setDirection(dir);
        updateGeometry();
    }
}

// ---- PhoneSectionCell --------------------------------------------------------------

PhoneSectionCell::PhoneSectionCell(const HomeSection &section, QWidget *parent)
    : QWidget(parent)
    , m_section(section)
{
    setObjectName(QStringLiteral("PhoneSectionCell"));
    tapWith(this, [this] { tap(); });
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(section.title);
    new Pressable(this);
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 18, 14, 14);
    col->setSpacing(0);
    col->addSpacing(40); // the icon box, painted
    col->addStretch(1);
    m_title = label(section.title, t.font(15, QFont::ExtraBold), t.pal.ink, this, LabelFit::elide);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(m_title);
    col->addSpacing(2);
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    m_count = new CountUp(qMax<qint64>(0, section.count), t.font(12.5, QFont::Bold), t.pal.accent,
                          section.money ? QStringLiteral(" د.ع") : QString(), this);
    line->addWidget(m_count);
    m_badge = label(section.badge, t.font(12.5), t.pal.muted, this, LabelFit::elide);
    m_badge->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(m_badge, 1);
    col->addLayout(line);
    const QList<models::Channel> dot = home_page::dotChannels(section.code);
    if (!dot.isEmpty()) {
        m_dot = new WaitingDot(dot, this);
        m_dot->setObjectName(QStringLiteral("dot-%1").arg(section.code));
    }
    setSection(section);
}

void PhoneSectionCell::setSection(const HomeSection &section)
{
    m_section = section;
    m_title->setText(section.title);
    const bool counted = section.count >= 0;
    m_count->setVisible(counted);
    if (counted)
        m_count->setValue(section.count);
    // With a count: the money suffix, or a space and the badge.
    m_badge->setVisible(!counted || !section.money);
    m_badge->setText(counted ? QStringLiteral(" ") + section.badge : section.badge);
}

QString PhoneSectionCell::captionText() const
{
    QString out;
    if (m_count->isVisibleTo(this))
        out += format::money(m_count->value()) + (m_section.money ? QStringLiteral(" د.ع") : QString());
    if (m_badge->isVisibleTo(this))
        out += m_badge->text();
    return out;
}

void PhoneSectionCell::tap() { phone_home::open(this, m_section.code); }

void PhoneSectionCell::resizeEvent(QResizeEvent *)
{
    if (m_dot) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        m_dot->setGeometry(rtl ? 14 : width() - 14 - 10, 14, 10, 10);
    }
}

void PhoneSectionCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(cardTransform(this));
    const theme::Theme &t = theme::current();
    const qreal r = theme::rr(t.cardRadius);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(box, r, r);
    p.setPen(QPen(hasFocus() ? t.pal.accent : t.pal.cardBorder, hasFocus() ? 2 : 1));
    p.setBrush(t.pal.card);
    p.drawPath(clip);
    p.save();
    p.setClipPath(clip);
    p.fillRect(QRectF(0, 0, width(), 4), home_page::sectionColor(m_section.code));
    p.restore();
    const std::optional<QColor> tint = home_page::modeTint(m_section.code);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF iconBox(rtl ? width() - 14 - 40 : 14, 18, 40, 40);
    const qreal ir = theme::formalLook() ? 3 : 13;
    p.setPen(Qt::NoPen);
    p.setBrush(m_section.code < 101 || !tint ? theme::alpha(t.pal.soft, 0.8) : theme::alpha(*tint, 0.13));
    p.drawRoundedRect(iconBox, ir, ir);
    icons::draw(p, iconBox, m_section.icon, tint.value_or(t.pal.accent), 21);
}

// ---- PhoneHome ---------------------------------------------------------------------

PhoneHome::PhoneHome(const HomeData &data, const QList<HomeSection> &sections, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PhoneHome"));
    const theme::Theme &t = theme::current();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = scrollingArea(this, {}, ScrollGround::clear);
    outer->addWidget(m_scroll);
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(16, 10, 16, barRoom(this) + 20);
    col->setSpacing(0);

    // 1. header
    auto *header = new QWidget(body);
    auto *hrow = new QHBoxLayout(header);
    hrow->setContentsMargins(0, 0, 0, 0);
    hrow->setSpacing(0);
    hrow->addWidget(phone_home::logoButton(header));
    hrow->addSpacing(12);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    QLabel *hello = label(QStringLiteral("أهلاً بفرع • ") + format::dayLabel(format::todayKey()), t.font(12.5),
                          t.pal.muted, header, LabelFit::elide);
    hello->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(hello);
    m_name = label(Repo::instance().setting(QStringLiteral("branch_name")), t.font(19, QFont::ExtraBold), t.pal.ink,
                   header, LabelFit::elide);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(m_name);
    hrow->addLayout(names, 1);
    hrow->addWidget(new NoticeBell(false, header));
    col->addWidget(new Entrance(0, header, body));

    // 2. banner
    col->addSpacing(16);
    col->addWidget(new NoticeBanner(body));

    // 3. swiper
    const HomeMode mode = data.mode;
    m_today = new TodayCard(data.stats, data.pending, mode, data.week,
                            [this, mode] { phone_home::open(this, models::section(mode)); });
    QWidget *second = nullptr;
    switch (mode) {
    case HomeMode::overruns:
        second = new OverrunsMonthSlide;
        break;
    case HomeMode::electronic:
        second = new ElectronicMonthSlide;
        break;
    case HomeMode::ordinary:
        second = m_month = new MonthSlide(data.monthByDay);
        break;
    }
    m_swiper = new WelcomeSwiper(m_today, second, body);
    col->addWidget(new Entrance(1, m_swiper, body));

    // 4. shortcuts
    col->addSpacing(18);
    auto *strip = new QScrollArea(body);
    strip->setObjectName(QStringLiteral("ShortcutStrip"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setFixedHeight(92);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    strip->viewport()->setAutoFillBackground(false);
    auto *stripBody = new QWidget;
    auto *srow = new QHBoxLayout(stripBody);
    srow->setContentsMargins(0, 0, 0, 0);
    srow->setSpacing(14);
    for (const HomeShortcut &s : HomeShortcut::of(mode)) {
        auto *b = new ShortcutButton(s, stripBody);
        m_shortcuts << b;
        srow->addWidget(b);
    }
    srow->addStretch(1);
    setScrollContent(strip, stripBody);
    sidewaysFade(strip);
    col->addWidget(new Entrance(2, strip, body));

    // 5. sections
    col->addSpacing(4);
    QList<QWidget *> cells;
    for (int i = 0; i < sections.size(); ++i) {
        auto *cell = new PhoneSectionCell(sections[i]);
        m_cells << cell;
        cells << new Entrance(i + 3, cell);
    }
    col->addWidget(new SectionGrid(cells, [](int) { return 2; }, 1.18, body));

    // 6. mode cards, 7. the year
    col->addSpacing(12);
    col->addWidget(new Entrance(int(sections.size()) + 2, new ModeCards(mode), body));
    col->addSpacing(12);
    const bool overruns = mode == HomeMode::overruns;
    m_year = new YearSoFarCard(data.yearTotal, [this, overruns] { phone_home::openInventory(this, overruns); });
    col->addWidget(new Entrance(int(sections.size()) + 3, m_year, body));
    col->addStretch(1);
    setScrollContent(m_scroll, body);
}

void PhoneHome::setData(const HomeData &data, const QList<HomeSection> &sections)
{
    m_name->setText(Repo::instance().setting(QStringLiteral("branch_name")));
    m_today->setData(data.stats, data.pending, data.week);
    if (m_month)
        m_month->setData(data.monthByDay);
    for (int i = 0; i < m_cells.size() && i < sections.size(); ++i)
        m_cells[i]->setSection(sections[i]);
    m_year->setTotal(data.yearTotal);
}

// ---- phone_home --------------------------------------------------------------------

namespace phone_home {

void openInventory(const QWidget *context, bool overruns)
{
    auto *page = new InventoryPage(inventory_page::branchInventory(overruns), false);
    [](const QWidget *w, QWidget *p) -> QCoro::Task<> {
        try {
            co_await ShellScope::push(w, p);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "varnod: cannot open the inventory: %s\n", e.what());
        }
    }(context, page);
}

QWidget *logoButton(QWidget *parent) { return new LogoButton(parent); }

void open(const QWidget *context, int code) { home_page::openHomeSection(context, code); }

} // namespace phone_home

} // namespace ui
