#pragma once

#include "data/records/account_check.h"
#include "data/records/models.h"
#include "printing/report.h"

#include <QMap>

#include <optional>

// A branch's figures over a month or a year: every meter reader's month, one
// reader's month by transfer, the accounts reserved with costs (report 01),
// the yearly inventory and the monthly report of the violations books. The
// ones that read the store fail with its RepoError.
namespace reports {

// The collection a monthly statement covers.
enum class PaySide { cash, electronic, all };
const QList<PaySide> &paySides();
QString name(PaySide side);  // "cash", "electronic", "all"
QString label(PaySide side); // the statements page's segment text
QString sideText(PaySide side);
QList<models::TransferScope> scopes(PaySide side);

Report monthlyReadersReport(const QString &month, PaySide side);
Report monthlyReaderReport(const models::Reader &reader, const QString &month, PaySide side);

struct ReservationsOptions
{
    std::optional<QString> branch{};
    std::optional<QMap<QString, QString>> branchNames{}; // branch id -> name; adds the branch column
    std::optional<QString> governorate{};
    std::optional<QStringList> signatures{};
};
Report reservationsReport(bool overruns, const QString &period, const QList<models::ReservedAccount> &accounts,
                          const ReservationsOptions &options = {});

// `branch` none: the branch's own inventory.
Report inventoryReport(const std::optional<QString> &branch, const QMap<QString, models::LoadSums> &loads,
                       const QString &subject, int year);
// The same subject gives the same name on every run and machine.
QString inventoryFileName(int year, const QString &subject);

Report overrunsMonthReport(const QString &month, const models::OverrunsMonthSums &sums,
                           const std::optional<QString> &branch = std::nullopt,
                           const std::optional<QString> &governorate = std::nullopt);

} // namespace reports
