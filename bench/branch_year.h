#pragma once

// One to ten years of one branch in the store, as the benchmarks measure it.
// Each year: 300 days of cash, electronic and violations sheets of 25
// readers, 30 lists a day on cash, a transfer of each book every third day,
// 2,000 costs (none transferred: they stay open) and 48 closures; the last
// year's 300 days end today, the last three not yet ready, and beside them
// an open reader sheet of 200 readers ten days before the year. Every benchmark that seeds a branch seeds it
// here, so their figures are over the same store.

#include "core/format.h"
#include "data/store/repo.h"

#include <QDate>

namespace branch_year {

struct Year
{
    QString openSheet;    // today's open cash sheet, where the clerk saves
    QString openRow;      // one of its rows
    models::Reader reader; // that row's reader
    QString bigSheet;     // an open sheet of 200 readers
    QString bigRow;       // one of its rows
    models::Reader bigReader; // that row's reader
};

// The years a benchmark was asked for (its argument `years=N`, 1 to 10, else 1).
inline int yearsOf(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("years="))
            return qBound(1, a.mid(6).toInt(), 10);
    }
    return 1;
}

// The ages a benchmark asked for `years` prints its figures at: 1, 5 and 10
// years up to `years`, and `years` itself, so a figure that grows with the
// history shows in one run.
inline QList<int> agesUpTo(int years)
{
    QList<int> ages;
    for (const int age : {1, 5, 10})
        if (age < years)
            ages << age;
    ages << years;
    return ages;
}

inline Year fill(Repo &repo, int years = 1)
{
    using models::Channel;
    Year y;
    for (int i = 0; i < 200; ++i)
        repo.saveReader({}, QStringLiteral("قارئ %1").arg(i + 1), QString::number(i + 1), models::PersonRole::reader,
                        true);
    repo.saveReader({}, QStringLiteral("أمين الصندوق"), QStringLiteral("900"), models::PersonRole::cashier, true);
    const QList<models::Reader> readers = repo.readers();
    const models::Reader cashier = repo.cashiers().constFirst();
    const QDate first = QDate::fromString(format::todayKey(), Qt::ISODate).addDays(-299); // the last year's first day
    for (int year = years - 1; year >= 0; --year) {
        const QDate start = first.addYears(-year);
        const bool last = year == 0;
        for (int d = 0; d < 300; ++d) {
            const QDate day = start.addDays(d);
            const QString key = day.toString(Qt::ISODate);
            const bool moved = !last || d < 297;
            Repo::Tx tx(repo);
            for (const Channel ch : {Channel::cash, Channel::eReaders, Channel::overruns}) {
                const QString sheet = repo.openSheet(ch, key).id;
                for (int r = 0; r < 25; ++r) {
                    models::LoadSums s;
                    s.home = 100000 + r * 1000 + day.day();
                    s.commercial = 20000 + r * 500;
                    repo.saveReaderRow(sheet, {}, readers.at(r), s, 10 + r);
                }
                if (ch == Channel::cash)
                    for (int p = 0; p < 30; ++p)
                        repo.savePayment(sheet, {}, QString::number(595555000000LL + p), models::AccountType::home,
                                         5000 + p, cashier, {});
                if (moved)
                    repo.setSheetReady(sheet, true);
            }
            tx.commit();
            if (d % 3 == 2 && moved)
                for (const auto scope :
                     {models::TransferScope::cash, models::TransferScope::electronic, models::TransferScope::overruns})
                    repo.transfer(scope, key);
        }
        {
            Repo::Tx tx(repo);
            for (int i = 0; i < 2000; ++i) {
                Repo::CostInput in;
                in.type = models::costTypes().at(i % 22);
                in.parts = {{models::CostPart::labor, 1000 + i}};
                in.accountNo = QString::number(595556000000LL + year * 2000 + i);
                in.holder = QStringLiteral("مشترك %1").arg(i);
                in.date = start.addDays(i % 300).toString(Qt::ISODate);
                repo.saveCost(in);
            }
            tx.commit();
        }
        for (int m = 1; m <= 12; ++m) {
            const QDate month(start.year(), m, 1);
            const QString mk = month.toString(QStringLiteral("yyyy-MM"));
            const QString end = month.addDays(month.daysInMonth() - 1).toString(Qt::ISODate);
            repo.saveClosure({}, models::ClosureKind::half, models::TransferScope::cash, mk + QStringLiteral("-01"),
                             mk + QStringLiteral("-15"));
            repo.saveClosure({}, models::ClosureKind::half, models::TransferScope::cash, mk + QStringLiteral("-16"),
                             end);
            repo.saveClosure({}, models::ClosureKind::month, models::TransferScope::cash, mk + QStringLiteral("-01"),
                             end);
            repo.saveClosure({}, models::ClosureKind::month, models::TransferScope::cash, mk + QStringLiteral("-01"),
                             end);
        }
    }
    const QString today = first.addDays(299).toString(Qt::ISODate);
    y.openSheet = repo.openSheet(Channel::cash, today).id;
    const models::ReaderRow row = repo.readerRows(y.openSheet).constFirst();
    y.openRow = row.id;
    for (const models::Reader &r : readers)
        if (r.id == row.readerId)
            y.reader = r;
    // On a day of no other electronic sheet (ten days before the year).
    y.bigSheet = repo.openSheet(Channel::eReaders, first.addDays(-10).toString(Qt::ISODate)).id;
    Repo::Tx tx(repo);
    for (int r = 0; r < 200; ++r)
        repo.saveReaderRow(y.bigSheet, {}, readers.at(r), models::LoadSums::of(models::AccountType::home, 1000 + r), 1);
    tx.commit();
    const models::ReaderRow big = repo.readerRows(y.bigSheet).constFirst();
    y.bigRow = big.id;
    for (const models::Reader &r : readers)
        if (r.id == big.readerId)
            y.bigReader = r;
    return y;
}

} // namespace branch_year
