/*
 * Checks how list screens follow writes to the store, from two sides. The first test runs a table
 * of writes against a table of screens and asks whether the screen's builder started a load and
 * whether the result equals a newly built screen. The second holds on to row widgets across a
 * single write and asks which of them survived. Both restart the store for each screen or case,
 * host the screen in a window from frame(), and call look() to let queued loads and deletions run
 * before they compare.
 */
#include "transfers_fixture.h"

#include "core/format.h"
#include "ui/costs/cost_tile.h"
#include "ui/costs/costs_page.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/show_more.h"
#include "ui/home/monthly_all.h"
#include "ui/sheets/reader_sheet_page.h"
#include "ui/sheets/sheet_list.h"
#include "ui/sheets/sheet_card.h"
#include "ui/sheets/sheets_page.h"
#include "ui/transfers/closures.h"
#include "ui/transfers/completed_transfers.h"
#include "ui/transfers/new_transfer.h"

#include <QApplication>
#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <cstring>
#include <functional>

using namespace Qt::StringLiterals;

using models::Channel;
using models::TransferScope;

namespace {

// One row of the screen table. builder casts the widget that make returned to its concrete class
// without a check, so both must name the same class. Character i of reloads answers for writes[i],
// so a write added to the table needs a character at the same place in each string.
struct Screen
{
    const char *name;
    std::function<QWidget *()> make;
    std::function<ui::RepoBuilder *(QWidget *)> builder;
    // Per write of the table below: 'R' it loads again, '-' it costs nothing.
    // A raw statement (a setting's write, a cost's flag) counts as moving
    // transferred figures too.
    const char *reloads;
    // Compared by what its widgets say rather than pixel by pixel: the
    // statements' table, rebuilt, lays its rows a pixel apart from a first
    // build's, and the new transfer's column, refilled, keeps its scroll bar
    // for a turn.
    bool byText = false;
};

// What the visible widgets say, in order.
QStringList textsOf(QWidget *root)
{
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root))
            continue;
        // A label or button gets its '|' even when its text is empty, so it still takes a place in
        // the list: a nameless label reading 5 gives "QLabel:|5". Other widgets appear only if
        // they have an accessible name.
        QString said = w->accessibleName();
        if (auto *l = qobject_cast<QLabel *>(w))
            said += QLatin1Char('|') + l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            said += QLatin1Char('|') + b->text();
        if (!said.isEmpty())
            out << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + said;
    }
    return out;
}

// window needs a layout, as frame() gives it. Adding the screen to that layout makes it the
// window's child, so the window deletes it.
QWidget *hosted(QWidget *window, QWidget *screen)
{
    window->layout()->addWidget(screen);
    screen->show();
    return screen;
}

} // namespace

class Reloads : public TransfersTest
{
public:
    // The window has no parent, so the caller owns it. Shown and fresh screens get the same size
    // and margins from here, which the pixel comparison depends on.
    QWidget *frame(int width = 1360)
    {
        auto *w = new QWidget;
        w->setLayoutDirection(Qt::RightToLeft);
        w->setAutoFillBackground(true);
        auto *col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        w->resize(width, 860);
        w->show();
        return w;
    }
    // Runs the event loop by hand, then renders. processEvents() alone does not deliver deferred
    // deletions here, so they are sent explicitly. Several rounds are made because what runs in
    // one can queue more work for the next.
    static QImage look(QWidget *w)
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        return w->grab().toImage();
    }
};

// Every kind of write against every list screen: the screen loads again
// exactly when the write touched a table it reads (a sheet's page: rows of
// its own sheet, so a cost outside the sheets costs it nothing), and what it
// shows then is what a screen built afresh shows.
TEST_F(Reloads, EachWriteReloadsOnlyTheScreensThatReadItAndNoneIsStale)
{
    // seed() refills these for each screen, and the lambdas below hold them by reference, so
    // tables built once use the ids of the current store.
    QString open, cost, closure;
    models::Reader pulled;
    // The same store for every screen: an open sheet, a transferred one, a
    // ready one, a ready cost and a closure.
    const auto seed = [&] {
        open = readySheet(Channel::cash, "2026-03-03", {{"a", 1500}, {"b", 700}});
        repo.setSheetReady(open, false);
        readySheet(Channel::cash, "2026-03-04", {{"a", 900}, {"c", 400}});
        // Runs while only the 2026-03-04 sheet is ready. The 2026-03-05 sheet and the cost come
        // later and so are still ready when the writes begin.
        repo.transfer(TransferScope::cash, QStringLiteral("2026-03-04"));
        readySheet(Channel::cash, "2026-03-05", {{"b", 300}});
        cost = readyCost(5);
        closure = repo.saveClosure({}, models::ClosureKind::half, TransferScope::cash, QStringLiteral("2026-03-01"),
                                   QStringLiteral("2026-03-15"));
        pulled = readers.value(QStringLiteral("c"));
    };

    // Reset to 0 for each screen, so the first write stores 1500 + 100 * 1 = 1600, a figure unlike
    // the seeded 1500 and 700.
    int step = 0;
    struct Write
    {
        const char *name;
        std::function<void()> run;
    };
    const std::vector<Write> writes = {
        {"a reader row saved on an open sheet",
         [&] {
             repo.saveReaderRow(open, repo.readerRows(open).constFirst().id, readers.value(QStringLiteral("a")),
                                models::LoadSums::of(models::AccountType::home, 1500 + 100 * ++step), 1);
         }},
        {"a cost made editable", [&] { repo.setCostsReady({cost}, false); }},
        {"a closure saved",
         [&] {
             repo.saveClosure(closure, models::ClosureKind::month, TransferScope::cash, QStringLiteral("2026-03-01"),
                              QStringLiteral("2026-03-31"));
         }},
        {"a setting no list reads", [&] { repo.saveSettings({{QStringLiteral("refused_seen"), QStringLiteral("7")}}); }},
        {"a person pulled with a new name",
         [&] {
             // The local row is marked synced, and the incoming copy is dated 2099, far later than
             // the stored one, with the synced column taken out. The ASSERT below leaves only this
             // lambda, so the checks in the loop still run after a failure.
             repo.exec(QStringLiteral("UPDATE readers SET synced = 1 WHERE id = ?"), {pulled.id});
             Row row = repo.queryOne(QStringLiteral("SELECT * FROM readers WHERE id = ?"), {pulled.id});
             row.insert(QStringLiteral("name"), u"سعد الجديد"_s);
             row.insert(QStringLiteral("updated_at"), QStringLiteral("2099-01-01T00:00:00.000"));
             row.remove(QStringLiteral("synced"));
             ASSERT_TRUE(repo.applyRemote(QStringLiteral("readers"), {row}));
         }},
        {"a raw statement on the closures",
         [&] {
             // Sets the column to itself: no value changes, yet the last three screens in the
             // table are expected to load again.
             repo.exec(QStringLiteral("UPDATE closures SET kind = kind"));
             repo.notify();
         }},
        {"the ready day transferred", [&] { repo.transfer(TransferScope::cash, QStringLiteral("2026-03-06")); }},
    };

    // Reading one string through: costs has "-R----R", so the second write (a cost made editable)
    // and the seventh (the transfer) must start a load and the other five must not. The reader
    // sheet's make reads open when it is called, after seed(), so it opens the sheet of the
    // current round.
    const std::vector<Screen> screens = {
        {"sheets page", [] { return new ui::SheetsPage(Channel::cash); },
         [](QWidget *w) { return static_cast<ui::SheetsPage *>(w)->list(0)->builder(); }, "RR----R"},
        {"reader sheet", [&] { return new ui::ReaderSheetPage(open); },
         [](QWidget *w) { return static_cast<ui::ReaderSheetPage *>(w)->builder(); }, "R--RR-R"},
        {"costs", [] { return new ui::CostsPage(TransferScope::cash); },
         [](QWidget *w) { return static_cast<ui::CostsPage *>(w)->builder(); }, "-R----R"},
        {"new transfer", [] { return new ui::NewTransfer(TransferScope::cash); },
         [](QWidget *w) { return static_cast<ui::NewTransfer *>(w)->builder(); }, "RR-RR-R", true},
        {"completed transfers", [] { return new ui::Completed(TransferScope::cash); },
         [](QWidget *w) { return static_cast<ui::Completed *>(w)->builder(); }, "-R-RRRR"},
        {"closures", [] { return new ui::Closures(TransferScope::cash); },
         [](QWidget *w) { return static_cast<ui::Closures *>(w)->builder(); }, "-RRRRRR"},
        {"statements, every reader's month", [] { return new ui::MonthlyAll(); },
         [](QWidget *w) { return static_cast<ui::MonthlyAll *>(w)->builder(); }, "-R-RRRR", true},
    };

    for (const Screen &screen : screens) {
        SCOPED_TRACE(screen.name);
        restart();
        seed();
        step = 0;
        ASSERT_EQ(std::strlen(screen.reloads), writes.size());
        // This window is not m_window, so TearDown() does not close it. The unique_ptr ends it
        // with the round, before the next restart() removes the store's folder.
        std::unique_ptr<QWidget> shown(frame());
        QWidget *page = hosted(shown.get(), screen.make());
        look(shown.get());
        ui::RepoBuilder *builder = screen.builder(page);
        ASSERT_EQ(builder->state(), ui::RepoBuilder::State::Data);
        // The shown screen lives through all the writes, so their effects add up, while a fresh
        // one is built after each write from the same store.
        for (size_t i = 0; i < writes.size(); ++i) {
            SCOPED_TRACE(writes[i].name);
            const int before = builder->loadsStarted();
            writes[i].run();
            // look() comes before the count is read, since a load may start only once queued
            // events run. The check is for more loads than before, so two loads for one write also
            // pass as 'R'.
            const QImage after = look(shown.get());
            EXPECT_EQ(builder->loadsStarted() > before, screen.reloads[i] == 'R');
            std::unique_ptr<QWidget> fresh(frame());
            hosted(fresh.get(), screen.make());
            if (screen.byText) {
                look(fresh.get());
                EXPECT_EQ(textsOf(fresh.get()), textsOf(shown.get())) << "shows other content than a fresh build";
                continue;
            }
            const QImage anew = look(fresh.get());
            EXPECT_TRUE(anew == after) << "shows other content than a fresh build";
            // The file names are fixed, so a later mismatch overwrites the pictures of an earlier
            // one.
            if (anew != after && !qEnvironmentVariableIsEmpty("VARNOD_SHOTS")) {
                after.save(qEnvironmentVariable("VARNOD_SHOTS") + QStringLiteral("/stale_shown.png"));
                anew.save(qEnvironmentVariable("VARNOD_SHOTS") + QStringLiteral("/stale_fresh.png"));
            }
        }
    }
}

namespace {

// The rows a list shows, in order.
QList<QWidget *> rowsOf(ui::PagedListView *list)
{
    // A null list gives no rows, which the size check in the test then reports.
    QList<QWidget *> out;
    for (int i = 0; list && list->row(i); ++i)
        out << list->row(i);
    return out;
}

} // namespace

// A save changes the widgets of the row it changed and of nothing else: the
// other rows keep their very widgets (and so their focus, hover and place).
TEST_F(Reloads, ASaveRebuildsOnlyTheRowItChanged)
{
    // One write against one screen. rows is called before and after the write, and changed is an
    // index into what it returns, so the two calls must list the rows in the same order.
    struct Case
    {
        const char *name;
        // Builds the store and the screen; returns the screen's rows.
        std::function<QWidget *(QWidget *window)> open;
        std::function<QList<QWidget *>(QWidget *screen)> rows;
        std::function<void()> write;
        int changed; // the row whose widget is new; -1 none
        // What the screen shows after the write, when a kept row took it in place.
        std::function<void(QWidget *screen)> shows;
    };
    // Shared by the cases and refilled by each open. sheets holds whatever ids the case's write
    // needs: sheets, a closure or costs.
    QStringList sheets, rowIds;
    const auto threeOpenSheets = [&] {
        sheets.clear();
        rowIds.clear();
        for (const char *day : {"2026-03-01", "2026-03-02", "2026-03-03"}) {
            const QString id = readySheet(Channel::cash, day, {{"a", 1000}});
            repo.setSheetReady(id, false);
            sheets << id;
            rowIds << repo.readerRows(id).constFirst().id;
        }
    };
    const auto threeTransfers = [&] {
        sheets.clear();
        rowIds.clear();
        for (const char *day : {"2026-03-01", "2026-03-02", "2026-03-03"}) {
            const QString id = readySheet(Channel::cash, day, {{"a", 1000}});
            // Transferring inside the loop, while just the new sheet is ready, gives each day a
            // transfer of its own.
            repo.transfer(TransferScope::cash, QString::fromLatin1(day));
            sheets << id;
            rowIds << repo.readerRows(id).constFirst().id;
        }
    };
    const std::vector<Case> cases = {
        {"sheets page: a row saved on the middle day's sheet",
         [&](QWidget *w) {
             threeOpenSheets();
             return hosted(w, new ui::SheetsPage(Channel::cash));
         },
         [](QWidget *s) {
             ui::RepoBuilder *b = static_cast<ui::SheetsPage *>(s)->list(0)->builder();
             return rowsOf(b->content()->findChild<ui::PagedListView *>(QStringLiteral("SheetPages")));
         },
         [&] {
             repo.saveReaderRow(sheets.at(1), rowIds.at(1), readers.value(QStringLiteral("a")),
                                models::LoadSums::of(models::AccountType::home, 2500), 1);
         },
         // The card keeps its widgets and takes the sheet's new figures.
         -1,
         [&](QWidget *s) {
             ui::SheetCard *card = nullptr;
             for (ui::SheetCard *c : s->findChildren<ui::SheetCard *>())
                 if (c->sheet().id == sheets.at(1))
                     card = c;
             ASSERT_NE(card, nullptr);
             EXPECT_EQ(card->sheet().total, 2500);
             QStringList texts;
             for (const QLabel *l : card->findChildren<QLabel *>())
                 texts << l->text();
             // The model's total could be right while the labels still show 1000, so the displayed
             // text is checked as well.
             EXPECT_TRUE(texts.join(u'|').contains(format::moneyIqd(2500))) << texts.join(u'|').toStdString();
         }},
        {"completed transfers: a row of the first transfer pulled anew",
         [&](QWidget *w) {
             threeTransfers();
             return hosted(w, new ui::Completed(TransferScope::cash));
         },
         [](QWidget *s) { return rowsOf(static_cast<ui::Completed *>(s)->list()); },
         [&] {
             // Changes the row of the oldest of the three transfers. The newest comes first on the
             // screen, so the widget to be replaced is the last one, index 2.
             repo.upsert(QStringLiteral("reader_rows"), rowIds.at(0), {{QStringLiteral("home_amount"), 4000}});
             repo.notify();
         },
         2, {}},
        {"closures: the newest month's closure changed",
         [&](QWidget *w) {
             repo.saveClosure({}, models::ClosureKind::half, TransferScope::cash, QStringLiteral("2026-02-01"),
                              QStringLiteral("2026-02-15"));
             sheets = {repo.saveClosure({}, models::ClosureKind::half, TransferScope::cash,
                                        QStringLiteral("2026-03-01"), QStringLiteral("2026-03-15"))};
             return hosted(w, new ui::Closures(TransferScope::cash));
         },
         [](QWidget *s) {
             QList<QWidget *> out;
             ui::ShowMore *list = static_cast<ui::Closures *>(s)->groupList();
             for (int i = 0; list && list->row(i); ++i)
                 out << list->row(i);
             return out;
         },
         [&] {
             // Only the start moves, from 1 to 2 March. Row 0, the newest month, must be new, and
             // February's row must keep its widget.
             repo.saveClosure(sheets.at(0), models::ClosureKind::half, TransferScope::cash,
                              QStringLiteral("2026-03-02"), QStringLiteral("2026-03-15"));
         },
         0, {}},
        {"costs: one cost made ready",
         [&](QWidget *w) {
             sheets.clear();
             for (int type : {1, 5, 6}) {
                 sheets << readyCost(type);
                 repo.setCostsReady({sheets.last()}, false);
             }
             return hosted(w, new ui::CostsPage(TransferScope::cash));
         },
         [](QWidget *s) {
             QList<QWidget *> out;
             for (ui::CostTile *t : static_cast<ui::CostsPage *>(s)->tiles())
                 out << t;
             return out;
         },
         [&] { repo.setCostsReady({sheets.at(1)}, true); }, -1, {}},
        {"new transfer: a row saved on a sheet not ready",
         [&](QWidget *w) {
             threeOpenSheets();
             // Only the first sheet is ready and the write goes to the third. The first test
             // expects this screen to load again on such a write; here that load may not replace a
             // single widget, so rows returns every descendant.
             repo.setSheetReady(sheets.at(0), true);
             return hosted(w, new ui::NewTransfer(TransferScope::cash));
         },
         [](QWidget *s) {
             QList<QWidget *> out;
             for (QWidget *c : static_cast<ui::NewTransfer *>(s)->findChildren<QWidget *>())
                 out << c;
             return out;
         },
         [&] {
             repo.saveReaderRow(sheets.at(2), rowIds.at(2), readers.value(QStringLiteral("a")),
                                models::LoadSums::of(models::AccountType::home, 2500), 1);
         },
         -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        std::unique_ptr<QWidget> shown(frame());
        QWidget *screen = c.open(shown.get());
        look(shown.get());
        const QList<QWidget *> before = c.rows(screen);
        ASSERT_GE(before.size(), 2);
        // Guards turn null when a widget is destroyed. They prove that the replaced row was
        // deleted, not just taken out of the list; the pointers in before are compared by address
        // and not dereferenced after the write.
        QList<QPointer<QWidget>> guards;
        for (QWidget *w : before)
            guards << w;
        c.write();
        look(shown.get());
        const QList<QWidget *> now = c.rows(screen);
        ASSERT_EQ(now.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            if (i == c.changed) {
                EXPECT_NE(now.at(i), before.at(i)) << "row " << i << " shows old content";
                EXPECT_TRUE(guards.at(i).isNull()) << "the replaced widget is gone";
            } else {
                EXPECT_EQ(now.at(i), before.at(i)) << "row " << i << " was rebuilt";
            }
        }
        if (c.shows)
            c.shows(screen);
    }
}
