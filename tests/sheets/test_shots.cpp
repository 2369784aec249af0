// The sheet screens rendered for a person to look at, wide and narrow, light
// and dark. Runs only when VARNOD_SHOTS names a folder.
#include "sheets_fixture.h"
#include "load_sums.h"

#include "core/format.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/sheets/calc_transfers_page.h"
#include "ui/sheets/list_editor.h"
#include "ui/sheets/lists_sheet_page.h"
#include "ui/sheets/reader_sheet_page.h"
#include "ui/sheets/sheets_page.h"

#include <QTabBar>

using namespace models;
using namespace ui;
using sheetstest::SheetsTest;
using testing_support::waitUntil;
using testing_support::sums;

namespace {

// Shared data for the screen pictures. SetUp builds one set of sheets, one for each state a screen
// has to show, and the test then renders pages that read them by id. The members hold the records
// as they were when made, so the test asks the repository again for rows, totals and payments.
class Shots : public SheetsTest
{
protected:
    void SetUp() override
    {
        SheetsTest::SetUp();
        // An unset variable and an empty one both count as empty. The skip comes after the base
        // SetUp, and since it is raised inside SetUp the test body does not run at all.
        if (qEnvironmentVariableIsEmpty("VARNOD_SHOTS"))
            GTEST_SKIP() << "VARNOD_SHOTS names no folder";
        // Fixes the clock on 9 March 2026, the date of the open, cards and costs sheets.
        clock->set(testing_support::localMicros(2026, 3, 9, 10));
        const QStringList names{"علي حسين", "سعد كاظم الموسوي", "منتظر جبار", "حيدر عبد الأمير", "زينب كريم"};
        for (int i = 0; i < names.size(); ++i)
            readers << person(names.at(i), QString::number(101 + i));
        cashier = person(QStringLiteral("منى عادل"), QString(), PersonRole::cashier);
        // The order matters: the transfer runs while this is the only sheet made here, so the open
        // and ready sheets that follow stay untransferred.
        moved = sheet(Channel::cash, QStringLiteral("2026-03-02"));
        fill(moved);
        repo().setSheetReady(moved.id, true);
        repo().transfer(TransferScope::cash, QStringLiteral("2026-03-03"));
        open = sheet(Channel::cash, QStringLiteral("2026-03-09"));
        fill(open);
        ready = sheet(Channel::cash, QStringLiteral("2026-03-08"));
        fill(ready);
        repo().setSheetReady(ready.id, true);
        // Holds the second row, so the ready sheet shows a held row next to ordinary ones. It
        // needs the rows that fill has just added.
        repo().setRowHeld(repo().readerRows(ready.id).at(1), true);
        cards = sheet(Channel::ePayments, QStringLiteral("2026-03-09"));
        repo().savePayment(cards.id, {}, QStringLiteral("59012345678"), AccountType::home, 45000, cashier,
                           QStringLiteral("كريم ناصر"));
        repo().savePayment(cards.id, {}, QStringLiteral("59012345679"), AccountType::commercialHigh, 1250000, cashier,
                           {});
        // Nothing is entered on this sheet here, so its screen is drawn without entries of this
        // setup.
        costs = sheet(Channel::overrunCosts, QStringLiteral("2026-03-09"));
        // A day of the third reader, dated the day before the clock: 14 bills, with 182000 and
        // 96000 making 278000.
        const QString day = repo().upsert(QStringLiteral("reader_days"), {},
                                          {{QStringLiteral("reader_id"), readers.at(2).id},
                                           {QStringLiteral("date"), QStringLiteral("2026-03-08")},
                                           {QStringLiteral("status"), QStringLiteral("cashbox")},
                                           {QStringLiteral("bills_count"), 14},
                                           {QStringLiteral("home_amount"), 182000},
                                           {QStringLiteral("commercial_amount"), 96000},
                                           {QStringLiteral("sent_at"), repo().now()}});
        Q_UNUSED(day);
    }
    void fill(const Sheet &s)
    {
        // The loads leave different positions at zero, so the rows do not look alike. Four loads
        // go to the first four readers, and the fifth reader gets no row.
        const QList<LoadSums> amounts{sums(125000, 40000, 0, 0, 0, 0), sums(98000, 0, 15000, 0, 250000, 0),
                                      sums(0, 0, 0, 0, 0, 740000), sums(61000, 22000, 0, 9000, 0, 0)};
        for (int i = 0; i < amounts.size(); ++i)
            row(s, readers.at(i), amounts.at(i), 10 + i);
        // One payment carries a name and the other none, so both forms appear in the pictures. The
        // list editor picture opens the entry at index 1, so at least two are needed.
        repo().savePayment(s.id, {}, QStringLiteral("59011112222"), AccountType::home, 35000, cashier,
                           QStringLiteral("أبو أحمد"));
        repo().savePayment(s.id, {}, QStringLiteral("59011113333"), AccountType::industrial, 410000, cashier, {});
    }
    void take(QWidget *page, const QString &name, const std::function<void(QWidget *)> &before = {})
    {
        // Four pictures for each name, two themes by two widths: reader_open gives
        // reader_open_1360_light first and reader_open_420_dark last.
        for (const bool dark : {false, true}) {
            for (const int width : {1360, 420}) {
                looks(dark);
                QWidget *p = page;
                (void)p;
                // The page is made anew for each picture, after the theme is set, so a tab
                // switched or an editor opened by the callback does not carry over to the next
                // one.
                QWidget *win = host(makePage(), width, 900);
                // The page settles before the callback looks for its widgets, and once more
                // afterwards so that the change is in the picture.
                settle(300);
                if (before)
                    before(win);
                settle(300);
                shot(win, QStringLiteral("%1_%2_%3").arg(name).arg(width).arg(dark ? "dark" : "light"));
            }
        }
    }
    // Called four times for each name, so it must return a new page on every call.
    std::function<QWidget *()> makePage;
    QList<Reader> readers;
    Reader cashier;
    Sheet open, ready, moved, cards, costs;
};

} // namespace

TEST_F(Shots, SheetScreens)
{
    const auto each = [this](const QString &name, std::function<QWidget *()> make,
                             std::function<void(QWidget *)> before = {}) {
        makePage = std::move(make);
        take(nullptr, name, before);
    };
    each(QStringLiteral("sheets_untransferred"), [] { return new SheetsPage(Channel::cash); });
    // Same page as above, switched to its second tab. The tab bar is found by its object name,
    // which has to stay SheetTabs.
    each(QStringLiteral("sheets_transferred"), [] { return new SheetsPage(Channel::cash); },
         [](QWidget *win) { win->findChild<QTabBar *>(QStringLiteral("SheetTabs"))->setCurrentIndex(1); });
    each(QStringLiteral("reader_open"), [this] { return new ReaderSheetPage(open.id); });
    each(QStringLiteral("reader_ready_held"), [this] { return new ReaderSheetPage(ready.id); });
    each(QStringLiteral("reader_transferred"), [this] { return new ReaderSheetPage(moved.id); });
    // The picture is taken only after this callback returns, so the editor has to open without
    // blocking. The total and the row are both taken at index 1.
    each(QStringLiteral("row_editor"), [this] { return new ReaderSheetPage(open.id); }, [this](QWidget *win) {
        auto *page = win->findChild<ReaderSheetPage *>();
        ReaderTotal t = repo().sheetReaderTotals(open.id).at(1);
        ReaderSheetPage::editRow(page, repo().sheet(open.id), t, repo().readerRows(open.id).at(1));
    });
    each(QStringLiteral("list_editor"), [this] { return new ReaderSheetPage(open.id); }, [this](QWidget *win) {
        auto *page = win->findChild<ReaderSheetPage *>();
        sheets_page::editList(page, repo().sheet(open.id), repo().payments(open.id).at(1));
    });
    each(QStringLiteral("lists_sheet"), [this] { return new ListsSheetPage(cards.id); });
    each(QStringLiteral("cost_sheet"), [this] { return new ListsSheetPage(costs.id); });
    each(QStringLiteral("calc_transfers"), [] { return new CalcTransfersPage(); });
}
