/*
 * Reads and writes the governorate scope as a store setting, and tests branches against it.
 */
#include "ui/management/gov_scope.h"

#include "data/cloud/cloud.h"
#include "data/store/repo.h"

namespace ui {

bool GovScope::director() { return Cloud::isDirector() || Cloud::isSysadmin(); }

std::optional<QString> GovScope::selected()
{
    // Directors and sysadmins have a key of their own; other accounts read "governorate". An empty
    // value means no scope, that is, all governorates.
    const QString value =
        Repo::instance().setting(director() ? QStringLiteral("director_gov") : QStringLiteral("governorate"));
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

QString GovScope::label()
{
    const auto s = selected();
    return s ? QStringLiteral("محافظة ") + *s : QStringLiteral("كل المحافظات");
}

bool GovScope::includes(const models::BranchInfo &branch)
{
    const auto s = selected();
    return !s || branch.governorate == *s;
}

QList<models::BranchInfo> GovScope::filter(const QList<models::BranchInfo> &branches)
{
    // Read once for the whole list, where includes() would read the setting again for each branch.
    const auto s = selected();
    QList<models::BranchInfo> out;
    out.reserve(branches.size());
    for (const models::BranchInfo &b : branches)
        if (!s || b.governorate == *s)
            out.append(b);
    return out;
}

void GovScope::choose(const std::optional<QString> &governorate)
{
    // No choice is stored as an empty string, which selected() turns back into nullopt. The key is
    // the one selected() reads for directors.
    Repo::instance().saveSettings({{QStringLiteral("director_gov"), governorate.value_or(QString())}});
}

} // namespace ui
