/*
 * Builds the Report value that the page layout consumes, filling in the branch, governorate and
 * signature captions from the settings or a fixed list when the caller leaves them out.
 */
#include "printing/report.h"

#include "core/names.h"
#include "data/store/repo.h"

#include <utility>

namespace reports {

ReportColumn::ReportColumn(QString label, double flex, bool centered)
    : label(std::move(label)), flex(flex), centered(centered)
{
}

ReportTable::ReportTable(std::optional<QString> caption, QList<ReportColumn> columns, QList<QStringList> rows,
                         std::optional<QStringList> totals)
    : caption(std::move(caption)), columns(std::move(columns)), rows(std::move(rows)), totals(std::move(totals))
{
}

Report::Report(QString title, QString fileName, QString branch, QString governorate, QString intro,
               QList<InfoPair> info, QList<ReportTable> tables, QStringList signatures)
    : title(std::move(title)), fileName(std::move(fileName)), branch(std::move(branch)),
      governorate(std::move(governorate)), intro(std::move(intro)), info(std::move(info)), tables(std::move(tables)),
      signatures(std::move(signatures))
{
}

Report report(const QString &fileName, const QList<InfoPair> &info, const QList<ReportTable> &tables,
              const QString &title, const ReportOptions &options)
{
    static const QStringList defaultSignatures{QStringLiteral("أمين الصندوق"), QStringLiteral("مسؤول المبيعات")};
    // An explicit empty value counts as given and is kept. value_or() evaluates its argument in
    // any case, so Repo is asked on each call, even when the options name everything.
    return Report(title, fileName, options.branch.value_or(branch()),
                  options.governorate.value_or(Repo::instance().governorate()), options.intro, info, tables,
                  options.signatures.value_or(defaultSignatures));
}

QString branch() { return names::bareBranch(Repo::instance().branchName()); }

QString ofBranch()
{
    // Read once and reused, so the test and the text agree. Without a name the leading words go
    // too, leaving no dangling phrase.
    const QString name = branch();
    return name.isEmpty() ? QString() : QStringLiteral(" لمبيعات ") + name;
}

} // namespace reports
