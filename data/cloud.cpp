/*
 * Each role test compares the account_role setting, asked of Repo at every call, with one code.
 */
#include "data/cloud.h"

#include "data/repo.h"

Cloud &Cloud::instance()
{
    // Never deleted, so it outlives other statics at exit.
    static Cloud *cloud = new Cloud;
    return *cloud;
}

void Cloud::init() { m_ready = false; }

namespace {
// Whole, case-sensitive match: "sysadmin" does not pass as "admin".
bool roleIs(const char *code) { return Repo::instance().setting(QStringLiteral("account_role")) == QLatin1String(code); }
} // namespace

bool Cloud::isReader() { return roleIs("reader"); }
bool Cloud::isAuditor() { return roleIs("auditor"); }
bool Cloud::isBooker() { return roleIs("booker"); }
bool Cloud::isSysadmin() { return roleIs("sysadmin"); }
bool Cloud::isDirector() { return roleIs("director"); }
bool Cloud::isAdmin() { return roleIs("admin"); }
