#pragma once

#include "data/store/repo_error.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

// Account-number rules (check digit, register and serial, the violations
// prefix), which accounts a cost may be charged to, and the reader of the
// register spreadsheets the program administrator uploads.
namespace registry {

// Luhn check over the whole text; false for an empty text or any character
// other than the ASCII digits.
bool luhnValid(const QString &digits);

// Register prefix (characters 1-6) and serial (characters 7-11) of a
// twelve-digit account number.
std::pair<QString, int> registerOf(const QString &account);

// Accounts of the violations books start with "959".
bool isOverrunsAccount(const QString &account);

// Which account a cost may be charged to. Never stored.
enum class CostNeed {
    free,     // not reserved yet (booked without a cost counts as free)
    reserved, // must already be reserved
    either,   // no condition
};

CostNeed costNeed(int costType, bool meterSwap);

// A spreadsheet that is no register file, or bytes that are no archive.
class FormatError : public RepoError
{
public:
    using RepoError::RepoError;
};

// One run of consecutive serials of one register.
struct RegisterRange
{
    QString prefix;
    int from = 0;
    int to = 0;
    bool stray = false;

    // {"prefix", "from", "to", "stray"}: what the register upload sends.
    QJsonObject toJson() const;
    bool operator==(const RegisterRange &other) const = default;
};

QJsonArray rangesJson(const QList<RegisterRange> &ranges);

// What one register file holds.
struct RegisterFile
{
    // Distinct valid twelve-digit accounts in order of first appearance.
    QStringList accounts;
    // Accounts seen at least once followed by an asterisk.
    QSet<QString> starred;
    // Every 11- to 13-digit run that is no valid account, once per occurrence.
    QStringList rejects;

    // The largest workbook read: what a full sheet of a register needs
    // compressed, with room; the page reads no more of a file than this.
    static constexpr qint64 kMaxBytes = 128LL << 20;

    // Reads an .xlsx file from its bytes, cell by cell: every cell's value
    // (a whole number, a shared string, an inline string) is scanned as
    // cells() scans a text, in the sheets' order and, within a sheet, in its
    // rows' order; a number in a date-formatted cell, a number's fraction, a
    // formula's cell, an attribute and a shared string no cell uses are
    // never read. The archive is read as a stream, each entry held to what a real
    // sheet of 1,048,576 rows inflates to. Throws FormatError for bytes that
    // are no ZIP archive and for an archive without worksheets or shared
    // strings ("الملف ليس ملف إكسل"), and RepoError saying in Arabic which part
    // of the file is wrong for anything else that is no workbook a
    // spreadsheet program wrote (a bound passed, a damaged or unopenable
    // entry, a wrong checksum, malformed XML). Pure; safe on any thread.
    static RegisterFile xlsx(const QByteArray &bytes);
    // Scans cell texts for account numbers.
    static RegisterFile cells(const QStringList &texts);

    // xlsx() on a short-lived worker thread; the caller resumes on its own
    // thread with the file, the FormatError, or a RepoError for any other
    // failure of the reading.
    static QCoro::Task<RegisterFile> xlsxInBackground(QByteArray bytes);

    // The prefix with the most accounts (the first seen on a tie); none
    // without accounts.
    std::optional<QString> mainPrefix() const;
    // Serial ranges per prefix, prefixes in order of first appearance.
    // A prefix other than the main one with 10 accounts or fewer is stray:
    // each of its serials is a range of its own.
    QList<RegisterRange> ranges() const;
    // Accounts of the other system: with overruns true those not starting
    // with "959", else those that do.
    QStringList wrongSystem(bool overruns) const;
};

} // namespace registry
