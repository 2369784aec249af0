/*
 * Builds whole statements from records saved in a repository and checks their titles, file names,
 * intros, info pairs and tables. The fixture sets the clock, then saves the branch settings and
 * three people that the tests share. A test opens sheets, saves rows, payments or costs, marks the
 * sheets ready, and only then asks for a report or makes a transfer. All of this state sits in the
 * Repo instance, so the order of the calls decides what a statement contains, and pending content
 * is read before the transfer that takes it.
 */
#include "load_sums.h"
#include "testsupport.h"

#include "data/store/repo.h"
#include "printing/book_statements.h"
#include "printing/report_printer.h"

#include <QDir>
#include <QFile>

using namespace reports;
using namespace models;
using testing_support::sums;

namespace {

QStringList columnLabels(const ReportTable &t)
{
    QStringList out;
    for (const ReportColumn &c : t.columns)
        out.append(c.label);
    return out;
}

QString infoOf(const Report &r, const QString &label)
{
    for (const InfoPair &p : r.info)
        if (p.first == label)
            return p.second;
    return QStringLiteral("<none>");
}

// Returns a copy of the first match. A table with no caption at all does not match, not even an
// empty search text, because an unset optional is unequal to every value.
std::optional<ReportTable> captioned(const Report &r, const QString &caption)
{
    for (const ReportTable &t : r.tables)
        if (t.caption == caption)
            return t;
    return std::nullopt;
}

} // namespace

class Statements : public testing_support::TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        // Set before anything is saved or printed, because some file names take the current day.
        // The cost lists expect 2026-03-05 without being given a date.
        clock->set(testing_support::localMicros(2026, 3, 5, 10));
        openRepo();
        repo().saveSettings({{QStringLiteral("branch_name"), QStringLiteral("فرع مبيعات الكرادة")},
                             {QStringLiteral("governorate"), QStringLiteral("بغداد")}});
        ali = person(QStringLiteral("علي"), QStringLiteral("12"));
        sami = person(QStringLiteral("سامي"), QStringLiteral("14"));
        huda = person(QStringLiteral("هدى"), QString(), PersonRole::cashier);
    }
    Repo &repo() { return Repo::instance(); }
    // saveReader gives back only an id, so the full record is looked up afterwards. The lookup
    // must use the same role as the save: a cashier such as huda is searched for among cashiers.
    // If nothing matches, the result is an empty Reader.
    Reader person(const QString &name, const QString &seal, PersonRole role = PersonRole::reader)
    {
        const QString id = repo().saveReader({}, name, seal, role, true);
        for (const Reader &r : repo().readers(false, role))
            if (r.id == id)
                return r;
        return {};
    }
    QString sheetOf(Channel c, const QString &day) { return repo().openSheet(c, day).id; }
    // Saves a cost in one of two states. With an empty sheetId it belongs to no sheet, stores a
    // null sheet_id and is ready at once. With a sheetId it starts with ready at 0, and the test
    // marks the sheet itself ready later.
    QString costOn(const QString &sheetId, const QString &day, qint64 amount, TransferScope scope)
    {
        return repo().upsert(QStringLiteral("costs"), {},
                             {{QStringLiteral("sheet_id"), sheetId.isEmpty() ? QVariant() : QVariant(sheetId)},
                              {QStringLiteral("date"), day},
                              {QStringLiteral("type"), 5},
                              {QStringLiteral("account_no"), QStringLiteral("959000000001")},
                              {QStringLiteral("name"), QStringLiteral("زبون")},
                              {QStringLiteral("amount"), amount},
                              {QStringLiteral("rename_fee"), amount},
                              {QStringLiteral("scope"), name(scope)},
                              {QStringLiteral("ready"), sheetId.isEmpty() ? 1 : 0}});
    }
    // Keeps a statement's pages as PNG and its PDF under VARNOD_SHOTS.
    static void keep(const Report &r, const QString &name)
    {
        // Unless the variable is set, nothing is drawn or written, so ordinary runs skip the
        // rendering.
        const QString dir = qEnvironmentVariable("VARNOD_SHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        const QList<QByteArray> pages = ReportPrinter::pagesNow(r, ReportPrinter::loadLogo());
        QFile f(QDir(dir).filePath(name + QStringLiteral(".pdf")));
        if (f.open(QIODevice::WriteOnly))
            f.write(ReportPrinter::pdfNow(pages));
    }

    Reader ali, sami, huda;
};

TEST_F(Statements, SheetStatementsByChannel)
{
    struct Case
    {
        Channel channel;
        QString title;
        QString subject;
        QString firstCaption; // of the first table; empty: none
    };
    // Three channels expect a first table without a caption: ePayments and the two cost channels.
    // ePayments also shares its title and subject with eReaders, so the file name is what tells
    // those two statements apart.
    const Case cases[] = {
        {Channel::cash, "الجباية اليومية", "مبلغ الجباية اليومي", "قارئو المقياس"},
        {Channel::eReaders, "الجباية الإلكترونية اليومية", "مبلغ الجباية الإلكترونية اليومي", "قارئو المقياس"},
        {Channel::ePayments, "الجباية الإلكترونية اليومية", "مبلغ الجباية الإلكترونية اليومي", ""},
        {Channel::overruns, "التجاوزات اليومية", "مبلغ التجاوزات اليومي", "قارئو المقياس"},
        {Channel::eOverruns, "التجاوزات الإلكترونية اليومية", "مبلغ التجاوزات الإلكترونية اليومي", "قارئو المقياس"},
        {Channel::overrunCosts, "كلف التجاوزات اليومية", "كلف التجاوزات اليومية", ""},
        {Channel::eOverrunCosts, "كلف التجاوزات الإلكترونية اليومية", "كلف التجاوزات الإلكترونية اليومية", ""},
    };
    for (const Case &c : cases) {
        // The sheets are left empty on purpose: even without rows, each channel must give a
        // complete heading and at least one table.
        const Sheet sheet = repo().openSheet(c.channel, QStringLiteral("2026-03-05"));
        const Report r = sheetReport(sheet);
        EXPECT_EQ(r.fileName, QStringLiteral("varnod_") + code(c.channel) + QStringLiteral("_2026-03-05"));
        EXPECT_EQ(r.title, c.title);
        // The intro joins the subject, the branch text with its leading space, and the weekday and
        // date. The branch loses its prefix words first, so the saved "فرع مبيعات الكرادة" appears
        // as "لمبيعات الكرادة".
        EXPECT_EQ(r.intro, QStringLiteral("ندرج لكم ") + c.subject +
                               QStringLiteral(" لمبيعات الكرادة ليوم الخميس الموافق 2026/03/05"));
        EXPECT_EQ(infoOf(r, QStringLiteral("التاريخ")), QStringLiteral("الخميس 2026/03/05"));
        EXPECT_EQ(r.branch, QStringLiteral("الكرادة"));
        EXPECT_EQ(r.governorate, QStringLiteral("بغداد"));
        // A fatal check, because the lines below index the first table and must not run on an
        // empty list.
        ASSERT_FALSE(r.tables.isEmpty());
        // value_or turns a missing caption into an empty string, which is how the cases above
        // write "none".
        EXPECT_EQ(r.tables[0].caption.value_or(QString()), c.firstCaption) << int(c.channel);
        // With no caption to go by, the tables are recognised by their columns: cost sheets start
        // with the date, and the card payment sheet ends with the amount.
        if (c.channel == Channel::overrunCosts || c.channel == Channel::eOverrunCosts) {
            EXPECT_EQ(columnLabels(r.tables[0]).first(), QStringLiteral("التاريخ"));
        }
        if (c.channel == Channel::ePayments) {
            EXPECT_EQ(columnLabels(r.tables[0]).last(), QStringLiteral("المبلغ"));
        }
    }
}

TEST_F(Statements, ASheetListsEveryReaderAndLeavesHeldRowsOut)
{
    const QString id = sheetOf(Channel::cash, QStringLiteral("2026-03-05"));
    repo().saveReaderRow(id, {}, ali, sums(50000), 3);
    const QString held = repo().saveReaderRow(id, {}, sami, sums(7000), 1);
    repo().savePayment(id, {}, QStringLiteral("101"), AccountType::commercial, 2500, huda, QStringLiteral("زيد"));
    repo().setSheetReady(id, true);
    // setRowHeld takes the whole row, while saveReaderRow returned only its id, so the row is read
    // back and matched first.
    for (const ReaderRow &row : repo().readerRows(id))
        if (row.id == held)
            repo().setRowHeld(row, true);

    const Report r = sheetReport(repo().sheet(id));
    const ReportTable &main = r.tables[0];
    ASSERT_EQ(main.rows.size(), 3); // both readers, then the cash box
    EXPECT_EQ(main.rows[0].mid(1, 2), (QStringList{"علي", "50,000"}));
    // Sami's only row is held, yet he keeps his numbered line with blank cells. His 7,000 must not
    // appear anywhere.
    EXPECT_EQ(main.rows[1], (QStringList{"2", "سامي", "", "", "", "", "", ""}));
    EXPECT_EQ(main.rows[2], (QStringList{"3", "الصندوق", "", "2,500", "", "", "2,500", "1"}));
    // Column 6 is the overall amount: 50,000 from Ali plus 2,500 from the cash box. The held 7,000
    // would have made it 59,500.
    EXPECT_EQ(main.totals->at(6), QStringLiteral("52,500"));
    // The main table shows the payment under the cash box, while this second table breaks it down
    // by cashier.
    EXPECT_EQ(captioned(r, QStringLiteral("الصندوق"))->rows[0].at(1), QStringLiteral("هدى"));
    keep(r, QStringLiteral("statement-sheet"));
}

TEST_F(Statements, PendingAndCompletedTransfers)
{
    // Nothing ready: no days, and the intro names none (no " عن ").
    const Report empty = pendingTransferReport(TransferScope::cash, QStringLiteral("2026-03-05"));
    EXPECT_EQ(infoOf(empty, QStringLiteral("الأيام")), QStringLiteral("—"));
    // A pending statement has no transfer number yet, so the pair is left out rather than shown
    // empty.
    EXPECT_EQ(infoOf(empty, QStringLiteral("رقم الترحيل")), QStringLiteral("<none>"));
    EXPECT_EQ(empty.intro, QStringLiteral("ندرج لكم كشف الترحيل لمبيعات الكرادة بتاريخ 2026/03/05"));
    EXPECT_EQ(empty.fileName, QStringLiteral("varnod_cash_transfer_2026-03-05"));
    EXPECT_EQ(empty.title, QStringLiteral("كشف الترحيل (قبل الترحيل)"));

    QList<Reader> many{ali, sami};
    // With Ali and Sami this makes 62 readers, enough rows to run the finished statement over
    // several pages.
    for (int i = 0; i < 60; ++i)
        many.append(person(QStringLiteral("قارئ ") + QString::number(i + 1), QString::number(100 + i)));
    for (const QString &day : {QStringLiteral("2026-03-03"), QStringLiteral("2026-03-04")}) {
        const QString id = sheetOf(Channel::cash, day);
        for (int i = 0; i < many.size(); ++i) {
            LoadSums s = sums(10000 + i);
            // Every seventh reader, from index 0 to 56, also gets an industrial amount. Those nine
            // are what makes the high-load table appear.
            if (i % 7 == 0)
                s.industrial = 3000;
            repo().saveReaderRow(id, {}, many[i], s, 2);
        }
        repo().savePayment(id, {}, QStringLiteral("101"), AccountType::home, 5000, huda, QStringLiteral("زيد"));
        repo().setSheetReady(id, true);
    }
    // A cash cost needs no sheet to be pending, so this one is counted beside the two sheets and
    // their two payments.
    costOn({}, QStringLiteral("2026-03-04"), 25000, TransferScope::cash);

    const TransferContent pending = pendingContent(TransferScope::cash);
    EXPECT_EQ(pending.sheets.size(), 2);
    EXPECT_EQ(pending.payments.size(), 2);
    EXPECT_EQ(pending.costs.size(), 1);
    const Report before = pendingTransferReport(TransferScope::cash, QStringLiteral("2026-03-05"));
    // The range comes from the days of the ready sheets, 3 and 4 March, not from the statement
    // date of 5 March.
    EXPECT_TRUE(before.intro.endsWith(QStringLiteral(" عن من 2026/03/03 إلى 2026/03/04 (2 يوم)")));
    // The count column moves after the name in the tables that end with it.
    EXPECT_EQ(columnLabels(before.tables[0]).mid(0, 3), (QStringList{"ت", "الاسم", "عدد القوائم"}));
    // This table has no count column at its end, so its total stays last.
    EXPECT_EQ(columnLabels(*captioned(before, QStringLiteral("جدول الأحمال العالية"))).last(), QStringLiteral("الكلي"));

    // The pending report is built before this call, so its tables can be compared with those of
    // the finished transfer.
    const QString transferId = repo().transfer(TransferScope::cash, QStringLiteral("2026-03-05"));
    Transfer made;
    // transfer() returns just an id. The number used in the file name and intro comes from the
    // full record, found here among the transfers of the same scope.
    for (const Transfer &t : repo().transfers(TransferScope::cash))
        if (t.id == transferId)
            made = t;
    const Report after = transferReport(made);
    EXPECT_EQ(after.fileName, QStringLiteral("varnod_cash_transfer_") + made.number());
    EXPECT_EQ(infoOf(after, QStringLiteral("رقم الترحيل")), made.number());
    EXPECT_TRUE(after.intro.startsWith(QStringLiteral("ندرج لكم كشف الترحيل المرقم ") + made.number() +
                                       QStringLiteral(" لمبيعات الكرادة بتاريخ 2026/03/05 عن ")));
    EXPECT_EQ(after.title, QStringLiteral("كشف الترحيل"));
    EXPECT_EQ(after.tables.size(), before.tables.size());
    // Making the transfer must not change the figures: the totals shown beforehand and afterwards
    // have to be equal.
    EXPECT_EQ(after.tables[0].totals, before.tables[0].totals);
    // A null image is enough for the logo here, as the test needs only the page breaks.
    const ReportPage layout(after, QImage());
    EXPECT_EQ(layout.paginate().size(), 3);
    keep(after, QStringLiteral("statement-transfer"));
}

TEST_F(Statements, ElectronicPendingContentHoldsTheCardPaymentsTheTransferMoves)
{
    const QString readers = sheetOf(Channel::eReaders, QStringLiteral("2026-03-04"));
    repo().saveReaderRow(readers, {}, ali, sums(1000), 1);
    repo().savePayment(readers, {}, QStringLiteral("201"), AccountType::home, 300, huda, {});
    repo().setSheetReady(readers, true);
    // This sheet is opened second but has the earlier day, so the order of the payments shows
    // whether they follow the sheet day or the order of saving.
    const QString cards = sheetOf(Channel::ePayments, QStringLiteral("2026-03-03"));
    repo().savePayment(cards, {}, QStringLiteral("202"), AccountType::home, 700, huda, {});
    repo().setSheetReady(cards, true);

    const TransferContent pending = pendingContent(TransferScope::electronic);
    ASSERT_EQ(pending.payments.size(), 2);
    EXPECT_EQ(pending.payments[0].accountNo, QStringLiteral("202")); // by sheet day
    // 1,000 from the reader's row plus the payments of 300 and 700, taken from both electronic
    // channels.
    EXPECT_EQ(pending.cashTotal(), 2000);

    const QString id = repo().transfer(TransferScope::electronic, QStringLiteral("2026-03-05"));
    // Only the id and scope are filled in, so the content has to be found from those two alone.
    Transfer shown;
    shown.id = id;
    shown.scope = TransferScope::electronic;
    EXPECT_EQ(transferContent(shown).listsTotal(), pending.listsTotal());
}

TEST_F(Statements, ViolationsPendingCostsComeFromTheirCostSheets)
{
    const QString costSheet = sheetOf(Channel::overrunCosts, QStringLiteral("2026-03-04"));
    costOn(costSheet, QStringLiteral("2026-03-04"), 40000, TransferScope::overruns);
    // costOn saved this cost as not ready. Marking its sheet ready is what brings it into the
    // pending content.
    repo().setSheetReady(costSheet, true);
    costOn({}, QStringLiteral("2026-03-04"), 11111, TransferScope::overruns); // ready, outside sheets
    const TransferContent pending = pendingContent(TransferScope::overruns);
    // Unlike the cash scope, overruns leave out a cost without a sheet even when it is ready. The
    // two amounts differ so that the next check shows which cost was kept.
    ASSERT_EQ(pending.costs.size(), 1);
    EXPECT_EQ(pending.costs[0].amount, 40000);
}

TEST_F(Statements, ClosuresOfBothForms)
{
    // Nothing has been transferred yet, so this closure shows what an empty period looks like: the
    // tables remain and their totals read "0".
    const Report quiet = closureReport(TransferScope::overruns, ClosureKind::month, QStringLiteral("2026-03-01"),
                                       QStringLiteral("2026-03-31"));
    EXPECT_EQ(quiet.fileName, QStringLiteral("varnod_overruns_month_2026-03-01_2026-03-31"));
    EXPECT_EQ(quiet.title, QStringLiteral("كشف ") + label(ClosureKind::month) + QStringLiteral(" — التجاوزات"));
    EXPECT_TRUE(quiet.intro.endsWith(QStringLiteral(" وعدد الترحيلات 0")));
    const ReportTable transfers = *captioned(quiet, QStringLiteral("الترحيلات"));
    EXPECT_TRUE(transfers.rows.isEmpty());
    EXPECT_EQ(transfers.totals, (QStringList{"", "المجموع", "", "0", "0", "0"}));
    EXPECT_EQ(columnLabels(transfers).at(3), QStringLiteral("مبالغ التجاوزات"));
    EXPECT_TRUE(captioned(quiet, QStringLiteral("مبالغ قارئي المقياس")).has_value());
    EXPECT_TRUE(captioned(quiet, QStringLiteral("القوائم حسب نوع الحساب")).has_value());
    EXPECT_TRUE(captioned(quiet, QStringLiteral("الكلف حسب النوع")).has_value());

    const QString id = sheetOf(Channel::cash, QStringLiteral("2026-03-02"));
    repo().saveReaderRow(id, {}, ali, sums(0 + 900), 1);
    repo().setSheetReady(id, true);
    // A closure counts transfers, not sheets, so the ready sheet has to be transferred, on a day
    // inside the period from 1 to 15 March.
    repo().transfer(TransferScope::cash, QStringLiteral("2026-03-02"));

    // Asking with the cash scope gives a joint closure of cash and electronic, as the file name
    // and title show. The intro's count of 1 is one cash transfer plus no electronic ones.
    const Report ordinary = closureReport(TransferScope::cash, ClosureKind::half, QStringLiteral("2026-03-01"),
                                          QStringLiteral("2026-03-15"));
    EXPECT_EQ(ordinary.fileName, QStringLiteral("varnod_cash_electronic_half_2026-03-01_2026-03-15"));
    EXPECT_EQ(ordinary.title, QStringLiteral("كشف ") + label(ClosureKind::half) + QStringLiteral(" — النقدي والإلكتروني"));
    EXPECT_TRUE(ordinary.intro.endsWith(QStringLiteral(" — الجباية النقدية والإلكترونية — وعدد الترحيلات 1")));
    EXPECT_EQ(infoOf(ordinary, QStringLiteral("ترحيلات النقدي")), QStringLiteral("1"));
    EXPECT_EQ(infoOf(ordinary, QStringLiteral("ترحيلات الإلكتروني")), QStringLiteral("0"));
    const ReportTable cash = *captioned(ordinary, QStringLiteral("ترحيلات الجباية النقدية"));
    ASSERT_EQ(cash.rows.size(), 1);
    EXPECT_EQ(cash.rows[0].at(1), QStringLiteral("الاثنين 2026/03/02"));
    // mid(3) skips the leading columns and leaves the amounts, where a zero is printed as "0"
    // rather than left blank.
    EXPECT_EQ(cash.rows[0].mid(3), (QStringList{"900", "0", "900"}));
    // In the joint form, a side without transfers loses its table, whereas the overruns closure
    // above keeps an empty one.
    EXPECT_FALSE(captioned(ordinary, QStringLiteral("ترحيلات الجباية الإلكترونية")).has_value());
    EXPECT_EQ(ordinary.tables[0].caption, QStringLiteral("مبالغ قارئي المقياس — النقدي والإلكتروني"));
    keep(ordinary, QStringLiteral("statement-closure"));
}

TEST_F(Statements, CostLists)
{
    QList<Cost> costs;
    costOn({}, QStringLiteral("2026-03-04"), 25000, TransferScope::electronic);
    costs = repo().readyCosts(TransferScope::electronic);
    ASSERT_EQ(costs.size(), 1);

    const Report listed = costsReport(costs, QStringLiteral("غير مرحّلة"));
    // The date is the day set on the clock, not the cost's own date of 4 March.
    EXPECT_EQ(listed.fileName, QStringLiteral("varnod_costs_2026-03-05"));
    EXPECT_EQ(listed.title, QStringLiteral("جدول الكلف المسجّلة"));
    // The note passed as the second argument appears in brackets after the branch.
    EXPECT_EQ(listed.intro, QStringLiteral("ندرج لكم الكلف المسجّلة لمبيعات الكرادة (غير مرحّلة) وعددها 1 كلفة"));
    EXPECT_EQ(listed.tables.size(), 1);

    const Report ready = readyCostsReport(costs, TransferScope::electronic);
    EXPECT_EQ(ready.fileName, QStringLiteral("varnod_ready_costs_electronic_2026-03-05"));
    EXPECT_EQ(ready.title, QStringLiteral("الكلف الإلكترونية المجهّزة للترحيل"));
    EXPECT_EQ(ready.intro, QStringLiteral("ندرج لكم الكلف الإلكترونية المجهّزة للترحيل لمبيعات الكرادة وعددها 1 كلفة"));
    EXPECT_EQ(infoOf(ready, QStringLiteral("عدد الكلف")), QStringLiteral("1"));
    ASSERT_EQ(ready.tables.size(), 2);
    EXPECT_EQ(ready.tables[1].caption, QStringLiteral("المجاميع المالية"));
    // The title follows the scope argument, not the costs: the same electronic cost gets the plain
    // title when cash is asked for.
    EXPECT_EQ(readyCostsReport(costs, TransferScope::cash).title, QStringLiteral("الكلف المجهّزة للترحيل"));
}
