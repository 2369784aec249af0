#include "audit.h"

#include "data/store/repo.h"

#include <gtest/gtest.h>

namespace layout_audit {
namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// Runs one step of the seeding; a refusal fails the test, as a page shown
// over missing data would audit less than it claims.
template<class F>
void step(const char *what, F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "seeding " << what << ": " << e.what();
    }
}

} // namespace

void seed()
{
    Repo &repo = Repo::instance();
    QList<models::Reader> readers;
    step("readers", [&] {
        const char *names[] = {"علي حسين", "كريم جاسم محمد الساعدي", "سعد مهدي", "عبد الرحمن عبد الستار عبد الكريم"};
        for (int i = 0; i < 4; ++i)
            repo.saveReader({}, S(names[i]), QString::number(i + 1), models::PersonRole::reader, true);
        repo.saveReader({}, S("أمين الصندوق"), QStringLiteral("9"), models::PersonRole::cashier, true);
        readers = repo.readers();
    });
    const QList<models::Reader> cashiers = repo.cashiers();
    const std::optional<models::Reader> cashier
        = cashiers.isEmpty() ? std::nullopt : std::optional<models::Reader>(cashiers.first());
    auto sheetOf = [&](models::Channel channel, const char *day, bool ready) {
        step("a sheet", [&] {
            const QString sheet = repo.openSheet(channel, QString::fromLatin1(day)).id;
            qint64 k = 1;
            for (const models::Reader &r : readers) {
                models::LoadSums sums;
                sums.home = 1'250'000 * k;
                sums.commercial = 730'500 * k;
                sums.government = 96'000'000;
                repo.saveReaderRow(sheet, {}, r, sums, 40 * k);
                ++k;
            }
            repo.savePayment(sheet, {}, QStringLiteral("595555000017"), models::AccountType::home, 3'500'000, cashier,
                             S("محمد عبد الأمير حسن الموسوي"));
            repo.savePayment(sheet, {}, QStringLiteral("595555000018"), models::AccountType::commercial, 125'000'000,
                             cashier, S("شركة الرافدين للتجارة العامة المحدودة"));
            if (ready)
                repo.setSheetReady(sheet, true);
        });
    };
    auto costOf = [&](int type, const char *day) {
        step("a cost", [&] {
            Repo::CostInput in;
            in.type = models::CostType::of(type);
            in.accountNo = QStringLiteral("595555000%1").arg(type, 3, 10, QLatin1Char('0'));
            in.holder = S("صاحب الحساب عبد الله");
            in.date = QString::fromLatin1(day);
            in.scope = models::TransferScope::cash;
            repo.setCostsReady({repo.saveCost(in)}, true);
        });
    };
    // Two transferred days, one ready and one open.
    sheetOf(models::Channel::cash, "2026-03-01", true);
    costOf(1, "2026-03-01");
    step("a transfer", [&] { repo.transfer(models::TransferScope::cash, QStringLiteral("2026-03-01")); });
    sheetOf(models::Channel::cash, "2026-03-02", true);
    step("a transfer", [&] { repo.transfer(models::TransferScope::cash, QStringLiteral("2026-03-02")); });
    sheetOf(models::Channel::cash, "2026-03-04", true);
    costOf(2, "2026-03-04");
    sheetOf(models::Channel::cash, "2026-03-05", false);
    sheetOf(models::Channel::eReaders, "2026-03-05", false);
    step("a closure", [&] {
        repo.saveClosure({}, models::ClosureKind::half, models::TransferScope::cash, QStringLiteral("2026-03-01"),
                         QStringLiteral("2026-03-02"));
    });
}

} // namespace layout_audit
