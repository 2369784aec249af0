// The management screens' loader: spinner, content, error view with retry,
// the latest load winning, keys, updates in place and the refresh action.
#include "management_fixture.h"

#include "data/store/repo_error.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/page_stack.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/spinner.h"

#include <QCoroSignal>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace ui;

namespace {

// A load held open until the test answers it.
class Gate : public QObject
{
    Q_OBJECT

public:
    std::optional<QString> failure; // a RepoError's text
    bool plainFailure = false;      // any other exception
    QString value;
    bool answered = false;
    // The result and the flag are set before done() goes out, because a load waiting on the signal
    // may resume inside the emit and read them at once. An answer given before a load arrives has
    // no listener, so the flag is what that load goes by.
    void answer(const QString &v)
    {
        value = v;
        answered = true;
        Q_EMIT done();
    }
    void refuse(const QString &text)
    {
        failure = text;
        answered = true;
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();
};

// Loads through the gates in turn: load n waits for gates[n].
struct Source
{
    // Shared ownership lets a load that is still waiting keep its gate alive even after the Source
    // is gone.
    QList<std::shared_ptr<Gate>> gates;
    int calls = 0;
    std::function<QCoro::Task<QString>()> load()
    {
        // The Source is read only up to the wait; past it the coroutine uses nothing but its local
        // g.
        return [this]() -> QCoro::Task<QString> {
            // value() gives a null pointer once the gates run out, so a Source without gates
            // answers every load with "instant" and never suspends. The count goes up before the
            // wait, so calls means loads started, not loads finished.
            std::shared_ptr<Gate> g = gates.value(calls);
            ++calls;
            if (!g)
                co_return QStringLiteral("instant");
            // A signal is not remembered: waiting on a gate that was answered earlier would never
            // end.
            if (!g->answered)
                co_await qCoro(g.get(), &Gate::done);
            if (g->failure)
                throw RepoError(*g->failure);
            if (g->plainFailure)
                throw std::runtime_error("socket closed");
            co_return g->value;
        };
    }
    // The order of add() calls decides which load gets which gate, so a gate has to be added
    // before the load meant for it starts.
    std::shared_ptr<Gate> add()
    {
        gates << std::make_shared<Gate>();
        return gates.last();
    }
};

// The counter is optional and must outlive the view, since the builder keeps only the pointer.
// Tests read it to tell a rebuild from an update in place.
std::function<QWidget *(QWidget *, const QString &, LoadedView::Reload)> labelBuilder(int *builds = nullptr)
{
    return [builds](QWidget *parent, const QString &v, LoadedView::Reload) -> QWidget * {
        if (builds)
            ++*builds;
        auto *l = new QLabel(v, parent);
        l->setObjectName(QStringLiteral("content"));
        return l;
    };
}

// Sums up the content as one string to compare: a label gives its text, the error view gives
// "error:" and its title, and anything else, such as the waiting view, gives its object name.
QString shown(LoadedView *v)
{
    if (auto *l = qobject_cast<QLabel *>(v->content()))
        return l->text();
    if (v->content()->objectName() == QLatin1String("LoadedViewError"))
        return QStringLiteral("error:") + v->content()->findChild<QLabel *>(QStringLiteral("EmptyTitle"))->text();
    return v->content()->objectName();
}

} // namespace

class Loaded : public ScreenTest
{
protected:
    // window() runs first because m_window is handed to the view as its parent. Without a key the
    // view gets an invalid QVariant.
    LoadedView *make(Source &s, int *builds = nullptr, QVariant key = {})
    {
        window(800, 600);
        auto *v = new LoadedView(s.load(), labelBuilder(builds), key, m_window.get());
        hold(v);
        return v;
    }
    // The second round gives work queued during the first its turn, such as a load that resumes
    // and then has its content put in place.
    void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }
};

TEST_F(Loaded, SpinnerOnlyUntilTheFirstOutcome)
{
    Source s;
    auto first = s.add();
    auto second = s.add();
    LoadedView *v = make(s);
    EXPECT_EQ(v->state(), LoadedView::State::Waiting);
    EXPECT_NE(v->content()->findChild<Spinner *>(), nullptr);
    EXPECT_TRUE(v->busy());
    first->answer(QStringLiteral("one"));
    settle();
    EXPECT_EQ(shown(v), QStringLiteral("one"));
    EXPECT_FALSE(v->busy());
    v->reload();
    settle();
    // The old content stays while the new load runs; no spinner comes back.
    EXPECT_EQ(shown(v), QStringLiteral("one"));
    EXPECT_EQ(v->findChildren<Spinner *>().size(), 0);
    second->answer(QStringLiteral("two"));
    settle();
    EXPECT_EQ(shown(v), QStringLiteral("two"));
}

TEST_F(Loaded, ErrorTitles)
{
    struct Case
    {
        bool repoError;
        const char *text;
        const char *title;
    };
    // The text of a RepoError becomes the title itself. Any other exception gets the general
    // title, and its own "socket closed" is not shown.
    const Case cases[] = {{true, "لا يوجد اتصال بالخادم", "لا يوجد اتصال بالخادم"},
                          {false, "", "تعذّر الجلب من الخادم"}};
    for (const Case &c : cases) {
        Source s;
        auto g = s.add();
        LoadedView *v = make(s);
        if (c.repoError)
            g->refuse(QString::fromUtf8(c.text));
        else {
            // The flag has to be set before answer(), which may resume the load straight away.
            g->plainFailure = true;
            g->answer({});
        }
        settle();
        ASSERT_EQ(v->state(), LoadedView::State::Failed);
        EXPECT_EQ(shown(v), QStringLiteral("error:") + QString::fromUtf8(c.title));
        EXPECT_EQ(v->content()->findChild<QLabel *>(QStringLiteral("EmptySubtitle"))->text(),
                  QStringLiteral("تأكّد من الإنترنت ثم أعد المحاولة"));
        auto *retry = v->content()->findChild<QPushButton *>(QStringLiteral("retry"));
        ASSERT_NE(retry, nullptr);
        EXPECT_EQ(retry->text(), QStringLiteral("إعادة المحاولة"));
    }
}

TEST_F(Loaded, RetryKeepsTheErrorUntilItSettles)
{
    Source s;
    // Refused before the view exists, so the first load fails without waiting, while the second
    // gate stays shut to hold the retry open.
    s.add()->refuse(QStringLiteral("لا يوجد اتصال بالخادم"));
    auto second = s.add();
    LoadedView *v = make(s);
    settle();
    ASSERT_EQ(v->state(), LoadedView::State::Failed);
    v->content()->findChild<QPushButton *>(QStringLiteral("retry"))->click();
    settle();
    EXPECT_EQ(s.calls, 2);
    EXPECT_EQ(shown(v), QStringLiteral("error:لا يوجد اتصال بالخادم"));
    EXPECT_EQ(v->findChildren<Spinner *>().size(), 0);
    // A second press while it runs starts nothing more.
    v->content()->findChild<QPushButton *>(QStringLiteral("retry"))->click();
    EXPECT_EQ(s.calls, 2);
    second->answer(QStringLiteral("back"));
    settle();
    EXPECT_EQ(shown(v), QStringLiteral("back"));
}

TEST_F(Loaded, AFailedReloadReplacesTheContent)
{
    Source s;
    s.add()->answer(QStringLiteral("one"));
    auto second = s.add();
    LoadedView *v = make(s);
    settle();
    v->reload();
    second->refuse(QStringLiteral("تعذّر جلب الأفرع — تأكّد من الإنترنت"));
    settle();
    EXPECT_EQ(shown(v), QStringLiteral("error:تعذّر جلب الأفرع — تأكّد من الإنترنت"));
    // The failure also drops the earlier result "one"; the view does not keep it behind the error.
    EXPECT_EQ(v->result().has_value(), false);
}

TEST_F(Loaded, TheLatestLoadWins)
{
    Source s;
    auto slow = s.add();
    auto fast = s.add();
    LoadedView *v = make(s);
    // Both loads are now open at once: the first waits at slow, this one at fast.
    v->reload();
    fast->answer(QStringLiteral("fast"));
    settle();
    EXPECT_EQ(shown(v), QStringLiteral("fast"));
    slow->answer(QStringLiteral("slow"));
    settle();
    EXPECT_EQ(shown(v), QStringLiteral("fast"));
    // The same for a failure that comes late.
    auto third = s.add();
    auto fourth = s.add();
    v->reload();
    v->reload();
    // The newer load is answered first, so the older one's failure arrives when "fourth" is
    // already the result to keep.
    fourth->answer(QStringLiteral("fourth"));
    third->refuse(QStringLiteral("late"));
    settle();
    EXPECT_EQ(shown(v), QStringLiteral("fourth"));
}

TEST_F(Loaded, ALoadEndingAfterItsPageWasPoppedTouchesNothing)
{
    Source s;
    auto g = s.add();
    window(800, 600);
    auto *stack = new PageStack(new QLabel(QStringLiteral("first")), m_window.get());
    hold(stack);
    int builds = 0;
    // The QPointer turns null when the view is destroyed, which is how the test knows that the
    // popped page is really gone.
    QPointer<LoadedView> v = new LoadedView(s.load(), labelBuilder(&builds));
    stack->push(v);
    settle();
    ASSERT_EQ(s.calls, 1);
    ASSERT_TRUE(stack->pop());
    // processEvents() outside an event loop does not carry out deleteLater(), so the deferred
    // deletes are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    ASSERT_TRUE(v.isNull());
    g->answer(QStringLiteral("late"));
    settle();
    EXPECT_EQ(builds, 0);
}

TEST_F(Loaded, KeysLoadWhenTheyChange)
{
    Source s;
    int builds = 0;
    LoadedView *v = make(s, &builds, QStringLiteral("2026-03"));
    settle();
    EXPECT_EQ(s.calls, 1);
    v->setKey(QStringLiteral("2026-03"));
    settle();
    EXPECT_EQ(s.calls, 1);
    EXPECT_EQ(builds, 1);
    v->setKey(QStringLiteral("2026-02"));
    settle();
    EXPECT_EQ(s.calls, 2);
    // Going from a string to a number counts as a change. The repeat follows with no settle
    // between, and still only one load is added: 2 + 1 = 3.
    v->setKey(1);
    v->setKey(1);
    settle();
    EXPECT_EQ(s.calls, 3);
}

TEST_F(Loaded, UpdatesInPlaceAfterTheFirstResult)
{
    Source s;
    int builds = 0;
    LoadedView *v = make(s, &builds);
    int updates = 0;
    // Returning true tells the view that the value was taken into the existing widget, so the
    // builder is not called again. The cast holds because labelBuilder makes a QLabel.
    v->setUpdate<QString>([&](QWidget *content, const QString &value) {
        ++updates;
        static_cast<QLabel *>(content)->setText(value + QStringLiteral(" in place"));
        return true;
    });
    settle();
    QWidget *first = v->content();
    v->reload();
    settle();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(v->content(), first);
    EXPECT_EQ(shown(v), QStringLiteral("instant in place"));
}

// Here the load itself succeeds and the builder fails; the exception has to end in the error view
// with its text as the title, not escape to the caller.
TEST_F(Loaded, ABuilderThatThrowsShowsTheErrorView)
{
    Source s;
    window(800, 600);
    std::function<QWidget *(QWidget *, const QString &, LoadedView::Reload)> b =
        [](QWidget *, const QString &, LoadedView::Reload) -> QWidget * { throw RepoError(QStringLiteral("بيانات ناقصة")); };
    auto *v = new LoadedView(s.load(), b, {}, m_window.get());
    EXPECT_NO_THROW(hold(v));
    settle();
    EXPECT_EQ(shown(v), QStringLiteral("error:بيانات ناقصة"));
}

TEST_F(Loaded, RefreshIsBusyWhileItsLoadRuns)
{
    Source s;
    auto first = s.add();
    auto second = s.add();
    LoadedView *v = make(s);
    first->answer(QStringLiteral("one"));
    settle();
    QPushButton *refresh = refreshAction(v, m_window.get());
    refresh->show();
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("تحديث"));
    refresh->click();
    // Checked without settling: the click itself starts the load, which then waits at the second
    // gate and keeps the button busy.
    EXPECT_EQ(s.calls, 2);
    EXPECT_TRUE(refresh->property("busy").toBool());
    refresh->click();
    QTest::keyClick(m_window.get(), Qt::Key_F5);
    EXPECT_EQ(s.calls, 2);
    second->answer(QStringLiteral("two"));
    settle();
    EXPECT_FALSE(refresh->property("busy").toBool());
    // With the load finished the key works again. No third gate exists, so this load answers
    // "instant", and the count goes from 2 to 3.
    QTest::keyClick(m_window.get(), Qt::Key_F5);
    EXPECT_EQ(s.calls, 3);
}

#include "test_loaded_view.moc"
