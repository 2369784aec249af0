/*
 * Renders sample screens with fixed texts and figures and saves them as pictures, most of them
 * once for each entry of looks. A test first applies a look through the settings, then fills the
 * fixture's m_window with a new backdrop, lets pending events run and takes the picture. That
 * order matters because widgets take fonts and colours while they are being built. Most coroutines
 * started here are left waiting on an open dialog or page, and the window is destroyed under them
 * before the next picture is set up. The few assertions only guard pointers the next step needs;
 * the pictures themselves are not compared with anything.
 */
#include "frame_fixture.h"

#include "app/main.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/figure.h"
#include "ui/frame/intro.h"
#include "ui/frame/locked_banner.h"
#include "ui/frame/logo.h"
#include "ui/frame/more_arrow.h"
#include "ui/frame/more_button.h"
#include "ui/frame/motion.h"
#include "ui/frame/nav_card.h"
#include "ui/frame/nav_list.h"
#include "ui/frame/shell.h"
#include "ui/frame/stat_grid.h"
#include "ui/frame/status_chip.h"
#include "ui/frame/summary_box.h"
#include "ui/frame/summary_heading.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/transferred_tag.h"
#include "ui/frame/wide_add_button.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// Screens rendered offscreen for a person to look at. Runs only when
// VARNOD_SHOTS names a folder.
namespace {

// Builder of the first destination. Every call makes a new page, which whoever called the builder
// has to place in a widget tree. The cards carry empty handlers, since they are only looked at.
QWidget *homePage()
{
    auto *header = new QWidget;
    auto *col = new QVBoxLayout(header);
    col->setContentsMargins(4, 18, 4, 0);
    auto *title = new QLabel(QStringLiteral("فرع الكرخ — الجباية"));
    title->setFont(theme::current().font(24, QFont::ExtraBold));
    col->addWidget(title);
    auto *sub = new QLabel(QStringLiteral("الخميس 2026/03/05"));
    sub->setFont(theme::current().font(14));
    // The colour is written into the style sheet as text, so this label keeps it if the palette
    // changes later. A look must therefore be applied before the page is built.
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(PaletteOf::pal().muted.name()));
    col->addWidget(sub);
    QList<QWidget *> cards;
    cards << new ui::NavCard(QStringLiteral("payments_outlined"), QStringLiteral("الجباية اليومية"),
                             QStringLiteral("قرّاء المقاييس وقوائم الصندوق"), [] {});
    cards << new ui::NavCard(QStringLiteral("receipt_long_outlined"), QStringLiteral("الكلف"),
                             QStringLiteral("المقاييس الجديدة وأجور الفحص والعمل"), [] {});
    cards << new ui::NavCard(QStringLiteral("outbox_outlined"), QStringLiteral("الترحيل"),
                             QStringLiteral("أيام جاهزة تنتظر الترحيل"), [] {});
    cards << new ui::NavCard(QStringLiteral("report_outlined"), QStringLiteral("التجاوزات"),
                             QStringLiteral("دفاتر التجاوزات 959"), [] {}, PaletteOf::pal().danger);
    // Groups the three smaller controls in one widget, so that the list treats them as a single
    // card next to the others.
    auto *more = new QWidget;
    auto *mc = new QVBoxLayout(more);
    mc->addWidget(new ui::MoreArrow(false, QStringLiteral("التفاصيل"), [] {}, QStringLiteral("3 أيام")));
    mc->addWidget(new ui::MoreButton(37, [] {}));
    mc->addWidget(new ui::WideAddButton(QStringLiteral("إضافة كلفة"), QStringLiteral("add"), [] {}));
    cards << more;
    auto *list = new ui::NavList(header, cards);
    list->setObjectName(QStringLiteral("home"));
    return list;
}

const ui::Destinations &shotList()
{
    // Made once and shared by all shells of the program. Only the builders are stored, so the
    // pages themselves are made anew for each shell and pick up the look in force at that time.
    static const ui::Destinations list = [] {
        ui::Destinations d;
        // Captures the list by reference, which is fine because it is used only inside this
        // initializer. Icon names are plain ASCII and come in as char pointers; the labels are
        // Arabic and have to arrive as QString.
        auto add = [&d](const char *icon, const char *sel, const QString &label, bool primary, bool alert,
                        std::function<QWidget *()> builder) {
            ui::Destination x;
            x.icon = QString::fromLatin1(icon);
            x.selectedIcon = QString::fromLatin1(sel);
            x.label = label;
            x.primary = primary;
            x.alert = alert;
            x.builder = builder;
            d.append(x);
        };
        // One builder serves all entries but the first; each run returns a separate widget, so no
        // page is shared between tabs.
        auto empty = [] {
            return static_cast<QWidget *>(new ui::EmptyState(QStringLiteral("inbox"), QStringLiteral("لا توجد سجلات"),
                                                             QStringLiteral("أضف أول سجل لهذا اليوم")));
        };
        add("space_dashboard_outlined", "home_rounded", QStringLiteral("الرئيسية"), true, false, homePage);
        add("payments_outlined", "", QStringLiteral("الجباية اليومية"), false, false, empty);
        add("receipt_long_outlined", "", QStringLiteral("الكلف"), false, false, empty);
        add("credit_card", "", QStringLiteral("الجباية الإلكترونية"), false, false, empty);
        add("outbox_outlined", "", QStringLiteral("الترحيل"), false, false, empty);
        add("report_outlined", "", QStringLiteral("التجاوزات"), false, true, empty);
        add("fact_check_outlined", "", QStringLiteral("الكشوفات"), false, false, empty);
        add("inventory_2_outlined", "", QStringLiteral("الجرد السنوي"), false, false, empty);
        add("move_to_inbox_outlined", "", QStringLiteral("تحويلات الحاسبة"), false, false, empty);
        // From here on the entries are primary. Together with the first one that makes indexes 0,
        // 9, 10 and 11, the ones that get an item in the phone bar.
        add("badge_outlined", "people_alt_rounded", QStringLiteral("قارئو المقياس"), true, false, empty);
        add("sync", "cloud_sync_rounded", QStringLiteral("المزامنة"), true, false, empty);
        add("settings_outlined", "settings_rounded", QStringLiteral("الإعدادات"), true, false, empty);
        return d;
    }();
    return list;
}

// One appearance to render: the name goes into the file names, the other two are the values saved
// under the settings of the same name.
struct Look
{
    const char *name;
    const char *theme;
    const char *look;
};
// The formal look is taken over the light theme only, so there are three rounds and not four.
const Look looks[] = {{"light", "light", ""}, {"dark", "dark", ""}, {"formal", "light", "formal"}};

class Shots : public FrameTest
{
protected:
    // The fixture is set up before the check so that its teardown, which runs for a skipped test
    // too, finds what it expects. Skipping in SetUp keeps the test body from running at all.
    void SetUp() override
    {
        FrameTest::SetUp();
        if (!shotsWanted())
            GTEST_SKIP() << "VARNOD_SHOTS not set";
    }
    void useLook(const Look &l)
    {
        // Saved first, because the theme applied below is read back from the settings. Font and
        // account role are the same each time, so the pictures of one screen differ only by look.
        Repo::instance().saveSettings({{"theme", l.theme}, {"look", l.look}, {"font", "tajawal"},
                                       {"account_role", "branch"}});
        VarnodApp::applyTheme(VarnodApp::themeFromSettings());
    }
    // A backdrop with the shell over the list above, as the root wraps it.
    ui::Shell *frame(int w, int h)
    {
        // Replacing m_window destroys the previous window with everything in it, so pointers from
        // an earlier frame() call are dead after this.
        m_window = std::make_unique<ui::AppBackdrop>();
        // m_window is typed for any widget; the cast is valid because the line above has just
        // stored an AppBackdrop.
        auto *backdrop = static_cast<ui::AppBackdrop *>(m_window.get());
        auto *shell = new ui::Shell(&shotList(), 9);
        backdrop->setChild(shell);
        backdrop->resize(w, h);
        backdrop->show();
        QCoreApplication::processEvents();
        // The shell lives in the backdrop's widget tree. The pointer is good until m_window is
        // reset or replaced.
        return shell;
    }
    // Puts the screen before the look, so "snack" in the dark look becomes "snack-dark" and the
    // variants of a screen sort next to each other.
    static QString name(const Look &l, const char *what)
    {
        return QStringLiteral("%1-%2").arg(QString::fromLatin1(what), QString::fromLatin1(l.name));
    }
};

TEST_F(Shots, Intro)
{
    for (const Look &l : looks) {
        useLook(l);
        // Made inside the loop and after the settings are saved, so each look starts a new
        // application window, which goes away at the end of the round.
        VarnodApp app;
        app.resize(1360, 860);
        app.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(app.intro());
        for (const qreal t : {0.0, 0.25, 0.55, 0.9}) {
            // Sets the intro's progress by hand instead of waiting for it. The file name carries
            // the progress in hundredths: 0.55 in the light look gives "intro-light-55".
            app.intro()->setT(t);
            shot(&app, name(l, "intro") + QStringLiteral("-%1").arg(int(t * 100)));
        }
    }
}

TEST_F(Shots, Shell)
{
    // Animations are cut short, so the pictures show finished states.
    reduceMotion(true);
    for (const Look &l : looks) {
        useLook(l);
        set(QStringLiteral("sidebar_open"), QStringLiteral("0"));
        ui::Shell *s = frame(1360, 860);
        shot(m_window.get(), name(l, "shell-wide-closed"));
        set(QStringLiteral("sidebar_open"), QStringLiteral("1"));
        // The setting was changed while the shell is on screen; this lets the side bar react
        // before the picture of the open state.
        QCoreApplication::processEvents();
        s->select(1);
        shot(m_window.get(), name(l, "shell-wide-open"));
        // The page goes on tab 1, selected above, and stays until the tab is left or the window
        // goes. The shell is passed as a parameter because the coroutine outlives the lambda that
        // started it.
        [](QWidget *w) -> QCoro::Task<> {
            auto *page = new ui::EmptyState(QStringLiteral("fact_check_outlined"), QStringLiteral("لا توجد كشوفات بعد"));
            page->setWindowTitle(QStringLiteral("كشف الجباية الشهري"));
            co_await ui::ShellScope::push(w, page);
        }(s);
        shot(m_window.get(), name(l, "shell-pushed"));
        // Returns to the home page first, so that the narrow picture shows the cards and not the
        // pushed page.
        s->select(0);
        // At 420 the same shell is below the wide border and switches to the phone bar, so no
        // second window is needed.
        m_window->resize(420, 860);
        QCoreApplication::processEvents();
        shot(m_window.get(), name(l, "shell-narrow"));
        ui::showSnack(s, QStringLiteral("حُفظت الجباية اليومية"));
        shot(m_window.get(), name(l, "snack"));
        // Shown directly after the first message without waiting for it to go; the last argument
        // asks for the error variant.
        ui::showSnack(s, QStringLiteral("تعذّر الحفظ: اليوم مرحّل"), true);
        shot(m_window.get(), name(l, "snack-error"));
        // Destroys this window while its look is still in force, before the next round changes the
        // theme.
        m_window.reset();
    }
}

// The only test here that leaves the animations running throughout, since moments in the middle of
// a movement are what it wants. The waits are tuned to the animation times: changing either one
// moves the captured moment.
TEST_F(Shots, EntranceMidway)
{
    useLook(looks[0]);
    frame(900, 700);
    QTest::qWait(330);
    QCoreApplication::processEvents();
    // No extra wait: the cards are still coming in.
    m_window->grab().save(QDir(qEnvironmentVariable("VARNOD_SHOTS")).filePath(QStringLiteral("entrance-midway.png")));
    // Lets the cards come to rest, so that the next picture shows the push alone.
    QTest::qWait(700);
    [](QWidget *w) -> QCoro::Task<> {
        auto *page = new ui::EmptyState(QStringLiteral("fact_check_outlined"), QStringLiteral("لا توجد كشوفات بعد"));
        page->setWindowTitle(QStringLiteral("كشف الجباية الشهري"));
        co_await ui::ShellScope::push(w, page);
    }(m_window->findChild<ui::Shell *>());
    // Catches the new page on its way in, 170 ms after the push. The further 300 ms below bring it
    // to 470 ms, when the movement should be over.
    QTest::qWait(170);
    m_window->grab().save(QDir(qEnvironmentVariable("VARNOD_SHOTS")).filePath(QStringLiteral("push-midway.png")));
    QTest::qWait(300);
    m_window->grab().save(QDir(qEnvironmentVariable("VARNOD_SHOTS")).filePath(QStringLiteral("push-done.png")));
    m_window.reset();
}

TEST_F(Shots, Forms)
{
    reduceMotion(true);
    for (const Look &l : looks) {
        useLook(l);
        // The form takes two shapes: a dialog in the wide window and a sheet in the narrow one.
        // Both are filled with the same values.
        for (const int width : {1100, 420}) {
            frame(width, 800);
            // The coroutine holds this variable's address, so the window has to be gone before the
            // loop body ends and the variable with it.
            bool done = false;
            [](QWidget *w, bool *flag) -> QCoro::Task<> {
                co_await ui::formDialog(
                    w,
                    [](QWidget *parent, std::function<void()>) -> QWidget * {
                        // Built with the dialog's parent, so the fields are destroyed together
                        // with the dialog.
                        auto *box = new QWidget(parent);
                        auto *col = new QVBoxLayout(box);
                        col->setContentsMargins(0, 0, 0, 0);
                        col->setSpacing(14);
                        auto *name = new QLineEdit(box);
                        name->setPlaceholderText(QStringLiteral("اسم القارئ"));
                        name->setText(QStringLiteral("حسين علي"));
                        col->addWidget(name);
                        auto *amount = new ui::AmountField(QStringLiteral("المبلغ المستلم"), false, {}, box);
                        // Set as bare digits, leaving any grouping to the field itself.
                        amount->setText(QStringLiteral("1250000"));
                        col->addWidget(amount);
                        col->addWidget(new ui::DateField(QStringLiteral("اليوم"), QStringLiteral("2026-03-05"),
                                                         [](const QString &) {}, box));
                        return box;
                    },
                    ui::action([] { throw RepoError(QStringLiteral("رقم الختم مستعمل لقارئ آخر")); }),
                    QStringLiteral("إضافة قارئ"));
                *flag = true;
            }(m_window.get(), &done);
            QCoreApplication::processEvents();
            auto *save = m_window->findChild<QPushButton *>(QStringLiteral("SaveButton"));
            ASSERT_TRUE(save);
            // The save action throws a RepoError each time, so this click leads the form through a
            // refused save and the picture is taken after it.
            QTest::mouseClick(save, Qt::LeftButton);
            QCoreApplication::processEvents();
            shot(m_window.get(), name(l, width > 600 ? "form-dialog" : "form-sheet"));
            m_window.reset();
            // Runs whatever closing the window has queued while "done" still exists.
            QCoreApplication::processEvents();
        }
        frame(1100, 800);
        // Nobody answers the question: the coroutine stays suspended while the picture is taken,
        // and the reset below removes the dialog along with its window.
        [](QWidget *w) -> QCoro::Task<> {
            co_await ui::confirmDialog(w, QStringLiteral("خروج"),
                                       QStringLiteral("سيتم حذف البيانات المحلية بعد المزامنة.\nهل تريد المتابعة؟"),
                                       QStringLiteral("تسجيل الخروج"), true);
        }(m_window.get());
        QCoreApplication::processEvents();
        shot(m_window.get(), name(l, "confirm"));
        m_window.reset();
        frame(1100, 800);
        // A fixed day instead of today keeps the picture the same from run to run.
        [](QWidget *w) -> QCoro::Task<> { co_await ui::pickDay(w, QDate(2026, 3, 5)); }(m_window.get());
        QCoreApplication::processEvents();
        shot(m_window.get(), name(l, "pick-day"));
        m_window.reset();
    }
}

TEST_F(Shots, Figures)
{
    reduceMotion(true);
    for (const Look &l : looks) {
        useLook(l);
        for (const int width : {900, 420}) {
            // Builds its own backdrop instead of calling frame(), because these widgets are shown
            // on a plain page without a shell around them.
            m_window = std::make_unique<ui::AppBackdrop>();
            auto *backdrop = static_cast<ui::AppBackdrop *>(m_window.get());
            auto *page = new QWidget;
            auto *col = new QVBoxLayout(page);
            col->setContentsMargins(20, 20, 20, 20);
            col->setSpacing(12);
            // The sample is consistent: 3250000 + 1480000 + 640000 = 5370000, the total in the
            // last entry. Keep it so when changing a figure, or the picture will look wrong to
            // whoever checks it.
            col->addWidget(new ui::TotalsStrip({{QStringLiteral("القرّاء"), 7},
                                                {QStringLiteral("المنزلي"), 3250000},
                                                {QStringLiteral("التجاري"), 1480000},
                                                {QStringLiteral("الحكومي"), 640000},
                                                {QStringLiteral("مجموع اليوم"), 5370000}},
                                               {0}));
            // One of the five amounts is 0 on purpose of coverage, so the picture also shows how
            // an empty figure is drawn.
            col->addWidget(new ui::StatGrid({{QStringLiteral("المقاييس الجديدة"), 450000, QStringLiteral("electric_meter")},
                                             {QStringLiteral("أجور الفحص"), 75000, QStringLiteral("fact_check")},
                                             {QStringLiteral("أجور العمل"), 0, QStringLiteral("construction")},
                                             {QStringLiteral("تغيير الاسم"), 20000, QStringLiteral("badge")},
                                             {QStringLiteral("غلق الحساب"), 15000, QStringLiteral("lock")}}));
            auto *row = new QHBoxLayout;
            row->addWidget(new ui::StatusChip(models::SheetStatus::open));
            row->addWidget(new ui::StatusChip(models::SheetStatus::ready));
            row->addWidget(new ui::StatusChip(models::SheetStatus::transferred));
            row->addWidget(new ui::TransferredTag(QStringLiteral("2026-03-05"), true));
            // Takes up the rest of the row, so the chips keep their natural width at both window
            // sizes.
            row->addStretch(1);
            col->addLayout(row);
            col->addWidget(new ui::LockedBanner(QStringLiteral("اليوم جاهز للترحيل ولا يمكن تعديله")));
            col->addWidget(new ui::SummaryHeading(QStringLiteral("ملخص الترحيل")));
            // The rows are texts already grouped by thousands, while the total is a number that
            // the box formats: 4,120,000 + 560,000 = 4680000.
            col->addWidget(new ui::SummaryBox(QStringLiteral("الترحيل النقدي"), QStringLiteral("outbox"),
                                              {{QStringLiteral("الجباية"), QStringLiteral("4,120,000")},
                                               {QStringLiteral("الكلف"), QStringLiteral("560,000")}},
                                              {QStringLiteral("المجموع"), 4680000}, true));
            col->addWidget(new ui::Figure(QStringLiteral("آخر مزامنة"), QStringLiteral("2026/03/05 09:14")));
            // Absorbs the spare height of the 900 pixel window; without it the layout would spread
            // it among the widgets above.
            col->addStretch(1);
            backdrop->setChild(page);
            backdrop->resize(width, 900);
            backdrop->show();
            QCoreApplication::processEvents();
            shot(m_window.get(), name(l, width > 600 ? "figures-wide" : "figures-narrow"));
            m_window.reset();
        }
    }
}

} // namespace
