/*
 * Checks the bar at the top of a page and its dealings with the page stack: which pages show a
 * back button, how a page can refuse to be popped, who supplies a missing bar, and how actions,
 * title and tabs behave. Pages are pushed through a coroutine that is started and left waiting,
 * after which events are processed so that visibility and geometry are real before they are
 * checked. Motion is reduced throughout, so the depth is compared right after a click. The last
 * test checks nothing and only saves pictures.
 */
#include "frame_fixture.h"

#include "ui/frame/app_bar.h"
#include "ui/frame/motion.h"
#include "ui/frame/page_stack.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A page with a bar of its own that refuses to close while `refuse` is set.
class OwnBarPage : public QWidget
{
public:
    explicit OwnBarPage(const QString &title)
        : bar(new ui::PageAppBar(title, this))
    {
        // Set in the constructor, so the mark is already there when the stack receives the page.
        setProperty("ownAppBar", true);
        auto *col = new QVBoxLayout(this);
        col->addWidget(bar);
        col->addStretch(1);
    }
    ui::PageAppBar *bar;
    bool refuse = false;

protected:
    // An event left unaccepted makes the close fail, which is how the page holds its place when
    // the back button is clicked.
    void closeEvent(QCloseEvent *event) override { event->setAccepted(!refuse); }
};

class AppBarTest : public StillFrameTest
{
protected:
    // The pointers are passed as parameters, not captured: a coroutine copies its parameters into
    // its frame, while captures live in the temporary lambda and would dangle once the push
    // suspends.
    static void pushOn(ui::PageStack *stack, QWidget *page)
    {
        // Not awaited: the task ends when the page is popped.
        [](ui::PageStack *s, QWidget *p) -> QCoro::Task<> { co_await s->push(p); }(stack, page);
        QCoreApplication::processEvents();
    }
};

TEST_F(AppBarTest, BackButtonOnlyOnPushedPagesAndItAsksTheStack)
{
    QWidget *win = window(900, 600);
    auto *col = new QVBoxLayout(win);
    auto *first = new OwnBarPage(QStringLiteral("الأولى"));
    auto *stack = new ui::PageStack(first, win);
    col->addWidget(stack);
    // A widget added to the layout of a visible window is shown from the event loop. Without this
    // the next check would pass for any bar, as nothing inside the stack would be visible yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(first->bar->backButton()->isVisible()) << "the first page has no back";

    auto *pushed = new OwnBarPage(QStringLiteral("الثانية"));
    pushOn(stack, pushed);
    ASSERT_EQ(stack->depth(), 2);
    EXPECT_TRUE(pushed->bar->backButton()->isVisible());
    EXPECT_EQ(pushed->findChildren<ui::PageAppBar *>().size(), 1) << "the stack adds no second bar";

    // A refusing page stays; once it accepts, the back button pops it.
    pushed->refuse = true;
    QTest::mouseClick(pushed->bar->backButton(), Qt::LeftButton);
    EXPECT_EQ(stack->depth(), 2);
    EXPECT_EQ(stack->top(), pushed);
    pushed->refuse = false;
    // The accepted try goes by keyboard, so that both ways of pressing the button are covered: the
    // mouse for the refusal, Space for the pop.
    pushed->bar->backButton()->setFocus();
    QTest::keyClick(pushed->bar->backButton(), Qt::Key_Space);
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_EQ(stack->top(), first);
}

TEST_F(AppBarTest, StackGivesABarToPagesWithoutOne)
{
    QWidget *win = window(900, 600);
    auto *col = new QVBoxLayout(win);
    auto *stack = new ui::PageStack(new QLabel(QStringLiteral("home")), win);
    col->addWidget(stack);
    auto *plain = new QLabel(QStringLiteral("body"));
    plain->setWindowTitle(QStringLiteral("تفاصيل"));
    pushOn(stack, plain);
    // The supplied bar is not inside the page, which is a bare label, so it is searched for from
    // the page's parent.
    auto *bar = stack->top()->parentWidget()->findChild<ui::PageAppBar *>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->title(), QStringLiteral("تفاصيل"));
    // No events are processed before the next check, so the bar has to follow the page's title at
    // once.
    plain->setWindowTitle(QStringLiteral("تفاصيل أخرى"));
    EXPECT_EQ(bar->title(), QStringLiteral("تفاصيل أخرى"));
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(AppBarTest, ActionsTitleAndTabs)
{
    QWidget *win = window(900, 400);
    auto *col = new QVBoxLayout(win);
    auto *bar = new ui::PageAppBar(QStringLiteral("الكشوفات"), win);
    col->addWidget(bar);
    col->addStretch(1);
    EXPECT_EQ(bar->tabBar(), nullptr);
    int taps = 0;
    QPushButton *sync = bar->addAction(QStringLiteral("sync"), QStringLiteral("مزامنة الآن"), [&taps] { ++taps; });
    bar->addActionWidget(new QLabel(QStringLiteral("chip")));
    QCoreApplication::processEvents();
    EXPECT_EQ(sync->toolTip(), QStringLiteral("مزامنة الآن"));
    EXPECT_EQ(sync->focusPolicy(), Qt::StrongFocus);
    QTest::mouseClick(sync, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // Actions stand at the end side: left of the title in right to left.
    EXPECT_LT(sync->mapTo(win, QPoint()).x(), bar->titleLabel()->mapTo(win, QPoint()).x());
    bar->clearActions();
    // A button given to deleteLater stays a child of the bar until this event is delivered, and
    // findChildren below would still count it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(bar->actions().isEmpty());
    EXPECT_TRUE(bar->findChildren<QPushButton *>(QStringLiteral("AppBarAction")).isEmpty());

    bar->setTitleColor(PaletteOf::overrun(), true);
    EXPECT_EQ(bar->titleLabel()->font().weight(), QFont::ExtraBold);
    // The name is compared in its #AARRGGBB form, so the style sheet must spell the colour with
    // its alpha.
    EXPECT_TRUE(bar->titleLabel()->styleSheet().contains(PaletteOf::overrun().name(QColor::HexArgb)));

    auto *day = new QLabel(QStringLiteral("الأحد"));
    // The label is created without a parent; the bar must adopt it, which also makes the bar its
    // owner, and hide its own title in exchange.
    bar->setTitleWidget(day);
    EXPECT_EQ(day->parentWidget(), bar);
    EXPECT_FALSE(bar->titleLabel()->isVisible());

    QTabBar *tabs = bar->setTabs({QStringLiteral("الكشوفات غير المرحّلة"), QStringLiteral("الكشوفات المرحّلة")});
    ASSERT_EQ(bar->tabBar(), tabs);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 0);
    QCoreApplication::processEvents();
    // A narrow window closes a row up before it scrolls: the scroll arrows
    // stand over the row's ends, over a label. Only a row that cannot fit
    // scrolls.
    const QStringList two = {QStringLiteral("الكشوفات غير المرحّلة"), QStringLiteral("الكشوفات المرحّلة")};
    const QStringList audit = {QStringLiteral("بانتظار التدقيق"), QStringLiteral("بانتظار الإرسال للصندوق"),
                               QStringLiteral("أُرسلت للصندوق")};
    const QStringList many = {QStringLiteral("الكشوفات اليومية غير المرحّلة"),
                              QStringLiteral("الكشوفات المرحّلة للصندوق"), QStringLiteral("الكلف الجاهزة للترحيل"),
                              QStringLiteral("التحويلات الحاسبة"), QStringLiteral("الغلق النصف شهري")};
    // The width alone does not decide: at 599 two labels fit and five scroll, and at 420 even
    // three still fit.
    struct Case
    {
        const QStringList *labels;
        int width;
        bool scrolls;
    };
    for (const Case &c : {Case{&two, 900, false}, Case{&two, 599, false}, Case{&two, 420, false},
                          Case{&audit, 420, false}, Case{&many, 599, true}, Case{&many, 420, true}}) {
        // The pointer is taken anew in each round, since the row from the round before need not
        // survive setTabs.
        tabs = bar->setTabs(*c.labels);
        win->resize(c.width, 400);
        QCoreApplication::processEvents();
        const std::string what = std::to_string(c.labels->size()) + " tabs at " + std::to_string(c.width);
        EXPECT_EQ(tabs->usesScrollButtons(), c.scrolls) << what;
        // Expanding is the opposite of scrolling here: a row that fits stretches its tabs over the
        // full width, one that scrolls leaves them at their own size.
        EXPECT_EQ(tabs->expanding(), !c.scrolls) << what;
        if (!c.scrolls) {
            // Every label whole on the row, no arrow over it.
            for (int i = 0; i < tabs->count(); ++i)
                EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << what << ", tab " << i;
            // QTabBar keeps its arrow buttons as children even when they are not needed, so their
            // visibility is checked and not their absence.
            for (QToolButton *arrow : tabs->findChildren<QToolButton *>())
                EXPECT_FALSE(arrow->isVisible()) << what;
        }
    }
    // An empty list takes the row away, and tabBar() is null again as it was before the first
    // setTabs.
    EXPECT_EQ(bar->setTabs({}), nullptr);
    EXPECT_EQ(bar->tabBar(), nullptr);
}

TEST_F(AppBarTest, Shots)
{
    if (!shotsWanted())
        GTEST_SKIP() << "VARNOD_SHOTS not set";
    // Two looks at two widths give four pictures, for example app_bar_420_dark. The look is
    // applied before the widgets are built, so they are created under it.
    for (bool dark : {false, true}) {
        for (int width : {1360, 420}) {
            applyLook(dark, false);
            // The fixture holds one window, so each call destroys the one before together with its
            // stack and pages.
            QWidget *win = window(width, 260);
            auto *col = new QVBoxLayout(win);
            col->setContentsMargins(0, 0, 0, 0);
            auto *first = new OwnBarPage(QStringLiteral("الجباية اليومية"));
            auto *stack = new ui::PageStack(first, win);
            col->addWidget(stack);
            auto *page = new OwnBarPage(QStringLiteral("المنزلي"));
            page->bar->addAction(QStringLiteral("sync"), QStringLiteral("مزامنة الآن"), [] {});
            page->bar->addAction(QStringLiteral("print_outlined"), QStringLiteral("طباعة"), [] {});
            page->bar->setTabs({QStringLiteral("الكشوفات غير المرحّلة"), QStringLiteral("الكشوفات المرحّلة"),
                                QStringLiteral("ملخص الكشوفات")});
            pushOn(stack, page);
            page->bar->backButton()->setFocus();
            shot(win, QStringLiteral("app_bar_%1_%2").arg(width).arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
    // The theme belongs to the application and not to the window, so the light look is put back
    // after the dark rounds.
    applyLook(false, false);
}

} // namespace
