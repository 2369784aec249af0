/*
 * Passes the branch home's mode between the pages and the repository, and turns a failed save into
 * a line on stderr.
 */
#include "ui/frame/branch_modes.h"

#include "data/store/repo.h"

#include <cstdio>
#include <exception>

namespace ui::home_page {

models::HomeMode branchMode() { return Repo::instance().branchMode(); }
bool branchOverrun() { return branchMode() == models::HomeMode::overruns; }
bool branchElectronic() { return branchMode() == models::HomeMode::electronic; }

void setBranchMode(models::HomeMode mode)
{
    try {
        Repo::instance().setBranchMode(mode);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "varnod: cannot store the home mode: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "varnod: cannot store the home mode\n");
    }
}

// Switching overruns off always gives the ordinary mode, even if the electronic mode was set
// before.
void setBranchOverrun(bool on) { setBranchMode(on ? models::HomeMode::overruns : models::HomeMode::ordinary); }

} // namespace ui::home_page
