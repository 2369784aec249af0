/*
 * Drives the frame's dialogs, form helpers, day picker, amount fields and digit conversion through
 * real mouse and key events on a test window. The usual path is one pattern: a coroutine lambda
 * opens a dialog and suspends, the test finds the overlay among the window's children, acts on its
 * buttons or fields, then waits until the coroutine has written its result into a local variable.
 * Finished overlays and old snack bars stay children of the window until the event loop deletes
 * them, so several tests flush deferred deletions or drop the window before going on.
 */
#include "frame_fixture.h"
#include "amount_cases.h"

#include "core/format.h"
#include "data/store/repo_error.h"
#include "screen_support.h"
#include "ui/frame/amounts.h"
#include "ui/frame/credentials.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/overlay_dialog.h"

#include <QCoro/QCoroSignal>
#include <QKeyEvent>
#include <QApplication>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QRegion>
#include <QPaintEvent>

#include <optional>

namespace {

using ui::OverlayDialog;

// A switch a test flips to let a waiting action go on.
class Gate : public QObject
{
    Q_OBJECT

public:
    // Stores the outcome before emitting, because the coroutine waiting on the signal can resume
    // inside the emit and reads ok() at once. With the two lines swapped it could act on the value
    // of an earlier call.
    void open(bool ok)
    {
        m_ok = ok;
        Q_EMIT opened();
    }
    bool ok() const { return m_ok; }

Q_SIGNALS:
    // A coroutine waits for this with co_await qCoro(&gate, &Gate::opened). Only an emission that
    // comes after the wait has begun resumes it, so the save must be started before open() is
    // called.
    void opened();

private:
    bool m_ok = true;
};

// Helpers look the overlay and its buttons up afresh on each call and cache no pointer, so they
// stay right when a loop closes one dialog and opens the next in the same window.
class DialogTest : public FrameTest
{
public:
    // Finds the first overlay that has not finished. One that has finished can still be a child of
    // the window while its deletion is pending, so a plain findChild could return a closed dialog.
    // With stacked overlays this does not ask which one is on top.
    OverlayDialog *overlay() const
    {
        const auto all = m_window->findChildren<OverlayDialog *>();
        for (OverlayDialog *d : all)
            if (!d->isFinished())
                return d;
        return nullptr;
    }
    // Gives null when no dialog is open or when the open one has no button of that object name.
    // Callers that click the result therefore first make sure that the overlay is there.
    QPushButton *button(const char *name) const
    {
        return overlay() ? overlay()->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
    }
    QString snackText() const { return testing_support::lastSnackText(m_window.get()); }
    // Counts bars still waiting for deletion too, so deferred deletions must be flushed before the
    // count says how many remain.
    int snackCount() const { return int(m_window->findChildren<QWidget *>(QStringLiteral("SnackBar")).size()); }

    // Starts a form; its result lands in `result`.
    void startForm(std::optional<bool> *result, ui::Action save)
    {
        // Everything the coroutine needs comes in as a parameter, not as a capture: parameters are
        // moved into the coroutine frame, while captures would die with this temporary lambda at
        // the end of the statement, long before the form closes. The pointer behind `result` must
        // outlive the form.
        [](QWidget *w, std::optional<bool> *r, ui::Action s) -> QCoro::Task<> {
            const bool v = co_await ui::formDialog(
                w,
                [](QWidget *parent, std::function<void()>) -> QWidget * {
                    auto *e = new QLineEdit(parent);
                    // Tests find the field by this name, to type in it or to give it the focus.
                    e->setObjectName(QStringLiteral("Name"));
                    return e;
                },
                s, QStringLiteral("إضافة قارئ"));
            *r = v;
        }(m_window.get(), result, std::move(save));
    }
};

TEST_F(DialogTest, FormIsADialogFrom600AndASheetBelow)
{
    // 599 and 600 pin both sides of the breakpoint; 1200 shows that a wide window gets no third
    // kind.
    struct Case
    {
        int width;
        OverlayDialog::Kind kind;
    } cases[] = {{600, OverlayDialog::Kind::Dialog}, {599, OverlayDialog::Kind::Sheet}, {1200, OverlayDialog::Kind::Dialog}};
    for (const Case &c : cases) {
        window(c.width, 700);
        std::optional<bool> result;
        // The coroutine runs straight through to its first suspension, so the overlay exists as
        // soon as this call returns and the next line can look for it without waiting.
        startForm(&result, ui::action([] {}));
        ASSERT_TRUE(overlay());
        EXPECT_EQ(overlay()->kind(), c.kind) << c.width;
        if (c.kind == OverlayDialog::Kind::Dialog) {
            auto *scroll = overlay()->findChild<QWidget *>(QStringLiteral("FormScroll"));
            ASSERT_TRUE(scroll);
            EXPECT_NEAR(scroll->width(), 460, 2);
        } else {
            // A sheet spans the window from edge to edge, unlike the dialog, whose form keeps
            // about 460 pixels at 600 and at 1200 alike.
            EXPECT_EQ(overlay()->panel()->width(), c.width);
            EXPECT_EQ(button("SaveButton")->height(), 54);
        }
        QTest::mouseClick(button("CancelButton"), Qt::LeftButton);
        // The click finishes the overlay, but the awaiting coroutine may be resumed by a later
        // turn of the event loop, so the result is waited for and not read directly.
        ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 1000));
        EXPECT_FALSE(*result);
        // Dropping the window takes its overlay along, so the next width starts with a window that
        // has no children left from this one.
        m_window.reset();
    }
}

// However long the form, its refusal stands in view above the buttons, and
// a screen reader reads it by its name.
TEST_F(DialogTest, RefusalOfALongFormStandsAboveTheButtons)
{
    // One width on each side of 600, so the refusal is checked in the dialog as well as in the
    // sheet.
    for (const int width : {900, 420}) {
        QWidget *win = window(width, 700);
        std::optional<bool> result;
        [](QWidget *w, std::optional<bool> *r) -> QCoro::Task<> {
            *r = co_await ui::formDialog(
                w,
                [](QWidget *parent, std::function<void()>) -> QWidget * {
                    auto *tall = new QWidget(parent);
                    // More than twice the window's height of 700, so the content has to scroll and
                    // a message placed at its end would be out of sight.
                    tall->setMinimumHeight(1600);
                    return tall;
                },
                ui::action([] { throw RepoError(QStringLiteral("الحساب ليس من سجلات الفرع")); }),
                QStringLiteral("إضافة كلفة"));
        }(win, &result);
        ASSERT_TRUE(overlay());
        button("SaveButton")->click();
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { auto *e = overlay()->findChild<QLabel *>(QStringLiteral("FormError")); return e && e->isVisible(); },
            1000));
        // Showing the label changes the layout. The pending events are handled first, so that the
        // positions measured below are the settled ones.
        QCoreApplication::processEvents();
        auto *error = overlay()->findChild<QLabel *>(QStringLiteral("FormError"));
        EXPECT_EQ(error->text(), QStringLiteral("الحساب ليس من سجلات الفرع"));
        // Mapped into window coordinates, so it can be compared with the window's rectangle and
        // with the save button, which sits under another parent.
        const QRect at(error->mapTo(win, QPoint(0, 0)), error->size());
        EXPECT_TRUE(win->rect().contains(at)) << width;
        // Being outside the scroll area is what keeps the message in view at any scroll position.
        EXPECT_FALSE(overlay()->findChild<QWidget *>(QStringLiteral("FormScroll"))->isAncestorOf(error)) << width;
        EXPECT_LE(at.bottom(), button("SaveButton")->mapTo(win, QPoint(0, 0)).y()) << width;
        EXPECT_GE(error->heightForWidth(error->width()), 1);
        // heightForWidth gives the height the wrapped text needs at the present width. A label
        // lower than that would show only part of its lines.
        EXPECT_LE(error->heightForWidth(error->width()), error->height()) << "the text is cut";
        EXPECT_EQ(error->accessibleName(), error->text());
        button("CancelButton")->click();
        ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 1000));
        m_window.reset();
    }
}

// A dialog stands in the middle of the window at its own width (a fixed
// width counts), and a window narrower than it narrows it to the window less
// its margins.
TEST_F(DialogTest, DialogsStandCentredAndInsideTheWindow)
{
    // Worked for the second case: a window of 420 less 24 on each side leaves 372, so the panel
    // fixed at 420 is narrowed to 372. With 1360 there is room, and it keeps 420. An expected
    // width of -1 skips that check, leaving only the margins and the centring.
    struct Case
    {
        int window;
        int fixed; // 0: the panel's hint decides
        int expected;
    } cases[] = {{1360, 420, 420}, {420, 420, 372}, {900, 0, -1}, {360, 0, -1}};
    for (const Case &c : cases) {
        QWidget *win = window(c.window, 860);
        auto *dlg = new OverlayDialog(win, OverlayDialog::Kind::Dialog, QStringLiteral("نصف الشهر الأول"));
        // Set before present(), so the fixed width is already known when the overlay lays its
        // panel out.
        if (c.fixed)
            dlg->panel()->setFixedWidth(c.fixed);
        auto *text = new QLabel(QStringLiteral("من يوم إلى يوم، ثم المعاينة والحفظ في الحافظة"), dlg->panel());
        text->setWordWrap(true);
        dlg->body()->addWidget(text);
        dlg->present();
        QCoreApplication::processEvents();
        const QRect p = dlg->panel()->geometry();
        if (c.expected > 0) {
            EXPECT_EQ(p.width(), c.expected) << c.window;
        }
        EXPECT_GE(p.left(), 24) << c.window;
        // QRect::right() is left + width - 1, hence the added 1 to get the edge itself. The same
        // correction stands in the centring checks below, which compare the gap before the panel
        // with the gap after it and allow one pixel for an odd remainder.
        EXPECT_LE(p.right() + 1, c.window - 24) << c.window;
        EXPECT_NEAR(p.left(), c.window - p.right() - 1, 1) << c.window;
        EXPECT_NEAR(p.top(), 860 - p.bottom() - 1, 1) << c.window;
        // The window widening again gives the panel its own width back.
        if (c.fixed && c.window < c.fixed + 48) {
            // Reached only where the panel had been narrowed: 420 is less than 420 + 48, while
            // 1360 is not. The overlay has to remember the fixed width it overrode, or the panel
            // would stay at 372 in the wider window.
            win->resize(1000, 860);
            QCoreApplication::processEvents();
            EXPECT_EQ(dlg->panel()->width(), c.fixed);
            EXPECT_NEAR(dlg->panel()->x(), 1000 - dlg->panel()->geometry().right() - 1, 1);
        }
        dlg->finish(false);
        m_window.reset();
    }
}

namespace {
// The regions the overlay is asked to paint.
class PaintRegions : public QObject
{
public:
    // Grows with each paint event, so a repaint delivered in several pieces counts as one region.
    QRegion painted;

protected:
    // Returning false lets the event go on to the overlay, which still paints itself; the filter
    // only listens.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};
} // namespace

// A dialog whose content shrinks (a loading state giving way to a shorter
// answer) paints its scrim again where the old panel's shadow fell: else
// the shadow stays as a grey band under the dialog.
TEST_F(DialogTest, AShrinkingDialogLeavesNoShadowBehind)
{
    QWidget *win = window(1000, 860);
    auto *dlg = new OverlayDialog(win, OverlayDialog::Kind::Dialog, QStringLiteral("حساب القارئ"));
    auto *tall = new QWidget(dlg->panel());
    tall->setFixedHeight(360);
    dlg->body()->addWidget(tall);
    dlg->present();
    QCoreApplication::processEvents();
    // Taken before the content shrinks: the shadow to be painted over lay below this bottom edge,
    // not below the new one.
    const QRect before = dlg->panel()->geometry();
    PaintRegions regions;
    // Installed only after the first showing has been painted. That full paint would otherwise be
    // in the region already and the check would pass without any repaint.
    dlg->installEventFilter(&regions);
    tall->setFixedHeight(80);
    // The panel follows its content's new height through the layout, which takes some turns of the
    // event loop, so both the shrinking and the repaint are waited for in that order.
    ASSERT_TRUE(testing_support::waitUntil([&] { return dlg->panel()->height() < before.height(); }, 2000));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !regions.painted.isEmpty(); }, 2000));
    QCoreApplication::processEvents();
    // The old shadow's band, below the old panel's bottom edge.
    const QRect band(before.left(), before.bottom() + 1, before.width(), OverlayDialog::shadowDrop + 10);
    EXPECT_TRUE(regions.painted.contains(band)) << "the old shadow stays under the dialog";
    dlg->finish(false);
}

TEST_F(DialogTest, FailingSaveKeepsTheFormOpenWithItsText)
{
    window(900, 700);
    int calls = 0;
    std::optional<bool> result;
    // Fails on the first call only, so one form shows both halves: the refusal that keeps it open
    // and the second press that saves and closes it.
    startForm(&result, ui::action([&calls] {
        if (++calls == 1)
            throw RepoError(QStringLiteral("الاسم مطلوب"));
    }));
    overlay()->findChild<QLineEdit *>(QStringLiteral("Name"))->setText(QStringLiteral("علي"));
    QTest::mouseClick(button("SaveButton"), Qt::LeftButton);
    // No wait is needed here: the action throws without suspending, so the click has already put
    // the message up by the time it returns.
    auto *error = overlay()->findChild<QLabel *>(QStringLiteral("FormError"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("الاسم مطلوب"));
    // The buttons have to be enabled again after a failed save, or the user could neither try
    // again nor leave.
    EXPECT_TRUE(button("SaveButton")->isEnabled());
    EXPECT_TRUE(button("CancelButton")->isEnabled());
    EXPECT_EQ(overlay()->findChild<QLineEdit *>(QStringLiteral("Name"))->text(), QStringLiteral("علي"));
    // A failed save is no answer. The form's result comes only when it closes, so the caller is
    // still suspended here.
    EXPECT_FALSE(result.has_value());
    QTest::mouseClick(button("SaveButton"), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 1000));
    EXPECT_TRUE(*result);
    EXPECT_EQ(calls, 2);
}

TEST_F(DialogTest, ClosedDuringASaveReportsWhatTheSaveDid)
{
    for (const bool succeeds : {true, false}) {
        window(900, 700);
        Gate gate;
        std::optional<bool> result;
        // The save suspends on the gate, which holds it in the running state for as long as the
        // test needs. Its outcome is decided later by the value given to open().
        startForm(&result, [&gate]() -> QCoro::Task<> {
            co_await qCoro(&gate, &Gate::opened);
            if (!gate.ok())
                throw RepoError(QStringLiteral("تعذّر الحفظ"));
        });
        QTest::mouseClick(button("SaveButton"), Qt::LeftButton);
        // Disabled while the save runs, so a second press cannot start the same save twice.
        EXPECT_FALSE(button("SaveButton")->isEnabled());
        // The user closes the form (Escape) while the save runs.
        QTest::keyClick(overlay(), Qt::Key_Escape);
        // The overlay has finished at once, without waiting for the save. Only the result is held
        // back.
        EXPECT_EQ(overlay(), nullptr);
        QCoreApplication::processEvents();
        EXPECT_FALSE(result.has_value()) << "the result waits for the save";
        gate.open(succeeds);
        ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 1000));
        // Escape alone would mean false. Here the save decides: a caller told false after a
        // successful save would not know that its data has changed.
        EXPECT_EQ(*result, succeeds);
        // With the form gone there is no place left in it for the error, so a failure is shown as
        // a snack bar on the window. A success shows none.
        EXPECT_EQ(snackText(), succeeds ? QString() : QStringLiteral("تعذّر الحفظ"));
        m_window.reset();
    }
}

TEST_F(DialogTest, AClosedFormLetsGoOfWhatItsBuilderHolds)
{
    // Both ways of closing are tried, as a saved form and a cancelled one could release the
    // builder along different paths.
    for (const char *closing : {"CancelButton", "SaveButton"}) {
        window(900, 700);
        auto token = std::make_shared<int>(1);
        // The weak pointer watches without owning, so it expires exactly when the last copy held
        // by a builder is gone.
        const std::weak_ptr<int> watch = token;
        std::optional<bool> result;
        [](QWidget *w, std::shared_ptr<int> held, std::optional<bool> *r) -> QCoro::Task<> {
            ui::FormBuilder build = [held](QWidget *parent, std::function<void()>) -> QWidget * {
                return new QLineEdit(parent);
            };
            // Drops the parameter's own share, leaving the lambda in `build` as the owner. Without
            // this the coroutine frame would keep the token alive and the test would blame the
            // form.
            held.reset();
            auto form = ui::formDialog(w, build, ui::action([] {}), QStringLiteral("إضافة قارئ"));
            // Clears the caller's copy once the form has started, so from here on the token lives
            // only through what the form itself holds. That is why the form is started on one line
            // and awaited on another.
            build = nullptr;
            *r = co_await std::move(form);
        }(m_window.get(), std::move(token), &result);
        ASSERT_FALSE(watch.expired()) << "the open form holds its builder";
        QTest::mouseClick(button(closing), Qt::LeftButton);
        ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 1000)) << closing;
        // The overlay is deleted through the event loop after it finishes. Sending the deferred
        // deletions now makes the destruction happen before the token is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watch.expired()) << closing;
        m_window.reset();
    }
}

TEST_F(DialogTest, ConfirmOnlyByItsButton)
{
    window(900, 700);
    struct Case
    {
        // Given the fixture as an argument, so each case looks up its button or overlay when it
        // runs, after the dialog of its own turn has opened.
        std::function<void(DialogTest *)> act;
        bool result;
    } cases[] = {
        {[](DialogTest *t) { QTest::mouseClick(t->button("ConfirmButton"), Qt::LeftButton); }, true},
        {[](DialogTest *t) { QTest::mouseClick(t->button("CancelButton"), Qt::LeftButton); }, false},
        {[](DialogTest *t) { QTest::mouseClick(t->overlay(), Qt::LeftButton, {}, QPoint(5, 5)); }, false},
        {[](DialogTest *t) { QTest::keyClick(t->overlay(), Qt::Key_Escape); }, false},
    };
    for (const Case &c : cases) {
        std::optional<bool> result;
        [](QWidget *w, std::optional<bool> *r) -> QCoro::Task<> {
            *r = co_await ui::confirmDialog(w, QStringLiteral("خروج"), QStringLiteral("هل تريد الخروج؟"),
                                            QStringLiteral("تسجيل الخروج"), true);
        }(m_window.get(), &result);
        ASSERT_TRUE(overlay());
        // The label is the first of the three strings passed to confirmDialog, not the last one.
        EXPECT_EQ(button("ConfirmButton")->text(), QStringLiteral("خروج"));
        // The last argument is what selects the dangerous look. The property is what carries it on
        // the button.
        EXPECT_EQ(button("ConfirmButton")->property("kind").toString(), QStringLiteral("danger"));
        c.act(this);
        ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 1000));
        EXPECT_EQ(*result, c.result);
    }
}

// Enter on a question just opened answers yes; a dangerous one waits for a
// deliberate press, and Enter leaves it open.
TEST_F(DialogTest, EnterAnswersAnOrdinaryQuestionOnly)
{
    window(900, 700);
    // The two questions differ only in the danger flag, so a different answer to Enter can come
    // from nothing else.
    for (const bool danger : {false, true}) {
        SCOPED_TRACE(danger);
        std::optional<bool> result;
        [](QWidget *w, bool danger, std::optional<bool> *r) -> QCoro::Task<> {
            *r = co_await ui::confirmDialog(w, QStringLiteral("حفظ"), QStringLiteral("هل تحفظ؟"), QStringLiteral("حفظ"),
                                            danger);
        }(m_window.get(), danger, &result);
        ASSERT_TRUE(overlay());
        // Sent to whichever widget has the focus after opening, since that choice is part of what
        // decides how Enter is answered.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The return value is left unused on purpose: for the dangerous question the wait is
        // expected to run out, which gives an unwanted answer time to appear.
        testing_support::waitUntil([&] { return result.has_value(); }, 300);
        if (!danger) {
            EXPECT_EQ(result, std::optional<bool>(true));
            continue;
        }
        EXPECT_FALSE(result.has_value());
        // Closes the question that Enter left open, so the coroutine ends before `result` goes out
        // of scope.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 1000));
        EXPECT_EQ(*result, false);
    }
}

TEST_F(DialogTest, SnackBarsReplaceEachOther)
{
    window(900, 700);
    ui::showSnack(m_window.get(), QStringLiteral("الأولى"));
    ui::showSnack(m_window.get(), QStringLiteral("الثانية"), true);
    // The first bar may only be marked for deletion when the second appears, so it is removed here
    // before the bars are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(snackCount(), 1);
    EXPECT_EQ(snackText(), QStringLiteral("الثانية"));
}

TEST_F(DialogTest, AttemptShowsFailuresAndNeverPassesThemOn)
{
    window(900, 700);
    // The failure's type decides the text: a RepoError is shown in its own words, while another
    // exception is replaced by a general sentence, so technical text such as "disk I/O error" does
    // not reach the user. Either way the caller gets false and no exception.
    struct Case
    {
        ui::Action act;
        bool ok;
        QString snack;
    } cases[] = {
        {ui::action([] {}), true, {}},
        {ui::action([] { throw RepoError(QStringLiteral("اليوم مرحّل")); }), false, QStringLiteral("اليوم مرحّل")},
        {ui::action([] { throw std::runtime_error("disk I/O error"); }), false,
         QString::fromUtf8(ui::unexpectedFailureText)},
    };
    for (const Case &c : cases) {
        std::optional<bool> result;
        [](QWidget *w, ui::Action a, std::optional<bool> *r) -> QCoro::Task<> {
            *r = co_await ui::attempt(w, a);
        }(m_window.get(), c.act, &result);
        ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 1000));
        EXPECT_EQ(*result, c.ok);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(snackText(), c.snack);
        // Each case has to start without a bar, because lastSnackText would otherwise read the
        // text of the case before.
        for (QWidget *s : m_window->findChildren<QWidget *>(QStringLiteral("SnackBar")))
            delete s;
    }
}

// The last day is the end of the month after today's. From 15 December 2026 that is 31 January
// 2027, across the year; from 31 January it is 28 February, or 29 in the leap year 2028. Adding
// one month to a date near a month's end must not skip a month. The first day does not depend on
// today.
TEST(PickDay, Range)
{
    struct Case
    {
        QDate today, last;
    } cases[] = {
        {QDate(2026, 12, 15), QDate(2027, 1, 31)},
        {QDate(2026, 1, 31), QDate(2026, 2, 28)},
        {QDate(2028, 1, 31), QDate(2028, 2, 29)},
        {QDate(2026, 3, 1), QDate(2026, 4, 30)},
    };
    for (const Case &c : cases) {
        const ui::DayRange r = ui::pickDayRange(c.today);
        EXPECT_EQ(r.first, QDate(2020, 1, 1));
        EXPECT_EQ(r.last, c.last) << c.today.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(DialogTest, CalendarOffersOnlyTheRange)
{
    window(900, 700);
    const ui::DayRange r{QDate(2020, 1, 1), QDate(2027, 1, 31)};
    // The calendar lives on the stack but has the window as its parent. It is destroyed at the end
    // of the test, before the window, and so takes itself off the window's list of children first.
    ui::DayCalendar cal(r, QDate(2027, 1, 10), m_window.get());
    EXPECT_TRUE(cal.selectable(QDate(2027, 1, 31)));
    EXPECT_FALSE(cal.selectable(QDate(2027, 2, 1)));
    EXPECT_FALSE(cal.selectable(QDate(2019, 12, 31)));
    // May lies after the range, so the calendar stops at January 2027, the last month that holds a
    // selectable day. shownMonth() gives the first day of that month.
    cal.showMonth(QDate(2027, 5, 1));
    EXPECT_EQ(cal.shownMonth(), QDate(2027, 1, 1));
    // A day outside the range is ignored, leaving the selection as it was; it is not moved to the
    // nearest allowed day.
    cal.select(QDate(2027, 2, 3));
    EXPECT_EQ(cal.selected(), QDate(2027, 1, 10));
    // Day cells carry Latin digits.
    auto *cell = cal.findChild<QWidget *>(QStringLiteral("day-2027-01-31"));
    // The cell's object name holds the date in ISO form, which lets the test click an exact day
    // without knowing the grid's layout.
    ASSERT_TRUE(cell);
    QTest::mouseClick(cell, Qt::LeftButton);
    EXPECT_EQ(cal.selected(), QDate(2027, 1, 31));
}

TEST_F(DialogTest, AmountFieldFormatsWhatIsTyped)
{
    window(600, 400);
    struct Case
    {
        // `shown` is the text standing in the edit, grouped by thousands where that applies. A
        // refused input has the amount 0, and so does a typed zero, so `refused` is needed to tell
        // the two apart.
        QString typed, shown;
        qint64 amount;
        bool refused;
    } cases[] = {
        {"1234567", "1,234,567", 1234567, false},
        {QStringLiteral("١٢٣٤"), "1,234", 1234, false},
        {"12a3-4", "12a3-4", 0, true}, // kept as typed: the digits alone would be another amount
        {"0", "0", 0, false},
        {"007", "7", 7, false},
        {"abc", "abc", 0, true},
        {"1500.50", "1,500.50", 0, true},
        {"123456789012345", "123,456,789,012,345", 0, true}, // shown whole, never cut to 13 digits
        {QStringLiteral("١٢٣٤٥"), "12,345", 12345, false},
        {QStringLiteral("１２３４"), "1,234", 1234, false}, // full-width
        {"0,500", "0,500", 0, true},                        // half a dinar with a decimal comma, never 500
        {QStringLiteral("٠٬٥٠٠"), QStringLiteral("0٬500"), 0, true},
        {"-5", "-5", 0, true},
    };
    for (const Case &c : cases) {
        QString last;
        auto *f = new ui::AmountField(QStringLiteral("المبلغ"), false, [&last](const QString &t) { last = t; },
                                      m_window.get());
        f->show();
        // Typed one key at a time, Arabic-Indic digits included.
        for (const QChar ch : c.typed) {
            // The character travels in the event's text and the key code stays unknown, so one
            // path serves Latin, Arabic-Indic and full-width digits alike.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(f->edit(), &press);
        }
        // Shown grouped as typed; read (text()) as the rule reads it: the
        // figure shown, or, refused, what was typed.
        EXPECT_EQ(f->edit()->text(), c.shown) << c.typed.toStdString();
        // The two texts can differ for a refused input: "1500.50" is shown as "1,500.50" but read
        // back as "1500.50". For an accepted one such as "1234567" both are "1,234,567".
        EXPECT_EQ(f->text(), c.refused ? format::latinDigits(c.typed) : c.shown) << c.typed.toStdString();
        EXPECT_EQ(f->amount(), c.amount);
        EXPECT_EQ(ui::amountRefusal(*f).isEmpty(), !c.refused) << c.typed.toStdString();
        auto *why = f->findChild<QLabel *>(QStringLiteral("AmountRefusal"));
        ASSERT_TRUE(why);
        // The reason label is there in either case and only its visibility changes.
        EXPECT_EQ(why->isVisible(), c.refused) << c.typed.toStdString();
        // Grouping rewrites the text after a key and makes it longer, as when 1234 becomes 1,234.
        // The caret has to move along, or the next digit would land in the wrong place.
        EXPECT_EQ(f->edit()->cursorPosition(), f->edit()->text().size());
        if (!c.typed.isEmpty()) {
            // The callback hands on the same string that text() returns, so a caller storing it
            // keeps what the amount rule reads.
            EXPECT_EQ(last, f->text());
        }
        delete f;
    }
}

// Every form's amount fields are AmountFields saved through formDialog:
// each input of the table, typed key by key or pasted, is taken as its
// amount or refused with its reason under the form, and a refused form
// saves nothing.
TEST_F(DialogTest, EveryAmountTypedIsTakenOrRefusedWithItsReason)
{
    // One window serves the whole table, so each round has to leave no dialog behind for the next.
    QWidget *w = window(900, 700);
    for (const testing_support::AmountCase &c : testing_support::amountCases) {
        const QString typed = QString::fromUtf8(c.typed);
        for (const bool paste : {false, true}) {
            const std::string name = std::string(c.typed) + (paste ? " pasted" : " typed");
            // Shared between the builder, which fills it when the form is built, and the save,
            // which reads it later. The QPointer inside turns null when the form deletes the
            // field, so no round can use a dead one.
            auto field = std::make_shared<QPointer<ui::AmountField>>();
            int saves = 0;
            // Starts at -1 to show that no save has written an amount yet; 0 would look like a
            // saved zero.
            qint64 saved = -1;
            ui::FormBuilder build = [field](QWidget *parent, std::function<void()>) -> QWidget * {
                auto *f = new ui::AmountField(QStringLiteral("المبلغ"), true, {}, parent);
                *field = f;
                return f;
            };
            bool done = false;
            [](QWidget *w, ui::FormBuilder build, ui::Action save, bool *done) -> QCoro::Task<> {
                // Named: GCC 12 destroys temporaries of a co_await expression twice.
                QCoro::Task<bool> form = ui::formDialog(w, build, save, QStringLiteral("مبلغ"));
                co_await std::move(form);
                *done = true;
            }(w, build, ui::action([&saves, &saved, field] { ++saves, saved = (*field)->amount(); }), &done);
            QCoreApplication::processEvents();
            ASSERT_TRUE(*field) << name;
            QLineEdit *edit = (*field)->edit();
            if (paste) {
                // The whole string arrives in one insertion, so the field has to judge it at once,
                // not digit by digit as in the other branch.
                edit->insert(typed);
                Q_EMIT edit->textEdited(edit->text());
            } else {
                for (const QChar ch : typed) {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                    QCoreApplication::sendEvent(edit, &press);
                }
            }
            EXPECT_EQ((*field)->amount(), c.amount) << name;
            EXPECT_EQ(ui::amountRefusal(**field), QString::fromUtf8(c.why)) << name;
            // This search does not skip finished overlays, so it relies on the deletions flushed
            // at the end of the previous round.
            auto *dialog = w->findChild<ui::OverlayDialog *>();
            ASSERT_TRUE(dialog) << name;
            dialog->findChild<QPushButton *>(QStringLiteral("SaveButton"))->click();
            auto *refusal = dialog->findChild<QLabel *>(QStringLiteral("FormError"));
            ASSERT_TRUE(refusal) << name;
            // Waits for whichever comes first, a finished form, a save or a refusal, and leaves it
            // to the checks below to say which was right. Waiting only for the expected one would
            // turn a wrong outcome into a bare timeout.
            ASSERT_TRUE(testing_support::waitUntil([&] { return done || saves > 0 || !refusal->text().isEmpty(); }, 2000))
                << name;
            QCoreApplication::processEvents();
            // An empty reason in the table means that the amount is accepted. A refused form must
            // not have called the save and stays open, so it is cancelled here to let the
            // coroutine end.
            if (*c.why) {
                EXPECT_EQ(saves, 0) << name;
                EXPECT_EQ(refusal->text(), QString::fromUtf8(c.why)) << name;
                dialog->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
            } else {
                EXPECT_EQ(saves, 1) << name;
                EXPECT_EQ(saved, c.amount) << name;
            }
            ASSERT_TRUE(testing_support::waitUntil([&] { return done; }, 2000)) << name;
            // Removes the closed dialog from the window, so the next round's findChild cannot
            // return it with its old text.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(DialogTest, DateFieldShowsTheDayAndKeepsItOnCancel)
{
    window(900, 700);
    // Counts calls of the field's callback. Opening the picker and cancelling it must not make
    // one, even though the calendar had a day selected throughout.
    int changes = 0;
    auto *f = new ui::DateField(QStringLiteral("اليوم"), QStringLiteral("2026-03-05"),
                                [&changes](const QString &) { ++changes; }, m_window.get());
    f->show();
    EXPECT_EQ(f->shownText(), format::dayLabel(QStringLiteral("2026-03-05")));
    EXPECT_TRUE(f->shownText().contains(QStringLiteral("2026/03/05")));
    QTest::mouseClick(f, Qt::LeftButton);
    ASSERT_TRUE(overlay());
    EXPECT_EQ(overlay()->objectName(), QStringLiteral("DayPicker"));
    auto *cal = overlay()->findChild<ui::DayCalendar *>();
    ASSERT_TRUE(cal);
    // The picker opens on the field's own day and not on today, so confirming it unchanged would
    // keep the value.
    EXPECT_EQ(cal->selected(), QDate(2026, 3, 5));
    QTest::mouseClick(button("CancelButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(f->value(), QStringLiteral("2026-03-05"));
    // Another button opens nothing; Space opens the picker as a click does.
    ASSERT_TRUE(testing_support::waitUntil([&] { return overlay() == nullptr; }, 1000));
    // Only after the first picker is gone does an absent overlay prove that the right button
    // opened nothing.
    QTest::mouseClick(f, Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(overlay());
    QTest::keyClick(f, Qt::Key_Space);
    ASSERT_TRUE(testing_support::waitUntil([&] { return overlay() != nullptr; }, 1000));
    EXPECT_EQ(overlay()->objectName(), QStringLiteral("DayPicker"));
    QTest::mouseClick(button("CancelButton"), Qt::LeftButton);
}

// A caller that keeps the day elsewhere (a range of two fields) and never
// redraws the field still sees the day it picked.
TEST_F(DialogTest, DateFieldShowsTheDayItHandsOn)
{
    window(900, 700);
    // The test only records the day and calls no setter, so any change in the field's value or
    // text below is the field's own doing.
    QStringList handed;
    auto *f = new ui::DateField(QStringLiteral("من"), QStringLiteral("2026-03-01"),
                                [&handed](const QString &d) { handed << d; }, m_window.get());
    f->show();
    qsizetype picks = 0;
    // The second day lies before the first and in another month, so the calendar also has to turn
    // back. Each round starts from the day picked in the round before.
    for (const char *key : {"2026-03-10", "2026-02-20"}) {
        ++picks;
        QTest::keyClick(f, Qt::Key_Space);
        ASSERT_TRUE(testing_support::waitUntil([&] { return overlay() != nullptr; }, 1000));
        auto *cal = overlay()->findChild<ui::DayCalendar *>();
        ASSERT_TRUE(cal);
        cal->moveTo(format::parseDay(QString::fromLatin1(key)));
        QTest::keyClick(cal, Qt::Key_Return);
        // Closing the picker and handing on the day may fall in different turns of the event loop,
        // so both are waited for before the value is read.
        ASSERT_TRUE(testing_support::waitUntil([&] { return overlay() == nullptr && handed.size() == picks; }, 1000));
        EXPECT_EQ(handed.last(), QString::fromLatin1(key));
        EXPECT_EQ(f->value(), QString::fromLatin1(key));
        EXPECT_EQ(f->shownText(), format::dayLabel(QString::fromLatin1(key)));
    }
    EXPECT_EQ(handed.size(), 2);
}

// The form of a window with two fields of its own under it; the first has
// the focus when the form opens.
class OverlayFocusTest : public DialogTest
{
protected:
    QLineEdit *pageA = nullptr;
    QLineEdit *pageB = nullptr;
    void openPage()
    {
        QWidget *win = window(900, 700);
        auto *col = new QVBoxLayout(win);
        pageA = new QLineEdit(win);
        pageB = new QLineEdit(win);
        col->addWidget(pageA);
        col->addWidget(pageB);
        // A widget has keyboard focus only in the active window, so without this the hasFocus()
        // checks could not hold.
        QApplication::setActiveWindow(win);
        pageA->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(pageA->hasFocus());
    }
    // Counts the overlay itself as inside, since it can hold the focus when none of its children
    // does. isAncestorOf alone is false for the widget itself.
    bool focusInOverlay() const
    {
        QWidget *f = QApplication::focusWidget();
        return f && overlay() && (f == overlay() || overlay()->isAncestorOf(f));
    }
};

TEST_F(OverlayFocusTest, TabStaysInTheOverlayAndFocusReturnsOnClosing)
{
    openPage();
    std::optional<bool> result;
    startForm(&result, ui::action([] {}));
    ASSERT_TRUE(overlay());
    QSet<QWidget *> visited;
    // Six presses in each direction are twice the three stops checked below, so the focus has to
    // wrap round at both ends. Without wrapping it would leave for the page's fields.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            ASSERT_TRUE(focusInOverlay()) << "key " << key << " step " << i;
            visited.insert(QApplication::focusWidget());
        }
    }
    // The name field, save and cancel are all reached.
    EXPECT_TRUE(visited.contains(overlay()->findChild<QLineEdit *>(QStringLiteral("Name"))));
    EXPECT_TRUE(visited.contains(button("SaveButton")));
    EXPECT_TRUE(visited.contains(button("CancelButton")));
    // Typing never reaches the page, and focus moved to it comes back.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    // Moves the focus to the page from code, which no key handling can catch; the overlay has to
    // notice the change itself and take the focus back.
    pageB->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(focusInOverlay());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xyz"));
    EXPECT_TRUE(pageA->text().isEmpty());
    EXPECT_TRUE(pageB->text().isEmpty());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 1000));
    // The focus returns to the first field, which had it when the form opened, although the second
    // was given it in between.
    EXPECT_TRUE(pageA->hasFocus()) << "focus back where it was";
}

TEST_F(OverlayFocusTest, EnterInAOneLineFieldSaves)
{
    // Return and the keypad's Enter are separate key codes in Qt, so both are tried. The third
    // case shows that Enter saves from the field but not from a button that has its own meaning.
    struct Case
    {
        const char *focus;
        Qt::Key key;
        bool saves;
    } cases[] = {
        {"Name", Qt::Key_Return, true},
        {"Name", Qt::Key_Enter, true},
        {"CancelButton", Qt::Key_Return, false},
    };
    for (const Case &c : cases) {
        openPage();
        int saves = 0;
        std::optional<bool> result;
        startForm(&result, ui::action([&saves] { ++saves; }));
        ASSERT_TRUE(overlay());
        QWidget *target = overlay()->findChild<QWidget *>(QString::fromLatin1(c.focus));
        target->setFocus();
        QTest::keyClick(target, c.key);
        // A short stretch of the event loop lets a late or second save happen, so the count below
        // would show it.
        QTest::qWait(20);
        EXPECT_EQ(saves, c.saves ? 1 : 0) << c.focus;
        if (c.saves) {
            ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 1000));
            EXPECT_TRUE(*result);
        } else {
            // Enter on a focused button presses that button: here "إلغاء".
            ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 1000));
            EXPECT_FALSE(*result);
        }
        m_window.reset();
    }
}

TEST_F(OverlayFocusTest, PickDayKeysFromTheProgramsToday)
{
    // The program's clock, months away from the machine's date.
    clock->set(testing_support::localMicros(2026, 3, 31, 10));
    openPage();
    // Two layers: the outer optional tells whether pickDay has answered at all, the inner one
    // whether it answered with a day.
    std::optional<std::optional<QDate>> result;
    [](QWidget *w, std::optional<std::optional<QDate>> *r) -> QCoro::Task<> {
        *r = co_await ui::pickDay(w);
    }(m_window.get(), &result);
    ASSERT_TRUE(overlay());
    auto *cal = overlay()->findChild<ui::DayCalendar *>();
    ASSERT_TRUE(cal);
    EXPECT_TRUE(cal->hasFocus());
    EXPECT_EQ(cal->selected(), QDate(2026, 3, 31));
    EXPECT_TRUE(cal->selectable(QDate(2026, 4, 30)));
    // From 31 March the range runs to 30 April, the same end that pickDayRange gives for that day.
    EXPECT_FALSE(cal->selectable(QDate(2026, 5, 1)));
    // Each step starts from the day the one before left, so the order matters. PageDown from 31
    // March lands on 30 April, and PageUp from there gives 30 March: the calendar moves from the
    // day it shows and does not remember the 31st.
    struct Step
    {
        Qt::Key key;
        QDate day;
    } steps[] = {
        {Qt::Key_Left, QDate(2026, 4, 1)},  // right to left: left is the next day
        {Qt::Key_Right, QDate(2026, 3, 31)},
        {Qt::Key_Down, QDate(2026, 4, 7)},
        {Qt::Key_Up, QDate(2026, 3, 31)},
        {Qt::Key_PageDown, QDate(2026, 4, 30)}, // no 31 April
        {Qt::Key_PageDown, QDate(2026, 4, 30)}, // the range ends there
        {Qt::Key_Down, QDate(2026, 4, 30)},
        {Qt::Key_PageUp, QDate(2026, 3, 30)},
    };
    for (const Step &s : steps) {
        QTest::keyClick(cal, s.key);
        EXPECT_EQ(cal->selected(), s.day) << s.key;
        // The shown month has to follow the selection: Left from 31 March crosses into April, and
        // Right brings March back.
        EXPECT_EQ(cal->shownMonth(), QDate(s.day.year(), s.day.month(), 1));
    }
    QTest::keyClick(cal, Qt::Key_Return);
    ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 1000));
    EXPECT_EQ(*result, std::optional<QDate>(QDate(2026, 3, 30)));
    EXPECT_TRUE(pageA->hasFocus());
}

// Over an account's dialog, the credentials just made: the dialog under
// them reloads and takes the focus back, and Escape or Return must still
// reach the top one.
TEST_F(OverlayFocusTest, TheTopMostOverlayKeepsTheKeys)
{
    // The Return round below counts on Enter pressing the focused button, so this is set up for
    // the application before any overlay opens.
    ui::pressButtonsWithEnter(qApp);
    openPage();
    auto *below = new OverlayDialog(m_window.get(), OverlayDialog::Kind::Dialog, QStringLiteral("حساب المدقق"));
    auto *belowButton = new QPushButton(QStringLiteral("رمز جديد"), below->panel());
    below->body()->addWidget(belowButton);
    bool belowFinished = false;
    // The overlay is the context object too, so the connection ends with it and cannot outlive
    // what the lambda refers to for longer than the overlay lives.
    QObject::connect(below, &OverlayDialog::finished, below, [&](bool) { belowFinished = true; });
    below->present();
    belowButton->setFocus();
    // Opens a second overlay over the first and then has the lower one grab the focus, so each key
    // below is sent only after the top one has won the focus back. The counters come in as
    // pointers, since they belong to the caller's round.
    auto open = [&](int *pressed, bool *closed) {
        auto *top = new OverlayDialog(m_window.get(), OverlayDialog::Kind::Dialog, QStringLiteral("رمز جديد"));
        auto *done = new QPushButton(QStringLiteral("تم"), top->panel());
        done->setObjectName(QStringLiteral("Done"));
        done->setProperty("kind", QStringLiteral("text"));
        top->body()->addWidget(done);
        // A press is counted apart from the closing, which lets the rounds tell a button that was
        // pressed from a dialog that was merely closed.
        QObject::connect(done, &QPushButton::clicked, top, [top, pressed] {
            ++*pressed;
            top->finish(true);
        });
        QObject::connect(top, &OverlayDialog::finished, top, [closed](bool) { *closed = true; });
        top->present();
        done->setFocus();
        QCoreApplication::processEvents();
        EXPECT_TRUE(top->isTopMost());
        EXPECT_FALSE(below->isTopMost());
        // The dialog beneath reloads and puts the focus on its first button.
        belowButton->setFocus();
        QTest::qWait(20);
        EXPECT_TRUE(done->hasFocus()) << "the focus went back to the top-most overlay";
        return top;
    };
    // Escape closes the top overlay without pressing its button, so the count stays 0; Return
    // presses "تم", which counts 1 and closes it. Both must leave the lower dialog open.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        int pressed = 0;
        bool closed = false;
        open(&pressed, &closed);
        QTest::keyClick(QApplication::focusWidget(), key);
        ASSERT_TRUE(testing_support::waitUntil([&] { return closed; }, 1000)) << key;
        EXPECT_EQ(pressed, key == Qt::Key_Return ? 1 : 0);
        EXPECT_FALSE(belowFinished) << "the dialog beneath stays open";
        QCoreApplication::processEvents();
        EXPECT_TRUE(belowButton->hasFocus()) << "the focus comes back to the dialog beneath";
    }
    // With the top overlay gone the lower one is top-most again, and the same key now closes it
    // and returns the focus to the page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(testing_support::waitUntil([&] { return belowFinished; }, 1000));
    EXPECT_TRUE(pageA->hasFocus());
}

// A form saved from a row of a list hands the focus to the next row; a form
// closed otherwise gives it back to the row; a row rebuilt while the form
// was open gives it to its new widget's row.
TEST_F(OverlayFocusTest, ASaveFromARowMovesOnToTheNextRow)
{
    QWidget *win = window(900, 700);
    auto *col = new QVBoxLayout(win);
    // Comes first in the window and belongs to no row, so a focus that merely fell back to the
    // first button would land here and be noticed.
    auto *side = new QPushButton(QStringLiteral("الجانب"), win);
    col->addWidget(side);
    auto *list = new QWidget(win);
    auto *rows = new QVBoxLayout(list);
    QList<QPushButton *> entries;
    QList<QWidget *> lines;
    for (int i = 0; i < 3; ++i) {
        auto *line = new QWidget(list);
        // Marks the line, not its button, as the row. The row is still there when the button
        // inside it is deleted and replaced.
        ui::markListRow(line);
        auto *row = new QHBoxLayout(line);
        auto *enter = new QPushButton(QStringLiteral("إدخال %1").arg(i + 1), line);
        row->addWidget(enter);
        rows->addWidget(line);
        entries << enter;
        lines << line;
    }
    col->addWidget(list);
    QApplication::setActiveWindow(win);
    QCoreApplication::processEvents();
    // Traced: a save from row 0 moves to 1; a save from row 1, whose button was replaced, moves to
    // 2; a save from row 2 has no next row and stays; Escape from row 0 stays on 0.
    struct Case
    {
        int from;
        bool save;
        bool replace; // the entry is rebuilt while the form is open
        int focusAt;
    } cases[] = {
        {0, true, false, 1},
        {1, true, true, 2},
        {2, true, false, 2}, // the last row keeps it
        {0, false, false, 0},
    };
    for (const Case &c : cases) {
        entries[c.from]->setFocus();
        QCoreApplication::processEvents();
        std::optional<bool> result;
        startForm(&result, ui::action([] {}));
        ASSERT_TRUE(overlay());
        if (c.replace) {
            // Destroys the very button that had the focus when the form opened, so the form cannot
            // return by that widget and has to go by the row that held it.
            delete entries[c.from];
            entries[c.from] = new QPushButton(QStringLiteral("تعديل"), lines[c.from]);
            lines[c.from]->layout()->addWidget(entries[c.from]);
            // A widget added to a window already on screen starts hidden and could not take the
            // focus until it is shown.
            entries[c.from]->show();
        }
        // The focus is in the form's one-line field after opening, so Return saves and Escape
        // closes without saving.
        QTest::keyClick(QApplication::focusWidget(), c.save ? Qt::Key_Return : Qt::Key_Escape);
        ASSERT_TRUE(testing_support::waitUntil([&] { return result.has_value(); }, 1000));
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), entries[c.focusAt]) << "from row " << c.from;
        EXPECT_FALSE(side->hasFocus());
    }
}

// The day picker's month arrows point away from each other: in right to
// left the previous month lies to the right and its arrow points right.
TEST_F(DialogTest, TheMonthArrowsPointOpposite)
{
    // Drawn and measured in the program's own fonts.
    SKIP_WITHOUT_FONTS();
    QWidget *win = window(600, 600);
    win->setLayoutDirection(Qt::RightToLeft);
    // The range for 9 March 2026 goes from 2020 to 30 April 2026, so February has selectable
    // months on both sides.
    auto *cal = new ui::DayCalendar(ui::pickDayRange(QDate(2026, 3, 9)), QDate(2026, 3, 9), win);
    cal->show();
    cal->showMonth(QDate(2026, 2, 1)); // both arrows enabled
    QCoreApplication::processEvents();
    auto *prev = cal->findChild<QPushButton *>(QStringLiteral("PrevMonth"));
    auto *next = cal->findChild<QPushButton *>(QStringLiteral("NextMonth"));
    ASSERT_TRUE(prev && next);
    // x grows to the right whatever the layout direction, so the larger value means that the
    // previous month's button stands to the right.
    EXPECT_GT(prev->mapTo(cal, QPoint()).x(), next->mapTo(cal, QPoint()).x());
    // A value of 1 stands for an arrow pointing right and -1 for one pointing left, measured on
    // the button's drawn image, so a mirrored icon would show here.
    EXPECT_EQ(testing_support::pointing(prev->grab().toImage()), 1) << "the previous month's arrow";
    EXPECT_EQ(testing_support::pointing(next->grab().toImage()), -1) << "the next month's arrow";
    shot(win, QStringLiteral("day_picker_arrows"));
}

TEST_F(DialogTest, LatinDigitsHookKeepsTheCursor)
{
    window(600, 400);
    // Traced for the first case: two digits inserted at position 2 of "AB12" give "AB3412", and
    // the caret stands at 4, behind them. Replacing the whole text would by itself send the caret
    // to the end, position 6.
    struct Case
    {
        QString before;
        int cursor;
        QString inserted; // typed or pasted at the cursor
        QString after;
        int cursorAfter;
    } cases[] = {
        {QStringLiteral("AB12"), 2, QStringLiteral("٣٤"), QStringLiteral("AB3412"), 4},
        {QString(), 0, QStringLiteral("٠٧٧٠١٢٣"), QStringLiteral("0770123"), 7},
        {QStringLiteral("12"), 0, QStringLiteral("۵ب"), QStringLiteral("5ب12"), 2},
    };
    for (const Case &c : cases) {
        QLineEdit edit(m_window.get());
        ui::latinDigits(&edit);
        edit.setText(c.before);
        edit.setCursorPosition(c.cursor);
        edit.insert(c.inserted);
        EXPECT_EQ(edit.text(), c.after) << c.inserted.toStdString();
        EXPECT_EQ(edit.cursorPosition(), c.cursorAfter) << c.inserted.toStdString();
    }
    // Typed key by key; digits there before the hook change too.
    QLineEdit typed(QStringLiteral("٩"), m_window.get());
    // Accepts only the digits 0 to 9. A typed Arabic-Indic digit therefore gets in only if it is
    // made Latin before this validator sees it.
    auto *digitsOnly = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), &typed);
    typed.setValidator(digitsOnly);
    ui::latinDigits(&typed);
    // Attaching the hook converts the text already in the field, without waiting for an edit.
    EXPECT_EQ(typed.text(), QStringLiteral("9"));
    typed.end(false);
    // The field holds "9": the first digit makes it "91", the letter is refused, and the last
    // digit makes it "912" with the caret at 3.
    for (const QChar ch : QStringLiteral("١x٢")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(&typed, &press);
    }
    EXPECT_EQ(typed.text(), QStringLiteral("912")) << "the field's own validator still applies";
    EXPECT_EQ(typed.cursorPosition(), 3);
}

// The reason under a refused amount stands whole inside the form, wrapped
// where the form is narrow, in both looks.
TEST_F(DialogTest, ARefusedAmountSaysWhyInViewAtEveryWidthAndLook)
{
    for (const bool dark : {false, true}) {
        // The look applies to the whole application, so it is set before the window is made, and
        // the light one is put back at the end for the tests that follow.
        testing_support::applyPlainLook(dark);
        for (const int width : {1360, 420}) {
            const std::string name = std::to_string(width) + (dark ? " dark" : " light");
            QWidget *w = window(width, 860);
            auto field = std::make_shared<QPointer<ui::AmountField>>();
            ui::FormBuilder build = [field](QWidget *parent, std::function<void()>) -> QWidget * {
                auto *f = new ui::AmountField(QStringLiteral("مبلغ الكلفة"), true, {}, parent);
                *field = f;
                return f;
            };
            [](QWidget *w, ui::FormBuilder build) -> QCoro::Task<> {
                QCoro::Task<bool> form = ui::formDialog(w, build, ui::action([] {}), QStringLiteral("كلفة"));
                co_await std::move(form);
            }(w, build);
            QCoreApplication::processEvents();
            ASSERT_TRUE(*field) << name;
            // The raised two is a number character but not a decimal digit. The field refuses the
            // input, which brings up the reason whose place is measured here.
            for (const QChar ch : QStringLiteral("5²")) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QCoreApplication::sendEvent((*field)->edit(), &press);
            }
            auto *why = (*field)->findChild<QLabel *>(QStringLiteral("AmountRefusal"));
            ASSERT_TRUE(why && why->isVisible()) << name;
            // Compared with the amount rule's own message, so the field and the rule cannot drift
            // apart in wording.
            EXPECT_EQ(why->text(), format::readAmount(QStringLiteral("5²")).error) << name;
            OverlayDialog *dialog = overlay();
            ASSERT_TRUE(dialog) << name;
            auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("FormScroll"));
            ASSERT_TRUE(scroll) << name;
            // The reason under the field, not squeezed behind it, and both
            // within the form's scroll area as it shows.
            QLineEdit *edit = (*field)->edit();
            // Both rectangles are taken in the viewport's coordinates, so they count as in view
            // only within the visible part of the scroll area. They are computed anew on each
            // call, as the layout is still moving while the reason appears.
            const auto inView = [&] {
                const QRect reason(why->mapTo(scroll->viewport(), QPoint(0, 0)), why->size());
                const QRect box(edit->mapTo(scroll->viewport(), QPoint(0, 0)), edit->size());
                return scroll->viewport()->rect().contains(reason) && scroll->viewport()->rect().contains(box) &&
                       reason.top() > box.bottom();
            };
            EXPECT_TRUE(testing_support::waitUntil(inView, 1000)) << name << ": the reason stands out of view";
            // At a width of 420 the reason may need several lines, and its label must be as high
            // as the wrapped text asks.
            EXPECT_GE(why->height(), why->heightForWidth(why->width())) << name << ": the reason is cut";
            shot(w, QStringLiteral("amount_refused_%1_%2").arg(width).arg(dark ? "dark" : "light"));
            // Closes the form directly, as neither button matters here. The events handled next
            // let the coroutine finish before the window is replaced.
            dialog->finish(false);
            QCoreApplication::processEvents();
        }
    }
    testing_support::applyPlainLook(false);
}

// No screen calls the hook for its fields: every line edit and plain text
// box of the program makes the digits of another script Latin by itself,
// before its own validator, also one set after the field was first shown.
TEST_F(DialogTest, EveryFieldMakesTypedDigitsLatinByItself)
{
    QWidget *w = window(600, 400);
    auto *col = new QVBoxLayout(w);
    auto *plain = new QLineEdit(w);
    auto *code = new QLineEdit(w);
    // Set before the field is first shown, unlike the one for `late`. The two cover both moments
    // at which a validator can arrive.
    code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), code));
    auto *late = new QLineEdit(w);
    auto *box = new QPlainTextEdit(w);
    for (QWidget *f : {static_cast<QWidget *>(plain), static_cast<QWidget *>(code), static_cast<QWidget *>(late),
                       static_cast<QWidget *>(box)})
        col->addWidget(f);
    w->show();
    QCoreApplication::processEvents();
    // Set after the first show: the field wraps it when it takes the focus.
    late->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), late));
    // The focus comes first because that is when a field takes in a validator set after its first
    // showing. Keys sent without it would meet the bare validator, which refuses digits of other
    // scripts.
    const auto type = [](QWidget *f, const QString &text) {
        f->setFocus(Qt::OtherFocusReason);
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(f, &press);
        }
    };
    struct Case
    {
        QString typed, kept;
    } cases[] = {
        {QStringLiteral("١٢٣٤٥٦"), QStringLiteral("123456")},
        {QStringLiteral("۱۲۳"), QStringLiteral("123")},
        {QStringLiteral("１２３"), QStringLiteral("123")},
        {QStringLiteral("٠٧x٧"), QStringLiteral("077")}, // the field's own validator still refuses the letter
    };
    for (const Case &c : cases) {
        for (QLineEdit *f : {plain, code, late}) {
            f->clear();
            type(f, c.typed);
            // The field without a validator keeps letters: "٠٧x٧" becomes "07x7" there, but "077"
            // in the two fields that accept digits only.
            const QString kept = f == plain ? format::latinDigits(c.typed) : c.kept;
            EXPECT_EQ(f->text(), kept) << c.typed.toStdString();
            EXPECT_EQ(f->cursorPosition(), kept.size()) << c.typed.toStdString();
        }
    }
    plain->clear();
    // One insertion mixing letters and digits: only the digits change, and the letters before them
    // stay as they are.
    plain->insert(QStringLiteral("QX١٢٣٤٥٦"));
    EXPECT_EQ(plain->text(), QStringLiteral("QX123456")) << "a paste";
    type(box, QStringLiteral("عطلة ١٠ أيام"));
    // The text box is waited for, since its digits may be converted a little after the key event
    // and not inside it.
    EXPECT_TRUE(testing_support::waitUntil([&] { return box->toPlainText() == QStringLiteral("عطلة 10 أيام"); }, 1000))
        << box->toPlainText().toStdString();
    EXPECT_EQ(box->textCursor().position(), box->toPlainText().size()) << "the caret stays after what was typed";
    // The box still holds its earlier text with the caret at the end, so the new digit has to
    // arrive there and be converted as well.
    type(box, QStringLiteral("٣"));
    EXPECT_TRUE(testing_support::waitUntil([&] { return box->toPlainText().endsWith(u'3'); }, 1000));
}

} // namespace

// The credentials dialog opens by itself after a save: keys typed for the
// next form as it came (Enter, letters, an Enter still held) are not taken;
// "تم" then takes a deliberate press.
TEST_F(DialogTest, ADialogOpenedByItselfTakesNoKeysTypedAhead)
{
    QWidget *w = window(900, 700);
    bool done = false;
    [](QWidget *w, bool *done) -> QCoro::Task<> {
        // Lives in the coroutine frame, so the credentials stay valid for as long as the dialog is
        // shown.
        Credentials shown;
        shown.username = QStringLiteral("BR000001");
        shown.code = QStringLiteral("12345678");
        QCoro::Task<> showing = ui::admin_page::showCredentials(w, shown, QStringLiteral("حساب قارئ"));
        co_await std::move(showing);
        *done = true;
    }(w, &done);
    QCoreApplication::processEvents();
    auto *d = w->findChild<ui::OverlayDialog *>(QStringLiteral("CredentialsDialog"));
    ASSERT_TRUE(d);
    auto *close = d->findChild<QPushButton *>(QStringLiteral("close"));
    ASSERT_TRUE(close);
    // Typed keys go to whichever widget has the focus; if none has it, the close button stands in,
    // which is the one a stray key could press.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : close;
    QTest::keyClick(focus, Qt::Key_Return);
    // The space matters as much as the letters: on a focused button it is a press.
    QTest::keyClicks(focus, QStringLiteral("ab "));
    // Pressed without a release, so the key still counts as held when the waiting time is over.
    QTest::keyPress(focus, Qt::Key_Enter); // held from the form before
    QCoreApplication::processEvents();
    EXPECT_FALSE(done) << "a key typed ahead closed it";
    // Waits past the span in which the dialog ignores keys, with 150 ms to spare, so what follows
    // is judged by the rule for held keys alone.
    QTest::qWait(ui::OverlayDialog::keysAheadMs + 150);
    // The last argument marks the event as an auto-repeat, the kind a held key keeps sending. It
    // comes after the waiting time and must still not close the dialog.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier, QStringLiteral("\r"), true);
    QCoreApplication::sendEvent(close, &repeat);
    // Ends the hold, so the Return sent below is a new press of its own.
    QTest::keyRelease(close, Qt::Key_Enter);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done) << "the held Enter's repeat closed it";
    EXPECT_TRUE(close->isDefault());
    QTest::keyClick(close, Qt::Key_Return);
    EXPECT_TRUE(testing_support::waitUntil([&] { return done; }, 2000)) << "a deliberate press did nothing";
}

#include "test_dialogs.moc"
