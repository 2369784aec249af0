#include "ui/roles/auditor_shell.h"

#include "ui/account/settings_page.h"
#include "ui/frame/placeholders.h"
#include "ui/readers/audit_pages.h"

namespace ui {
namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

Destinations build()
{
    Destinations d;
    d << destination(S("playlist_add_check_circle_outlined"), S("playlist_add_check_circle"), S("تدقيق القوائم"), true,
                      [] { return new AuditDaysPage(false); });
    d << destination(S("report_outlined"), S("report_rounded"), S("المتجاوزين"), true,
                      [] { return new AuditDaysPage(true); }, true);
    d << destination(S("history"), S("history"), S("سجل التعديلات"), true, [] { return new EditsLogPage; });
    d << destination(S("settings_outlined"), S("settings_rounded"), S("الإعدادات"), true,
                      [] { return new AccountSettings; });
    return d;
}

} // namespace

AuditorPage::AuditorPage(QWidget *parent)
    : Shell(&roles::auditor::destinations(), roles::auditor::split, parent)
{
    setObjectName(QStringLiteral("AuditorPage"));
}

namespace roles::auditor {
const Destinations &destinations()
{
    static const Destinations list = build();
    return list;
}
} // namespace roles::auditor

} // namespace ui
