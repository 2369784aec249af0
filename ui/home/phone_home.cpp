/*
 * Builds the home of a narrow window as one scrolling column: header, notice banner, swiper,
 * shortcut strip, section grid, mode cards and the year's total. The constructor makes all the
 * widgets for the mode in its data, and setData() then pours new figures into those same widgets.
 * The mode is read only at construction, so another mode needs a new PhoneHome. Taps on the
 * shortcuts and on the today card go through phone_home::open(), which hands a numeric code to
 * home_page, while the year card goes through openInventory().
 */
#include "ui/home/phone_home.h"
#include "ui/home/inventory_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/entrance.h"
#include "ui/frame/labels.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/scroll_hint.h"
#include "ui/frame/shell.h"
#include "ui/frame/widgets.h"
#include "ui/home/mode_cards.h"
#include "ui/home/electronic_month_slide.h"
#include "ui/home/overruns_month_slide.h"
#include "ui/home/month_slide.h"
#include "ui/home/notice_banner.h"
#include "ui/home/notice_bell.h"
#include "ui/home/phone_section_cell.h"
#include "ui/home/section_grid.h"
#include "ui/home/today_card.h"
#include "ui/home/welcome_swiper.h"
#include "ui/home/year_so_far_card.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cstdio>

namespace ui {

using models::HomeMode;

namespace {

// The top byte is the alpha: 0xFF2D2F33 is an opaque dark grey, and the same value without its FF
// would be fully transparent.
QColor rgb(QRgb v) { return QColor::fromRgba(v); }

// A tappable round shortcut.
class ShortcutButton : public QWidget
{
public:
    ShortcutButton(const HomeShortcut &s, QWidget *parent)
        : QWidget(parent)
        , m_s(s)
    {
        // The code is part of the object name, so a single shortcut can be found by it, for
        // example "shortcut-2".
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
        // Set before anything is drawn, so that shadow, circle, icon and label are transformed as
        // one piece.
        p.setTransform(cardTransform(this));
        const theme::Theme &t = theme::current();
        // The circle is centred in the fixed width: (68 - 60) / 2 leaves 4 on each side, and it
        // spans 2 to 62 from the top. The label then starts at 62 + 7 = 69 and ends at 89, inside
        // the height of 92. Change these numbers together with setFixedSize().
        const QRectF circle((width() - 60) / 2.0, 2, 60, 60);
        if (!theme::formalLook())
            drawShadow(p, circle, 30, theme::alpha(t.pal.accent, 0.10), 7, QPointF(0, 3));
        p.setPen(QPen(hasFocus() ? t.pal.accent : t.pal.cardBorder, hasFocus() ? 2 : 1));
        p.setBrush(t.pal.card);
        p.drawEllipse(circle);
        // A code without a mode tint takes the accent colour.
        const QColor tint = home_page::modeTint(m_s.code).value_or(t.pal.accent);
        icons::draw(p, circle, m_s.icon, tint, 25);
        p.setFont(t.font(12, QFont::DemiBold));
        p.setPen(t.pal.ink);
        const QRectF text(0, circle.bottom() + 7, width(), 20);
        // The label is measured with the painter's own font, set just above, and cut to the
        // button's width so that it cannot run into its neighbour.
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
        // The outline shows only with the keyboard focus; otherwise the dark square is filled
        // without a border.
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
    // The readers' code is asked for at run time and goes into whichever of the three lists is
    // returned; the other codes are fixed for each mode.
    const int readers = home_page::homeReaders();
    const auto S = [](int code, const char *icon, const char *label) {
        // The label holds Arabic as UTF-8 bytes, so it needs fromUtf8(); fromLatin1() would garble
        // it and suits only the plain ASCII icon names.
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
    // The ordinary list is returned after the switch, so every path returns a value. With no
    // default label, a compiler that checks enum switches can point out a mode added later.
    case HomeMode::ordinary:
        break;
    }
    return {S(1, "today", "كشف اليوم"),         S(2, "add_card", "الكلف"),
            S(3, "credit_card", "الإلكترونية"), S(4, "outbox_outlined", "الترحيل"),
            S(readers, "badge_outlined", "القرّاء"), S(6, "fact_check_outlined", "الكشوفات")};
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
    // The bottom margin is what barRoom() gives plus 20, read once here.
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
    // An ignored width keeps the text from setting the row's least width. The label takes what the
    // logo and the bell leave and is elided there; otherwise a long text could push the column
    // wider than the window. The branch name below needs the same.
    hello->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(hello);
    m_name = label(Repo::instance().setting(QStringLiteral("branch_name")), t.font(19, QFont::ExtraBold), t.pal.ink,
                   header, LabelFit::elide);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(m_name);
    hrow->addLayout(names, 1);
    hrow->addWidget(new NoticeBell(false, header));
    // The first argument counts up along the page: 0 for the header, 1 for the swiper, 2 for the
    // strip, then the section cells from 3. The banner has no Entrance and takes no number.
    col->addWidget(new Entrance(0, header, body));

    // 2. banner
    col->addSpacing(16);
    col->addWidget(new NoticeBanner(body));

    // 3. swiper
    const HomeMode mode = data.mode;
    // The mode is captured by value, since the tap comes long after this constructor has returned.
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
        // Only the ordinary mode sets m_month. It stays null in the other two modes, whose slides
        // are built without figures from `data` and get none from setData().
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
    // Lets the strip's body grow to the viewport's width, so that the stretch at its end packs the
    // shortcuts at the start edge. Six buttons and five gaps need 6 * 68 + 5 * 14 = 478; a window
    // 360 wide leaves 360 - 32 = 328, so the row scrolls sideways there, with its bars hidden.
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
    // With six sections the cells take 3 to 8, so the mode cards share 8 with the last cell and
    // the year card takes 9.
    col->addWidget(new Entrance(int(sections.size()) + 2, new ModeCards(mode), body));
    col->addSpacing(12);
    const bool overruns = mode == HomeMode::overruns;
    m_year = new YearSoFarCard(data.yearTotal, [this, overruns] { phone_home::openInventory(this, overruns); });
    col->addWidget(new Entrance(int(sections.size()) + 3, m_year, body));
    col->addStretch(1);
    setScrollContent(m_scroll, body);
}

// `data` must be of the mode the page was built for: data.mode is not looked at here, and neither
// the slides nor the shortcuts are swapped.
void PhoneHome::setData(const HomeData &data, const QList<HomeSection> &sections)
{
    m_name->setText(Repo::instance().setting(QStringLiteral("branch_name")));
    m_today->setData(data.stats, data.pending, data.week);
    if (m_month)
        m_month->setData(data.monthByDay);
    // Cells and sections are matched by position, so the order must be that of the constructor. No
    // cell is added or removed: with six cells and five sections the sixth keeps its old content,
    // and a seventh section is not shown.
    for (int i = 0; i < m_cells.size() && i < sections.size(); ++i)
        m_cells[i]->setSection(sections[i]);
    m_year->setTotal(data.yearTotal);
}

// ---- phone_home --------------------------------------------------------------------

namespace phone_home {

void openInventory(const QWidget *context, bool overruns)
{
    auto *page = new InventoryPage(inventory_page::branchInventory(overruns), false);
    // The widgets are passed as arguments and not captured: a coroutine copies its parameters into
    // its own frame, while captures live in this temporary lambda, which is gone after the
    // statement, and would dangle once co_await suspends. Nobody awaits the returned task, so a
    // failure is caught and logged inside.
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
