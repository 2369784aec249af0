#include "frame_fixture.h"

#include "core/theme.h"
#include "data/store/repo_error.h"
#include "core/format.h"
#include "ui/frame/entrance.h"
#include "ui/frame/home_logo.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/labels.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/more_button.h"
#include "ui/frame/motion.h"
#include "ui/frame/nav_card.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/show_more.h"
#include "ui/frame/side_button.h"
#include "ui/frame/side_toggle.h"
#include "ui/frame/tablet_frame.h"
#include "ui/frame/tile_row.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>

namespace {

// Loads that finish when the test says so, in any order.
class Loads : public QObject
{
    Q_OBJECT

public:
    struct Pending
    {
        int id;
        QString value;
        bool fail = false;
        bool done = false;
    };
    QList<Pending> pending;
    int started = 0;

    QCoro::Task<QString> load()
    {
        const int id = started++;
        pending.append(Pending{id, QString()});
        while (true) {
            const int finished = co_await qCoro(this, &Loads::finish);
            if (finished == id)
                break;
        }
        const Pending p = pending[id];
        if (p.fail)
            throw RepoError(p.value);
        co_return p.value;
    }
    void complete(int id, const QString &value, bool fail = false)
    {
        pending[id].value = value;
        pending[id].fail = fail;
        pending[id].done = true;
        Q_EMIT finish(id);
        // Signal awaits resume from the event loop.
        QCoreApplication::processEvents();
    }

Q_SIGNALS:
    void finish(int id);
};

class ComponentTest : public FrameTest
{
protected:
    static QString shown(ui::RepoBuilder *b)
    {
        if (auto *l = qobject_cast<QLabel *>(b->content()))
            return l->text();
        // The failure view by its title.
        if (b->state() == ui::RepoBuilder::State::Failed)
            return b->content()->findChild<QLabel *>(QStringLiteral("EmptyTitle"))->text();
        return b->content() ? b->content()->objectName() : QString();
    }
};

TEST_F(ComponentTest, RepoBuilderLatestLoadWins)
{
    window(600, 400);
    Loads loads;
    auto *b = new ui::RepoBuilder(std::function<QCoro::Task<QString>()>([&loads] { return loads.load(); }),
                                  std::function<QWidget *(QWidget *, const QString &)>(
                                      [](QWidget *parent, const QString &v) { return new QLabel(v, parent); }),
                                  m_window.get());
    b->show();
    ASSERT_EQ(loads.started, 1);
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Waiting);
    EXPECT_EQ(shown(b), QStringLiteral("RepoBuilderWaiting"));
    loads.complete(0, QStringLiteral("أول"));
    EXPECT_EQ(shown(b), QStringLiteral("أول"));

    // Two writes: two reloads; the older finishes last and is ignored.
    Repo::instance().notify();
    Repo::instance().notify();
    ASSERT_EQ(loads.started, 3);
    EXPECT_EQ(shown(b), QStringLiteral("أول")) << "old content stays while reloading";
    loads.complete(2, QStringLiteral("ثالث"));
    EXPECT_EQ(shown(b), QStringLiteral("ثالث"));
    loads.complete(1, QStringLiteral("ثاني"));
    EXPECT_EQ(shown(b), QStringLiteral("ثالث"));

    // A failure replaces data; the next success replaces the failure.
    Repo::instance().notify();
    loads.complete(3, QStringLiteral("الملف مقفل"), true);
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Failed);
    EXPECT_EQ(shown(b), QStringLiteral("تعذّر التحميل: الملف مقفل"));
    Repo::instance().notify();
    EXPECT_EQ(shown(b), QStringLiteral("تعذّر التحميل: الملف مقفل"));
    loads.complete(4, QStringLiteral("عاد"));
    EXPECT_EQ(shown(b), QStringLiteral("عاد"));
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Data);

    // A new loader takes effect from the next notification only.
    int other = 0;
    b->setLoad(std::function<QCoro::Task<QString>()>([&other]() -> QCoro::Task<QString> {
        ++other;
        co_return QStringLiteral("جديد");
    }));
    EXPECT_EQ(other, 0);
    EXPECT_EQ(shown(b), QStringLiteral("عاد"));
    Repo::instance().notify();
    EXPECT_EQ(other, 1);
    EXPECT_EQ(shown(b), QStringLiteral("جديد"));
}

// A request loader told to clear on a new key shows the spinner at once in
// place of the other key's content or failure; rebuild builds the last
// result again without loading.
TEST_F(ComponentTest, RequestLoaderClearsOnANewKeyAndRebuildsWithoutLoading)
{
    window(600, 400);
    Loads loads;
    int builds = 0;
    auto *b = new ui::RepoBuilder(ui::ScreenLoader::Source::Request,
                                  std::function<QCoro::Task<QString>()>([&loads] { return loads.load(); }),
                                  std::function<QWidget *(QWidget *, const QString &)>(
                                      [&builds](QWidget *parent, const QString &v) {
                                          ++builds;
                                          return new QLabel(v, parent);
                                      }),
                                  m_window.get());
    b->rebuild();
    EXPECT_EQ(loads.started, 0) << "nothing to build yet, and rebuild loads nothing";
    b->setClearOnKey(true);
    b->show();
    loads.complete(0, QStringLiteral("أول"));
    ASSERT_EQ(shown(b), QStringLiteral("أول"));

    b->rebuild();
    EXPECT_EQ(loads.started, 1);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(shown(b), QStringLiteral("أول"));

    b->setKey(1);
    ASSERT_EQ(loads.started, 2);
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Waiting);
    EXPECT_EQ(shown(b), QStringLiteral("RepoBuilderWaiting"));
    b->rebuild();
    EXPECT_EQ(builds, 2) << "no result while waiting";
    loads.complete(1, QStringLiteral("معطّل"), true);
    ASSERT_EQ(b->state(), ui::RepoBuilder::State::Failed);

    // The failure view gives way to the spinner too; a reload keeps it.
    b->reload();
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Failed);
    b->setKey(2);
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Waiting);
    EXPECT_EQ(shown(b), QStringLiteral("RepoBuilderWaiting"));
    loads.complete(3, QStringLiteral("ثالث"));
    EXPECT_EQ(shown(b), QStringLiteral("ثالث"));
    loads.complete(2, QStringLiteral("قديم"));
    EXPECT_EQ(shown(b), QStringLiteral("ثالث"));

    // Without the option the content stays until the new key's load settles.
    b->setClearOnKey(false);
    b->setKey(3);
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Data);
    EXPECT_EQ(shown(b), QStringLiteral("ثالث"));
    loads.complete(4, QStringLiteral("رابع"));
    EXPECT_EQ(shown(b), QStringLiteral("رابع"));
}

// A quiet refresh that fails leaves what is shown, data or failure view; one
// that answers is applied like any load, and a newer load overtakes it.
TEST_F(ComponentTest, AQuietRefreshsFailureChangesNothingShown)
{
    window(600, 400);
    Loads loads;
    auto *b = new ui::RepoBuilder(ui::ScreenLoader::Source::Request,
                                  std::function<QCoro::Task<QString>()>([&loads] { return loads.load(); }),
                                  std::function<QWidget *(QWidget *, const QString &)>(
                                      [](QWidget *parent, const QString &v) { return new QLabel(v, parent); }),
                                  m_window.get());
    int settled = 0;
    QObject::connect(b, &ui::ScreenLoader::settled, b, [&settled] { ++settled; });
    b->show();
    loads.complete(0, QStringLiteral("أول"));
    b->refresh();
    EXPECT_TRUE(b->busy());
    loads.complete(1, QStringLiteral("الشبكة"), true);
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Data);
    EXPECT_EQ(shown(b), QStringLiteral("أول"));
    EXPECT_FALSE(b->busy());
    EXPECT_EQ(settled, 2);
    b->refresh();
    loads.complete(2, QStringLiteral("ثاني"));
    EXPECT_EQ(shown(b), QStringLiteral("ثاني"));

    // A reload's failure shows; a quiet one after it keeps the failure view.
    b->reload();
    loads.complete(3, QStringLiteral("الشبكة"), true);
    ASSERT_EQ(b->state(), ui::RepoBuilder::State::Failed);
    b->refresh();
    loads.complete(4, QStringLiteral("أخرى"), true);
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Failed);
    EXPECT_EQ(b->failure(), QStringLiteral("الشبكة"));

    // A reload after a quiet refresh is no quiet load: its failure shows.
    b->refresh();
    b->reload();
    loads.complete(5, QStringLiteral("خامس"));
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Failed) << "overtaken";
    loads.complete(6, QStringLiteral("سادس"));
    EXPECT_EQ(shown(b), QStringLiteral("سادس"));
    b->refresh();
    b->reload();
    loads.complete(8, QStringLiteral("السابع"), true);
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Failed);
    loads.complete(7, QStringLiteral("قديم"));
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Failed);
}

TEST_F(ComponentTest, RepoBuilderNothingKeepsWaitingAndHiddenDoesNotLoad)
{
    window(600, 400);
    int loadsRun = 0;
    auto *b = ui::RepoBuilder::ofSync<std::optional<int>>(
        [&loadsRun]() -> std::optional<int> {
            ++loadsRun;
            return std::nullopt;
        },
        [](QWidget *parent, const std::optional<int> &) { return new QLabel(QStringLiteral("x"), parent); });
    b->setParent(m_window.get());
    b->show();
    EXPECT_EQ(loadsRun, 1);
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Waiting);
    b->hide();
    Repo::instance().notify();
    EXPECT_EQ(loadsRun, 1);
}

TEST_F(ComponentTest, RepoBuilderReloadsWhenShownAfterAMissedNotification)
{
    // A page under another one of a stack: hidden because its parent is.
    QWidget *win = window(600, 400);
    auto *stack = new QStackedLayout(win);
    int value = 1;
    int loadsRun = 0;
    auto *b = ui::RepoBuilder::ofSync<int>(
        [&] {
            ++loadsRun;
            return value;
        },
        [](QWidget *parent, const int &v) { return new QLabel(QString::number(v), parent); });
    auto *other = new QLabel(QStringLiteral("over"));
    stack->addWidget(b);
    stack->addWidget(other);
    QCoreApplication::processEvents();
    ASSERT_EQ(loadsRun, 1);
    EXPECT_EQ(shown(b), QStringLiteral("1"));

    stack->setCurrentWidget(other);
    value = 2;
    Repo::instance().notify();
    Repo::instance().notify();
    EXPECT_EQ(loadsRun, 1) << "no load while hidden";
    stack->setCurrentWidget(b);
    QCoreApplication::processEvents();
    EXPECT_EQ(loadsRun, 2) << "one load for the missed notifications";
    EXPECT_EQ(shown(b), QStringLiteral("2"));

    // Shown again without a notification in between: nothing to catch up.
    stack->setCurrentWidget(other);
    stack->setCurrentWidget(b);
    EXPECT_EQ(loadsRun, 2);
}

TEST_F(ComponentTest, RepoBuilderUpdatesInPlaceOrRebuilds)
{
    // The content: a scrolling list with a field, so that focus and scroll
    // position show whether the content survived.
    struct Content
    {
        QScrollArea *area;
        QLineEdit *field;
        QLabel *label;
    };
    QWidget *win = window(400, 300);
    auto *col = new QVBoxLayout(win);
    int value = 1;
    int builds = 0;
    bool takeInPlace = true;
    QList<int> updates;
    auto *b = ui::RepoBuilder::ofSync<int>(
        [&] { return value; },
        [&](QWidget *parent, const int &v) -> QWidget * {
            ++builds;
            auto *area = new QScrollArea(parent);
            auto *inner = new QWidget;
            auto *list = new QVBoxLayout(inner);
            auto *label = new QLabel(QString::number(v), inner);
            label->setObjectName(QStringLiteral("value"));
            list->addWidget(label);
            list->addWidget(new QLineEdit(inner));
            inner->setMinimumHeight(2000);
            area->setWidget(inner);
            area->setWidgetResizable(true);
            return area;
        },
        [&](QWidget *content, const int &v) {
            updates.append(v);
            if (!takeInPlace)
                return false;
            content->findChild<QLabel *>(QStringLiteral("value"))->setText(QString::number(v));
            return true;
        },
        win);
    col->addWidget(b);
    QCoreApplication::processEvents();
    ASSERT_EQ(builds, 1);
    EXPECT_TRUE(updates.isEmpty()) << "the first result builds";
    auto *area = qobject_cast<QScrollArea *>(b->content());
    ASSERT_TRUE(area);
    auto *field = area->findChild<QLineEdit *>();
    field->setFocus();
    area->verticalScrollBar()->setValue(300);

    value = 2;
    Repo::instance().notify();
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(b->content(), area) << "content kept";
    EXPECT_EQ(area->findChild<QLabel *>(QStringLiteral("value"))->text(), QStringLiteral("2"));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(area->verticalScrollBar()->value(), 300);

    // Refused in place: a new content, the scroll position carried over.
    takeInPlace = false;
    value = 3;
    Repo::instance().notify();
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 2);
    EXPECT_NE(b->content(), area);
    auto *rebuilt = qobject_cast<QScrollArea *>(b->content());
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->findChild<QLabel *>(QStringLiteral("value"))->text(), QStringLiteral("3"));
    EXPECT_EQ(rebuilt->verticalScrollBar()->value(), 300);
    EXPECT_EQ(updates, (QList<int>{2, 3}));
}

// Content built under one look keeps that look's colours in its labels: a
// look change touches no table a screen names, yet it must rebuild, in place
// updates refused, shown at once and hidden when shown again.
TEST_F(ComponentTest, RepoBuilderRebuildsWhenTheLookChanges)
{
    QWidget *win = window(400, 300);
    auto *stack = new QStackedLayout(win);
    int builds = 0, loads = 0;
    auto *b = ui::RepoBuilder::ofSync<int>(
        [&] { return ++loads; },
        [&](QWidget *parent, const int &v) -> QWidget * {
            ++builds;
            return new QLabel(QString::number(v), parent);
        },
        [](QWidget *, const int &) { return true; });
    b->setTables({QStringLiteral("bills")});
    auto *other = new QLabel(QStringLiteral("over"));
    stack->addWidget(b);
    stack->addWidget(other);
    QCoreApplication::processEvents();
    ASSERT_EQ(builds, 1);

    QWidget *before = b->content();
    Q_EMIT theme::Notifier::instance().changed();
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 2) << "the look changed: built anew, not updated in place";
    EXPECT_NE(b->content(), before);

    // Hidden: one rebuild once shown again; a store write after it updates in place.
    stack->setCurrentWidget(other);
    Q_EMIT theme::Notifier::instance().changed();
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 2);
    stack->setCurrentWidget(b);
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 3);
    Repo::instance().exec(QStringLiteral("DELETE FROM bills"));
    Repo::instance().notify();
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 4);
    EXPECT_EQ(builds, 3) << "updated in place";
}

TEST_F(ComponentTest, RepoBuilderUpdateIsNotOfferedAFailureLabel)
{
    window(400, 300);
    bool failing = true;
    int builds = 0;
    int updates = 0;
    auto *b = ui::RepoBuilder::ofSync<int>(
        [&]() -> int {
            if (failing)
                throw RepoError(QStringLiteral("الملف مقفل"));
            return 5;
        },
        [&](QWidget *parent, const int &v) -> QWidget * {
            ++builds;
            return new QLabel(QString::number(v), parent);
        },
        [&](QWidget *, const int &) {
            ++updates;
            return true;
        },
        m_window.get());
    b->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Failed);
    failing = false;
    Repo::instance().notify();
    QCoreApplication::processEvents();
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(shown(b), QStringLiteral("5"));
    EXPECT_EQ(b->state(), ui::RepoBuilder::State::Data);
}

TEST_F(ComponentTest, PagedListGrowsByTen)
{
    window(600, 800);
    int built = 0;
    auto *list = new ui::PagedListView(25, 1, [&built](QWidget *parent, int i) {
        ++built;
        return new QLabel(QString::number(i), parent);
    }, {}, {}, m_window.get());
    list->show();
    EXPECT_EQ(list->visibleRows(), 11);
    EXPECT_EQ(built, 11);
    ASSERT_TRUE(list->moreButton());
    EXPECT_EQ(list->moreButton()->text(), QStringLiteral("عرض 10 أخرى — المتبقي 14"));
    list->moreButton()->press();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->visibleRows(), 21);
    ASSERT_TRUE(list->moreButton());
    EXPECT_EQ(list->moreButton()->text(), QStringLiteral("عرض 4 أخرى — المتبقي 4"));
    list->moreButton()->press();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->visibleRows(), 25);
    EXPECT_FALSE(list->moreButton());
    // A reload with another count keeps the number shown.
    list->setCount(40);
    EXPECT_EQ(list->visibleRows(), 31);

    auto *ten = new ui::PagedListView(10, 0, [](QWidget *p, int) { return new QLabel(p); }, {}, {}, m_window.get());
    EXPECT_EQ(ten->visibleRows(), 10);
    EXPECT_FALSE(ten->moreButton());
    auto *none = new ui::PagedListView(0, 0, [](QWidget *p, int) { return new QLabel(p); }, {}, {}, m_window.get());
    EXPECT_EQ(none->visibleRows(), 0);
    EXPECT_FALSE(none->moreButton());
    EXPECT_EQ(ui::MoreButton::textFor(37), QStringLiteral("عرض 10 أخرى — المتبقي 37"));

    auto *three = new ui::ShowMore(3, [](QWidget *p, int) { return new QLabel(p); }, 8, m_window.get());
    EXPECT_FALSE(three->moreButton());
    auto *many = new ui::ShowMore(12, [](QWidget *p, int) { return new QLabel(p); }, 8, m_window.get());
    ASSERT_TRUE(many->moreButton());
    EXPECT_EQ(many->moreButton()->remaining(), 2);
}

// An in-place update inserts and takes out only the rows that come and go;
// the column must then stand exactly as a list built afresh with the same
// keys: the same rows, gaps, more button and stretch in the same places.
TEST_F(ComponentTest, KeyedRowsUpdatedStandAsBuiltAfresh)
{
    QWidget *win = window(600, 4000);
    auto *col = new QHBoxLayout(win);
    const auto label = [](const QStringList &keys) {
        return [keys](QWidget *parent, int i) -> QWidget * {
            auto *l = new QLabel(keys.at(i), parent);
            l->setFixedHeight(20 + keys.at(i).at(0).unicode() % 3 * 7);
            return l;
        };
    };
    const auto gap = [](QWidget *parent, int) -> QWidget * {
        auto *g = new QWidget(parent);
        g->setFixedHeight(12);
        return g;
    };
    const auto keysOf = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); };
    // Each step from the one before.
    const QList<const char *> steps{
        "a b c d e",
        "n a b c d e",               // one at the top
        "n a c d e",                 // one out of the middle
        "n a c d e f",               // one at the end
        "m n a c d e f g h i j k l", // past ten: a more button
        "n a c d e f g h i j k l",   // the first out, the eleventh comes into view
        "a",                         // all but one out
        "x y a z",                   // around the one kept
        "z y x a",                   // moved: laid out whole
        "",                          // none
        "p q",
    };
    for (const bool separated : {true, false}) {
        QStringList keys = keysOf(steps.first());
        auto *list = new ui::PagedListView(int(keys.size()), 0, label(keys), separated ? gap : ui::ItemBuilder(), {},
                                           win);
        list->setKeys(keys);
        col->addWidget(list);
        for (const char *step : steps) {
            const QStringList next = keysOf(step);
            QHash<QString, QWidget *> before;
            for (int i = 0; i < list->visibleRows(); ++i)
                before.insert(keys.value(i), list->row(i));
            keys = next;
            list->updateRows(keys, label(keys));
            auto *fresh = new ui::PagedListView(int(keys.size()), 0, label(keys), separated ? gap : ui::ItemBuilder(),
                                                {}, win);
            col->addWidget(fresh);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            const std::string at = std::string(separated ? "separated, " : "spaced, ") + step;
            ASSERT_EQ(list->visibleRows(), fresh->visibleRows()) << at;
            for (int i = 0; i < list->visibleRows(); ++i) {
                QWidget *row = list->row(i);
                ASSERT_TRUE(row) << at;
                EXPECT_EQ(qobject_cast<QLabel *>(row)->text(), keys.at(i)) << at;
                EXPECT_TRUE(row->isVisible()) << at;
                EXPECT_EQ(row->geometry(), fresh->row(i)->geometry()) << at << " row " << i;
                if (before.contains(keys.at(i))) {
                    EXPECT_EQ(row, before.value(keys.at(i))) << at << " kept row " << i;
                }
            }
            ASSERT_EQ(bool(list->moreButton()), bool(fresh->moreButton())) << at;
            if (list->moreButton()) {
                EXPECT_EQ(list->moreButton()->geometry(), fresh->moreButton()->geometry()) << at;
            }
            // Nothing else shows in the column: what went is hidden.
            QWidget *column = list->row(0) ? list->row(0)->parentWidget() : nullptr;
            if (column) {
                int shown = 0;
                for (QWidget *w : column->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                    shown += w->isVisible() ? 1 : 0;
                int expected = list->visibleRows() + (list->moreButton() ? 1 : 0);
                if (separated)
                    expected += std::max(0, list->visibleRows() - 1) + (list->moreButton() ? 1 : 0);
                EXPECT_EQ(shown, expected) << at;
            }
            delete fresh;
        }
        delete list;
    }
}

// A list inside a shown page, its rows keyed by what they are and refreshed
// through the fill: the page lays itself out after an update, never during
// it, so what the update leaves must be what shows once the event loop is
// back: changed rows changed (a text grown to two lines pushes the rows under
// it down), removed rows gone, and the more button, kept in place, with the
// count that remains after the list grows and shrinks.
TEST_F(ComponentTest, KeyedRowsInAShownPageShowWhatTheLastUpdateSaid)
{
    QWidget *win = window(420, 3000);
    auto *page = new QVBoxLayout(win);
    auto *head = new QLabel(QStringLiteral("رأس"), win);
    page->addWidget(head);
    auto *card = new QWidget(win);
    auto *cardColumn = new QVBoxLayout(card);
    page->addWidget(card);
    page->addStretch(1);
    // Each row shows its id and a text of the data, word-wrapped.
    struct Item
    {
        QString id, text;
    };
    QList<Item> items;
    const auto keysOf = [&items] {
        QStringList keys;
        for (const Item &item : std::as_const(items))
            keys << item.id;
        return keys;
    };
    const auto build = [&items](QWidget *parent, int i) -> QWidget * {
        auto *l = new QLabel(items.at(i).text, parent);
        l->setObjectName(items.at(i).id);
        l->setWordWrap(true);
        return l;
    };
    const auto fill = [&items](QWidget *row, int i) {
        auto *l = qobject_cast<QLabel *>(row);
        if (l->text() != items.at(i).text)
            l->setText(items.at(i).text);
    };
    const auto some = [&items](int from, int to) {
        items.clear();
        for (int i = from; i < to; ++i)
            items << Item{QStringLiteral("r%1").arg(i), QStringLiteral("صف %1").arg(i)};
    };
    some(0, 15);
    auto *list = new ui::ShowMore(int(items.size()), build, 6, card);
    list->setKeys(keysOf());
    cardColumn->addWidget(list);
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->moreButton());
    QPointer<ui::MoreButton> more = list->moreButton();
    EXPECT_EQ(more->text(), QStringLiteral("عرض 5 أخرى — المتبقي 5"));

    // Rows of the shown list, top to bottom, as the page shows them.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    const auto check = [&](const std::string &at) {
        settle();
        ASSERT_EQ(list->visibleRows(), qMin(list->shown(), int(items.size()))) << at;
        int bottom = -1;
        for (int i = 0; i < list->visibleRows(); ++i) {
            auto *row = qobject_cast<QLabel *>(list->row(i));
            ASSERT_TRUE(row) << at;
            EXPECT_EQ(row->objectName(), items.at(i).id) << at;
            EXPECT_EQ(row->text(), items.at(i).text) << at;
            EXPECT_TRUE(row->isVisible()) << at;
            // Laid out at the list's width, tall enough for its text, under the row before.
            EXPECT_EQ(row->width(), list->width()) << at << " row " << i;
            EXPECT_GE(row->height(), row->heightForWidth(row->width())) << at << " row " << i;
            EXPECT_GT(row->y(), bottom) << at << " row " << i;
            bottom = row->geometry().bottom();
        }
        const int remaining = int(items.size()) - list->visibleRows();
        ASSERT_EQ(bool(list->moreButton()), remaining > 0) << at;
        if (remaining > 0) {
            EXPECT_EQ(list->moreButton()->text(), ui::MoreButton::textFor(remaining)) << at;
            EXPECT_EQ(list->moreButton()->accessibleName(), ui::MoreButton::textFor(remaining)) << at;
            EXPECT_TRUE(list->moreButton()->isVisible()) << at;
            EXPECT_GT(list->moreButton()->y(), bottom) << at;
            EXPECT_GE(list->moreButton()->width(), list->moreButton()->sizeHint().width()) << at;
        }
        // Nothing but the shown rows and the button stands in the list.
        int shown = 0;
        for (QWidget *w : list->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            shown += w->isVisible() ? 1 : 0;
        EXPECT_EQ(shown, list->visibleRows() + (remaining > 0 ? 1 : 0)) << at;
        // The card holds the list whole.
        EXPECT_GE(card->height(), list->geometry().bottom()) << at;
    };
    const auto update = [&] { list->updateRows(keysOf(), build, fill); };

    // A kept row's text grows to several lines: shown so, the rows under it moved down.
    QPointer<QWidget> third = list->row(2);
    const int fourthTop = list->row(3)->y();
    items[2].text = QStringLiteral("صف طويل يلتف على أسطر عدة في عرض القائمة الضيق ").repeated(4);
    update();
    check("grown text");
    EXPECT_EQ(list->row(2), third.data()) << "kept";
    EXPECT_GT(list->row(3)->y(), fourthTop + 20);
    // Shrunk back.
    items[2].text = QStringLiteral("صف 2");
    update();
    check("shrunk text");
    EXPECT_EQ(list->row(3)->y(), fourthTop);

    // A row taken out: gone, the one under it in its place, the eleventh shown.
    QPointer<QWidget> removed = list->row(4);
    items.removeAt(4);
    update();
    check("one removed");
    EXPECT_TRUE(!removed || !removed->isVisible());
    EXPECT_EQ(more.data(), list->moreButton()) << "the button kept, its count in place";

    // Growth and shrink of what remains, the button kept while rows remain.
    some(0, 40);
    update();
    check("grown to 40");
    EXPECT_EQ(more.data(), list->moreButton());
    some(3, 15);
    update();
    check("shrunk to 12");
    EXPECT_EQ(more.data(), list->moreButton());
    some(3, 13);
    update();
    check("exactly ten");
    some(0, 11);
    update();
    check("one past ten again");
    // Pressing the button shows the rest, then it goes.
    list->moreButton()->press();
    check("all shown");
    EXPECT_EQ(list->visibleRows(), 11);
    EXPECT_FALSE(list->moreButton());
}

// Rows named by a key function: only the rows placed are asked their key,
// and an update keeps every shown row whose key comes again, builds the
// others, and asks the rows a "more" press brings.
TEST_F(ComponentTest, KeyedRowsAskTheKeysOfThePlacedRowsOnly)
{
    QWidget *win = window(420, 2000);
    auto *col = new QVBoxLayout(win);
    QStringList data;
    for (int i = 0; i < 5000; ++i)
        data << QStringLiteral("k%1").arg(i);
    int asked = 0;
    const auto keyOf = [&asked](const QStringList &of) {
        return [&asked, of](int i) {
            ++asked;
            return of.at(i);
        };
    };
    const auto build = [](const QStringList &of) {
        return [of](QWidget *parent, int i) -> QWidget * { return new QLabel(of.at(i), parent); };
    };
    auto *list = new ui::ShowMore(int(data.size()), build(data), 4, win);
    list->setKeys(keyOf(data));
    col->addWidget(list);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 10);
    QList<QPointer<QWidget>> before;
    for (int i = 0; i < 10; ++i)
        before << list->row(i);

    // One more at the top: nine rows kept, one built, ten keys asked.
    asked = 0;
    data.prepend(QStringLiteral("new"));
    list->updateRows(int(data.size()), keyOf(data), build(data));
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 10);
    EXPECT_EQ(qobject_cast<QLabel *>(list->row(0))->text(), QStringLiteral("new"));
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(list->row(i), before.at(i - 1).data()) << i;
    EXPECT_TRUE(!before.at(9) || !before.at(9)->isVisible()) << "the tenth went out of view";
    ASSERT_TRUE(list->moreButton());
    EXPECT_EQ(list->moreButton()->remaining(), 4991);

    // The rows a press brings are asked then, and shown by their keys.
    asked = 0;
    list->moreButton()->press();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 10);
    EXPECT_EQ(list->visibleRows(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(qobject_cast<QLabel *>(list->row(i))->text(), data.at(i)) << i;

    // Keys given as a list again: those rows kept too.
    QPointer<QWidget> third = list->row(2);
    list->updateRows(data, build(data));
    EXPECT_EQ(list->row(2), third.data());
}

// A row built anew by an in-place update joins the window's focus chain at
// its end; Tab must still walk the rows as they are shown, between what
// stands before the list and what follows it.
TEST_F(ComponentTest, TabFollowsTheRowsAfterAnInPlaceUpdate)
{
    QWidget *win = window(600, 800);
    auto *col = new QVBoxLayout(win);
    auto *before = new QPushButton(QStringLiteral("قبل"), win);
    col->addWidget(before);
    QStringList keys{"a|1", "b|1", "c|1"};
    auto rowOf = [&keys](QWidget *parent, int i) -> QWidget * {
        auto *b = new QPushButton(keys.at(i), parent);
        b->setObjectName(keys.at(i));
        return b;
    };
    auto *list = new ui::PagedListView(3, 0, rowOf, {}, {}, win);
    list->setKeys(keys);
    col->addWidget(list);
    auto *after = new QPushButton(QStringLiteral("بعد"), win);
    after->setObjectName(QStringLiteral("بعد"));
    col->addWidget(after);
    QApplication::setActiveWindow(win);
    QCoreApplication::processEvents();
    const auto walk = [&] {
        QStringList seen;
        before->setFocus();
        // The list's scroll area is a stop of its own: only buttons count.
        for (int i = 0; i < 8 && !seen.contains(QStringLiteral("بعد")); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (qobject_cast<QPushButton *>(QApplication::focusWidget()))
                seen << QApplication::focusWidget()->objectName();
        }
        return seen;
    };
    const QList<QStringList> updates{
        {"a|2", "b|1", "c|1"}, // the first row anew
        {"a|2", "b|2", "c|1"},
        {"c|1", "a|2", "b|3"}, // moved and anew
    };
    for (const QStringList &next : updates) {
        keys = next;
        list->updateRows(keys, rowOf);
        QCoreApplication::processEvents();
        EXPECT_EQ(walk(), (QStringList{keys.at(0), keys.at(1), keys.at(2), QStringLiteral("بعد")})) << next.join(',').toStdString();
    }
}

// Enter and Return press a focused push button as Space does, also a text
// button outside any dialog.
TEST_F(ComponentTest, EnterPressesAFocusedButton)
{
    ui::pressButtonsWithEnter(qApp);
    ui::pressButtonsWithEnter(qApp); // once is enough
    QWidget *win = window(600, 400);
    auto *col = new QVBoxLayout(win);
    auto *print = new QPushButton(QStringLiteral("معاينة وطباعة"), win);
    print->setProperty("kind", QStringLiteral("text"));
    col->addWidget(print);
    auto *field = new QLineEdit(win);
    col->addWidget(field);
    QApplication::setActiveWindow(win);
    int pressed = 0;
    QObject::connect(print, &QPushButton::clicked, print, [&pressed] { ++pressed; });
    print->setFocus();
    QCoreApplication::processEvents();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(print, key);
    EXPECT_EQ(pressed, 3);
    // Elsewhere Enter is what it was.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(pressed, 3);
    print->setEnabled(false);
    QTest::keyClick(print, Qt::Key_Return);
    EXPECT_EQ(pressed, 3);
}

TEST_F(ComponentTest, PageBodyCapsBelow750)
{
    struct Case
    {
        int maxWidth, expected;
    } cases[] = {{720, 720}, {749, 749}, {760, 1200}, {1100, 1200}};
    for (const Case &c : cases) {
        window(1200, 600);
        auto *child = new QWidget;
        auto *body = new ui::PageBody(child, c.maxWidth, m_window.get());
        body->resize(1200, 600);
        body->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(child->width(), c.expected) << c.maxWidth;
        m_window.reset();
    }
}

TEST_F(ComponentTest, EntranceDelays)
{
    struct Case
    {
        int index, delay;
    } cases[] = {{0, 0}, {1, 45}, {7, 315}, {8, 0}, {9, 45}, {17, 45}};
    for (const Case &c : cases)
        EXPECT_EQ(ui::Entrance::delayMs(c.index), c.delay) << c.index;
    // The spring overshoots before it settles; the fade ends at 55 %.
    qreal peak = 0;
    for (int i = 0; i <= 100; ++i)
        peak = std::max(peak, ui::Entrance::spring(i / 100.0));
    EXPECT_GT(peak, 1.0);
    EXPECT_NEAR(ui::Entrance::spring(1), 1, 1e-9);
    EXPECT_NEAR(ui::Entrance::fade(0.55), 1, 1e-9);

    window(600, 400);
    auto *late = new ui::Entrance(7, new QLabel(QStringLiteral("x")), m_window.get());
    auto *now = new ui::Entrance(8, new QLabel(QStringLiteral("y")), m_window.get());
    late->show();
    now->show();
    QTest::qWait(20);
    EXPECT_TRUE(now->started());
    EXPECT_FALSE(late->started());
    ASSERT_TRUE(testing_support::waitUntil([&] { return late->progress() >= 1; }, 3000));
    EXPECT_TRUE(late->child()->isVisible());
}

// Plain text shown as rich text for its line height keeps every paragraph
// right to left, whatever its first word: a paragraph that begins with a
// Latin file name (isolated, as the pages write outside names) would run left
// to right and scatter its brackets.
TEST_F(ComponentTest, SpacedTextParagraphsAreRightToLeftWhateverTheirFirstWord)
{
    window(500, 400);
    const QStringList paragraphs = {
        format::isolate(QStringLiteral("registers-south.xlsx")) + QStringLiteral(" — 12 حساب في 2 مدى (حُجز جديداً 2)"),
        QStringLiteral("report.xlsx: ليس ملف إكسل"),
        format::isolate(QStringLiteral("سجل أ.xlsx")) + QStringLiteral(" — 5 حساب"),
        QStringLiteral("1250000 د.ع في 3 قوائم"),
    };
    auto *l = new QLabel(m_window.get());
    l->setWordWrap(true);
    ui::setSpacedText(l, paragraphs.join(QStringLiteral("\n\n")));
    l->resize(460, l->heightForWidth(460));
    l->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(l->property("plainText").toString(), paragraphs.join(QStringLiteral("\n\n")));
    const QList<QTextDocument *> docs = l->findChildren<QTextDocument *>();
    ASSERT_FALSE(docs.isEmpty());
    int seen = 0;
    for (QTextBlock b = docs.first()->begin(); b.isValid(); b = b.next()) {
        for (const QString &p : paragraphs)
            if (b.text().contains(p.right(6)))
                ++seen;
        EXPECT_EQ(b.textDirection(), Qt::RightToLeft) << b.text().toStdString();
    }
    EXPECT_EQ(seen, paragraphs.size());
    EXPECT_FALSE(l->text().contains(QStringLiteral("<b>"))) << "the text itself is never markup";
}

namespace {
QStringList &heard()
{
    static QStringList lines;
    return lines;
}
void hear(QtMsgType, const QMessageLogContext &, const QString &text)
{
    heard() << text;
}
} // namespace

// The picture of a widget of no size (not laid out yet, or taken down as its
// window closes) is no picture, and nothing is said on stderr of a paint
// device without an engine.
TEST_F(ComponentTest, ASnapshotOfNoSizeIsNoPictureAndSaysNothing)
{
    const struct
    {
        QSize size;
        bool picture;
    } cases[] = {{{0, 0}, false}, {{0, 12}, false}, {{12, 0}, false}, {{12, 12}, true}};
    heard().clear();
    const QtMessageHandler before = qInstallMessageHandler(hear);
    for (const auto &c : cases) {
        QWidget w;
        w.resize(c.size);
        const QPixmap pm = ui::snapshot(&w);
        EXPECT_EQ(!pm.isNull(), c.picture) << c.size.width() << "x" << c.size.height();
    }
    qInstallMessageHandler(before);
    EXPECT_TRUE(heard().filter(QStringLiteral("QPainter::begin")).isEmpty()) << heard().join(u'\n').toStdString();
}

TEST_F(ComponentTest, EntranceStandsStillUnderReducedMotion)
{
    reduceMotion(true);
    window(600, 400);
    auto *e = new ui::Entrance(3, new QLabel(QStringLiteral("x")), m_window.get());
    e->show();
    EXPECT_EQ(e->progress(), 1);
    EXPECT_TRUE(e->child()->isVisible());
}

TEST(TabletFrame, Fit)
{
    const ui::TabletFrame::Fit narrow = ui::TabletFrame::fitFor(QSize(472, 800), true);
    EXPECT_TRUE(narrow.scaled);
    EXPECT_EQ(narrow.logical, QSize(590, 1000));
    EXPECT_NEAR(narrow.scale, 0.8, 1e-9);
    EXPECT_FALSE(ui::TabletFrame::fitFor(QSize(590, 800), true).scaled);
    EXPECT_FALSE(ui::TabletFrame::fitFor(QSize(472, 800), false).scaled);
    EXPECT_EQ(ui::TabletFrame::fitFor(QSize(472, 800), false).logical, QSize(472, 800));
}

} // namespace

#include "test_components.moc"

namespace {

class TabletFrameTest : public FrameTest
{
};

TEST_F(TabletFrameTest, ScalesTheProgramOntoANarrowWindow)
{
    set(QStringLiteral("tablet_mode"), QStringLiteral("1"));
    window(472, 800);
    auto *child = new QLabel(QStringLiteral("التطبيق"));
    auto *frame = new ui::TabletFrame(child, m_window.get());
    frame->resize(472, 800);
    frame->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->fit().scaled);
    EXPECT_EQ(child->size(), QSize(590, 1000));
    // Wide enough again: the program is laid out as it is.
    frame->resize(700, 800);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->fit().scaled);
    EXPECT_EQ(child->size(), QSize(700, 800));
    EXPECT_EQ(child->parentWidget(), frame);
}

} // namespace

namespace {

// A drawn widget made tappable, with the keys that still reach it.
class Drawn : public QWidget
{
public:
    using QWidget::QWidget;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
};

// The parent of tappable widgets, counting the releases that reach it.
class Host : public QWidget
{
public:
    using QWidget::QWidget;
    int releases = 0;

protected:
    void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
};

void autoRepeatedSpace(QWidget *w)
{
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QCoreApplication::sendEvent(w, &e);
}

TEST_F(ComponentTest, TapWithRunsOnAReleaseInsideAndOnThePressKeys)
{
    window(300, 200);
    auto *w = new Drawn(m_window.get());
    w->setGeometry(10, 10, 100, 60);
    w->setFocusPolicy(Qt::StrongFocus);
    w->show();
    int taps = 0;
    bool allowed = true;
    ui::tapWith(w, [&] { ++taps; }, [&] { return allowed; });
    // The same on a parent, plain and with every option, and the drawn widgets
    // that tap through it; a window of their own keeps Tab on `w` to `w`.
    auto hostWindow = std::make_unique<Host>();
    Host *host = hostWindow.get();
    host->setLayoutDirection(Qt::RightToLeft);
    host->resize(700, 360);
    auto *plain = new Drawn(host);
    plain->setGeometry(10, 10, 100, 60);
    ui::tapWith(plain, [&] { ++taps; });
    auto *kept = new Drawn(host);
    kept->setGeometry(10, 100, 100, 60);
    bool keptAllowed = true;
    ui::tapWith(
        kept, [&] { ++taps; }, [&] { return keptAllowed; },
        ui::TapOption::KeepReleases | ui::TapOption::AnyButton | ui::TapOption::NoRepeat);
    auto *tile = new ui::TileRow(QStringLiteral("receipt_long"), QStringLiteral("الكشوف"), QString(), host);
    tile->setGeometry(200, 10, 300, 64);
    tile->setOnTap([&] { ++taps; });
    auto *nav = new ui::NavCard(QStringLiteral("receipt_long"), QStringLiteral("الكشوف"), QString(), [&] { ++taps; },
                                std::nullopt, host);
    nav->setGeometry(200, 90, 360, 80);
    auto *side = new ui::SideButton(QStringLiteral("home"), false, {}, QStringLiteral("الرئيسية"), [&] { ++taps; }, host);
    side->setGeometry(200, 190, 216, 56);
    auto *toggle = new ui::SideToggle(false, [&] { ++taps; }, 0, host);
    toggle->move(10, 190);
    auto *logo = new ui::HomeLogo([&] { ++taps; }, host);
    logo->move(10, 260);
    host->show();
    QCoreApplication::processEvents();
    auto disabled = [](QWidget *target, std::function<void()> act) {
        target->setEnabled(false);
        act();
        target->setEnabled(true);
    };
    auto dragOut = [](QWidget *from) {
        QTest::mousePress(from, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(from, Qt::LeftButton, {}, QPoint(from->width() + 20, 10)); // over the parent
    };
    auto left = [](QWidget *target) { QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(10, 10)); };
    struct Case
    {
        const char *name;
        std::function<void()> act;
        int taps;
        int hostReleases = 0;
    };
    const Case cases[] = {
        {"left button inside", [&] { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(50, 30)); }, 1},
        {"right button inside", [&] { QTest::mouseClick(w, Qt::RightButton, {}, QPoint(50, 30)); }, 0},
        {"released outside",
         [&] {
             QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 30));
             QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(150, 30));
         },
         0},
        {"Return", [&] { QTest::keyClick(w, Qt::Key_Return); }, 1},
        {"Enter", [&] { QTest::keyClick(w, Qt::Key_Enter); }, 1},
        {"Space", [&] { QTest::keyClick(w, Qt::Key_Space); }, 1},
        {"another key", [&] { QTest::keyClick(w, Qt::Key_Tab); }, 0},
        {"auto-repeated Space", [&] { autoRepeatedSpace(w); }, 1},
        {"plain: released outside, over the parent", [&] { dragOut(plain); }, 0, 1},
        {"plain: right button inside", [&] { QTest::mouseClick(plain, Qt::RightButton, {}, QPoint(50, 30)); }, 0, 1},
        {"kept: left button inside", [&] { QTest::mouseClick(kept, Qt::LeftButton, {}, QPoint(50, 30)); }, 1},
        {"kept: right button inside", [&] { QTest::mouseClick(kept, Qt::RightButton, {}, QPoint(50, 30)); }, 1},
        {"kept: released outside, over the parent", [&] { dragOut(kept); }, 0},
        {"kept: cannot tap, still keeps the release",
         [&] {
             keptAllowed = false;
             QTest::mouseClick(kept, Qt::LeftButton, {}, QPoint(50, 30));
             keptAllowed = true;
         },
         0},
        {"kept: Space", [&] { QTest::keyClick(kept, Qt::Key_Space); }, 1},
        {"kept: auto-repeated Space", [&] { autoRepeatedSpace(kept); }, 0},
        // A disabled widget takes no input, as its own handlers never ran.
        {"disabled: left button inside",
         [&] { disabled(plain, [&] { QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(50, 30)); }); }, 0, 1},
        {"disabled: Space", [&] { disabled(plain, [&] { QTest::keyClick(plain, Qt::Key_Space); }); }, 0},
        {"disabled parent: left button inside",
         [&] { disabled(host, [&] { QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(50, 30)); }); }, 0},
        {"kept, disabled: left button inside",
         [&] { disabled(kept, [&] { QTest::mouseClick(kept, Qt::LeftButton, {}, QPoint(50, 30)); }); }, 0, 1},
        // The drawn widgets keep every release, as their own handlers did.
        {"TileRow: left button inside", [&] { left(tile); }, 1},
        {"TileRow: Enter", [&] { QTest::keyClick(tile, Qt::Key_Enter); }, 1},
        {"TileRow: released outside", [&] { dragOut(tile); }, 0},
        {"TileRow: right button inside", [&] { QTest::mouseClick(tile, Qt::RightButton, {}, QPoint(10, 10)); }, 0},
        {"NavCard: left button inside", [&] { left(nav); }, 1},
        {"NavCard: Space", [&] { QTest::keyClick(nav, Qt::Key_Space); }, 1},
        {"NavCard: released outside", [&] { dragOut(nav); }, 0},
        {"SideButton: left button inside", [&] { left(side); }, 1},
        {"SideButton: Return", [&] { QTest::keyClick(side, Qt::Key_Return); }, 1},
        {"SideButton: auto-repeated Space", [&] { autoRepeatedSpace(side); }, 0},
        {"SideButton: released outside", [&] { dragOut(side); }, 0},
        {"SideToggle: left button inside", [&] { left(toggle); }, 1},
        {"SideToggle: auto-repeated Space", [&] { autoRepeatedSpace(toggle); }, 0},
        {"SideToggle: released outside", [&] { dragOut(toggle); }, 0},
        {"HomeLogo: left button inside", [&] { left(logo); }, 1},
        {"HomeLogo: Space", [&] { QTest::keyClick(logo, Qt::Key_Space); }, 1},
        {"HomeLogo: auto-repeated Space", [&] { autoRepeatedSpace(logo); }, 0},
        {"HomeLogo: released outside", [&] { dragOut(logo); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        taps = 0;
        host->releases = 0;
        c.act();
        EXPECT_EQ(taps, c.taps);
        EXPECT_EQ(host->releases, c.hostReleases) << "releases that went on to the parent";
    }
    EXPECT_EQ(kept->keys, (QList<int>{Qt::Key_Space})) << "a repeat of a press key reaches the widget";
    EXPECT_EQ(w->keys, (QList<int>{Qt::Key_Tab})) << "the press keys are the tap's, others the widget's";
    allowed = false;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(50, 30));
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(w->keys.last(), Qt::Key_Space) << "a widget that cannot tap gets its keys";
}

} // namespace
