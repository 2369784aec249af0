#pragma once

#include "data/records/bills.h"
#include "printing/report.h"

// A meter reader's day of bills, and the slip of accounts just reserved.
namespace reports {

// The bills by the time they were taken; named after the day key alone.
Report readerDayReport(const QList<models::Bill> &bills, const models::ReaderDay &day, const QString &readerName,
                       const QString &sealNo);
Report bookingSlip(const QStringList &accounts, const QString &holder, const QString &kind, bool overruns,
                   const QString &parent, const QString &phone);

// "تجاري أحمال عالية" for the high commercial class, else its label.
QString accountTypeText(models::AccountType type);

} // namespace reports
