/*
 * Sets up the auditor's shell with four destinations: the audit list, the overruns, the edits log
 * and the settings. The list is built once and handed to Shell by address, together with a split
 * function.
 */
#include "ui/readers/auditor_page.h"

#include "ui/account/settings_page.h"
#include "ui/frame/placeholders.h"

namespace ui {
namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

Destinations build()
{
    Destinations d;
    d << destination(S("playlist_add_check_circle_outlined"), S("playlist_add_check_circle"), S("تدقيق القوائم"), true,
                      standIn(S("AuditDaysPage"), S("تدقيق القوائم")));
    d << destination(S("report_outlined"), S("report_rounded"), S("المتجاوزين"), true,
                      standIn(S("AuditDaysPageOverruns"), S("المتجاوزين")), true);
    d << destination(S("history"), S("history"), S("سجل التعديلات"), true, standIn(S("EditsLogPage"), S("سجل التعديلات")));
    d << destination(S("settings_outlined"), S("settings_rounded"), S("الإعدادات"), true,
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
// The function-local static is built on the first call and lives until the program ends, so the
// pointer Shell receives stays valid for any page.
const Destinations &auditorDestinations()
{
    static const Destinations list = build();
    return list;
}
} // namespace bills_audit_page

} // namespace ui
