/*
 * Ties account roles to the homes they open. Entries hold plain function pointers, so building the
 * table creates no widget and no destination list; that happens when an entry's make or
 * destinations is called. current() supplies the role and of() turns a role into its entry.
 */
#include "ui/roles/role_table.h"

#include "data/cloud/cloud.h"
#include "ui/account/login_page.h"
#include "ui/account/session_notes.h"
#include "ui/roles/admin_shell.h"
#include "ui/roles/auditor_shell.h"
#include "ui/roles/booker_shell.h"
#include "ui/roles/branch_shell.h"
#include "ui/roles/director_shell.h"
#include "ui/roles/reader_shell.h"
#include "ui/roles/sysadmin_shell.h"

namespace ui::roles {

namespace {

template <typename Home> QWidget *make()
{
    return new Home;
}

// A syncing role's home: the pages of its work say when the session ends.
template <typename Home> QWidget *makeSyncing()
{
    // Called ahead of the constructor, so it has run before the home starts making pages.
    SessionNotes::placeOnPages();
    return new Home;
}

// Taking the list function as a template argument yields a separate function per role that fits
// RoleHome's pointer type, with no captured state.
template <const Destinations &(*List)()> const Destinations *listOf()
{
    return &List();
}

} // namespace

const QList<RoleHome> &table()
{
    // signedOut must stay first: of() falls back to the first entry.
    static const QList<RoleHome> entries = {
        {Role::signedOut, QStringLiteral("LoginPage"), make<LoginPage>, nullptr, 0},
        {Role::reader, QStringLiteral("ReaderPage"), makeSyncing<ReaderPage>, listOf<reader_app::readerDestinations>,
         reader_app::split},
        {Role::auditor, QStringLiteral("AuditorPage"), makeSyncing<AuditorPage>, listOf<bills_audit_page::auditorDestinations>,
         bills_audit_page::split},
        {Role::booker, QStringLiteral("BookerPage"), makeSyncing<BookerPage>, listOf<booking_unit::bookerDestinations>,
         booking_unit::split},
        {Role::sysadmin, QStringLiteral("SysadminPage"), make<SysadminPage>, listOf<sysadmin::sysadminDestinations>,
         sysadmin::split},
        {Role::director, QStringLiteral("DirectorPage"), make<DirectorPage>, listOf<director::directorDestinations>,
         director::split},
        {Role::admin, QStringLiteral("AdminPage"), make<AdminPage>, listOf<admin_home::adminDestinations>,
         admin_home::split},
        {Role::branch, QStringLiteral("Shell"), makeSyncing<BranchShell>, listOf<shell::destinations>, shell::split},
    };
    return entries;
}

Role current()
{
    return Cloud::role();
}

// Returns the first entry whose role matches, or the sign-in entry when none does; the reference
// points into the static table, so it stays valid.
const RoleHome &of(Role role)
{
    for (const RoleHome &h : table())
        if (h.role == role)
            return h;
    return table().first();
}

} // namespace ui::roles
