#pragma once

#include "data/records/server_records.h"
#include "data/records/standings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Which governorate the management screens show: one, or all of them. Read
// from the settings at every call, so nothing needs refreshing when they
// change (a change notifies the store's listeners).
namespace ui {

// The four governorates in their one order; every menu, grouping and
// ranking walks them in it.
using standings::governorates;

struct GovScope
{
    // The account may pick the governorate in view (director, sysadmin).
    static bool director();
    // The governorate in view, none for all: `director_gov` for the accounts
    // that pick, else the account's own `governorate`; empty reads as none.
    static std::optional<QString> selected();
    // "كل المحافظات", or "محافظة " and the governorate.
    static QString label();
    static bool includes(const models::BranchInfo &branch);
    // A new list of the branches in view, in the input order.
    static QList<models::BranchInfo> filter(const QList<models::BranchInfo> &branches);
    // Stores `director_gov` (the empty text for none); throws RepoError when
    // the store refuses.
    static void choose(const std::optional<QString> &governorate);
};

} // namespace ui
