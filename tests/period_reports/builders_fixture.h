/*
 * Gives the report tests a small store with known contents and helpers to compare the tables built
 * from it. A test calls fill() when its report reads transfers; readers then get sheet rows, and
 * ready sheets go into dated transfers. Builders that take their rows as arguments can do with the
 * settings saved in SetUp. col finds a cell's column by its label, while expectColumns checks the
 * columns in their order.
 */
#pragma once

#include "load_sums.h"
#include "testsupport.h"

#include "core/format.h"
#include "data/store/repo.h"
#include "printing/report.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_support::sums;

// GoogleTest finds this by argument-dependent lookup and prints a QString in a failed check as
// readable UTF-8 text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// A branch store at 5 March 2026: two meter readers and a cashier, two cash
// transfers of March (the first without the second reader) and an
// electronic one.
class BuildersTest : public testing_support::TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
        repo().saveSettings({{"branch_name", u"فرع مبيعات الكحلاء"_s}, {"governorate", u"ميسان"_s}});
    }
    Repo &repo() { return Repo::instance(); }

    models::Reader person(const QString &name, const QString &seal, bool active = true)
    {
        const QString id = repo().saveReader({}, name, seal, models::PersonRole::reader, active);
        // The save returns an id, so the stored record is looked up by it; without a match the
        // caller gets a default-constructed reader.
        for (const auto &r : repo().readers())
            if (r.id == id)
                return r;
        return {};
    }
    // One ready sheet of `channel` on `day` holding the given rows, moved
    // into a transfer dated `transferDay`.
    void transferred(models::Channel channel, const QString &day, const QString &transferDay,
                     const QList<std::tuple<models::Reader, models::LoadSums, qint64>> &rows)
    {
        const models::Sheet sheet = repo().openSheet(channel, day);
        for (const auto &[reader, amounts, receipts] : rows)
            repo().saveReaderRow(sheet.id, {}, reader, amounts, receipts);
        repo().setSheetReady(sheet.id, true);
        repo().transfer(models::scope(channel), transferDay);
    }
    // Afterwards `zaid` has a home amount of 3000 in cash and 400 electronic, so 3400 for both
    // sides; his 700 is the industrial amount.
    void fill()
    {
        ali = person(u"علي حسن"_s, "7");
        zaid = person(u"زيد كريم"_s, "12/3");
        transferred(models::Channel::cash, "2026-03-01", "2026-03-10", {{ali, sums(1000, 500), 4}});
        transferred(models::Channel::cash, "2026-03-11", "2026-03-20",
                    {{ali, sums(2000), 2}, {zaid, sums(3000, 0, 0, 0, 700), 5}});
        transferred(models::Channel::eReaders, "2026-03-12", "2026-03-15", {{zaid, sums(400), 1}});
    }

    models::Reader ali, zaid;
};

// The column of `table` with that label, or -1.
inline int col(const reports::ReportTable &table, const QString &label)
{
    for (int i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].label == label)
            return i;
    return -1;
}

struct Col
{
    const char *label;
    double flex;
    bool centered;
};
inline void expectColumns(const reports::ReportTable &table, const std::vector<Col> &cols)
{
    // A failed ASSERT leaves this helper but not the calling test; it keeps the loop from reading
    // past the table's columns.
    ASSERT_EQ(table.columns.size(), qsizetype(cols.size()));
    for (size_t i = 0; i < cols.size(); ++i) {
        EXPECT_EQ(table.columns[i].label, QString::fromUtf8(cols[i].label)) << i;
        EXPECT_DOUBLE_EQ(table.columns[i].flex, cols[i].flex) << cols[i].label;
        EXPECT_EQ(table.columns[i].centered, cols[i].centered) << cols[i].label;
    }
}
// An empty literal becomes an empty string, which compares equal to the QString() of a blank cell.
inline QStringList L(std::initializer_list<const char *> cells)
{
    QStringList out;
    for (const char *c : cells)
        out << QString::fromUtf8(c);
    return out;
}
