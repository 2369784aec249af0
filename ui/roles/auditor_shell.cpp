/*
 * Defines the auditor's destination list and starts the shell on it. The list is a static built on
 * first use, and the page makers in it run when called, so building the list creates no page.
 */
#include "ui/account/account_settings.h"
#include "ui/readers/audit_days_page.h"
#include "ui/readers/edits_log_page.h"
#include "ui/roles/auditor_shell.h"


using namespace Qt::StringLiterals;

namespace ui {
namespace {

Destinations build()
{
    Destinations d;
    d << destination(Dest::auditLists, u"playlist_add_check_circle_outlined"_s, u"playlist_add_check_circle"_s,
                     u"تدقيق القوائم"_s, true, [] { return new AuditDaysPage(false); });
    // The same page class as the entry above, built with true instead of false.
    d << destination(
        Dest::overrunners, u"report_outlined"_s, u"report_rounded"_s, u"المتجاوزين"_s, true,
        [] { return new AuditDaysPage(true); }, true);
    d << destination(Dest::editsLog, u"history"_s, u"history"_s, u"سجل التعديلات"_s, true,
                     [] { return new EditsLogPage; });
    // Settings is index 3, so split = 3 leaves it alone below the side bar's spacer.
    d << destination(Dest::settings, u"settings_outlined"_s, u"settings_rounded"_s, u"الإعدادات"_s, true,
                     [] { return new AccountSettings; });
    return d;
}

} // namespace

AuditorPage::AuditorPage(QWidget *parent)
    : Shell(&bills_audit_page::auditorDestinations(), bills_audit_page::split, parent)
{
    setObjectName(QStringLiteral("AuditorPage"));
}

namespace bills_audit_page {
const Destinations &auditorDestinations()
{
    static const Destinations list = build();
    return list;
}
} // namespace bills_audit_page

} // namespace ui
