/*
 * Keeps the dashboard's mode as text in one setting, translating it to and from the enum on each
 * call, with no cached copy here.
 */
#include "ui/management/admin_mode.h"

#include "data/store/repo.h"

#include <cstdio>

namespace ui::admin_dashboard {

AdminMode adminMode()
{
    const QString m = Repo::instance().setting(QStringLiteral("admin_mode"));
    if (m == QLatin1String("overruns"))
        return AdminMode::overruns;
    if (m == QLatin1String("electronic"))
        return AdminMode::electronic;
    return AdminMode::ordinary;
}

void setAdminMode(AdminMode mode)
{
    QString value;
    // These spellings must match the ones adminMode() compares, and composeNotice() tests
    // "overruns" itself; a name changed in one place alone would read back as ordinary.
    if (mode == AdminMode::overruns)
        value = QStringLiteral("overruns");
    else if (mode == AdminMode::electronic)
        value = QStringLiteral("electronic");
    try {
        Repo::instance().saveSettings({{QStringLiteral("admin_mode"), value}});
    } catch (const std::exception &e) {
        // Called from a navigation tap: the tab still switches, the mode stays.
        std::fprintf(stderr, "varnod: cannot store the management mode: %s\n", e.what());
    }
}

void setAdminOverrun() { setAdminMode(AdminMode::overruns); }

} // namespace ui::admin_dashboard
