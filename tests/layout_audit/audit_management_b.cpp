// The management's branch, governorate and violations pages over the audit's
// fake backend (backend.h): the destinations' pages with data, a branch's
// page with its two tabs and the violations pages the pick action never opens.
#include "audit.h"
#include "backend.h"

#include "core/format.h"
#include "ui/admin/notices_admin.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/shell.h"
#include "ui/management/branch_page.h"
#include "ui/management/branch_overruns_page.h"
#include "ui/management/overruns.h"

#include <QComboBox>
#include <QDate>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using layout_audit::Registrar;
using layout_audit::Screen;

// The program's clock, which the audit holds still.
QDate now() { return format::localNow().date(); }
// Counts back from the held clock, so the seeded days keep the same distance from the program's
// today. With the clock on 2026-03-02, today(4) is 2026-02-26.
QString today(int back) { return now().addDays(-back).toString(Qt::ISODate); }

// The shared fake backend of the management's screens.
void serve() { layout_audit::backend::serve(); }

// Waits for a widget that only the loaded page shows, and fails the case by that name if it does
// not come. The expectation does not stop the case, so the result is returned for callers that
// must not go on without the widget.
bool loaded(Screen &s, const char *name)
{
    const bool shown = Screen::waitFor([&] { return s.find(QString::fromLatin1(name)) != nullptr; }, 5000);
    EXPECT_TRUE(shown) << name << " never came";
    return shown;
}

// Pushes over whatever page is current, so a case that wants a certain page underneath opens it
// first. It settles but does not wait for a load; cases whose page fetches data follow it with
// loaded(). The widgets are passed as parameters because the lambda is gone before a suspended
// push resumes.
void push(Screen &s, QWidget *page)
{
    [](QWidget *on, QWidget *p) -> QCoro::Task<> { co_await ui::ShellScope::push(on, p); }(s.shell->currentPage(), page);
    Screen::settle();
}

// The branch handed straight to the pages. Its id is what the month and the pending day of the
// violations case below refer to.
models::BranchInfo ab1()
{
    models::BranchInfo b;
    b.id = QStringLiteral("ab1");
    b.name = u"فرع مبيعات العمارة المركزي"_s;
    b.governorate = u"ميسان"_s;
    return b;
}

// serve is handed over with the case and not called inside its function, so the case itself only
// opens the page and waits for the cards that prove the data arrived.
Registrar branchesAdmin{{QStringLiteral("management/branches with data"), QStringLiteral("admin"),
                         [](Screen &s) {
                             if (s.open(u"فروع المبيعات"_s))
                                 loaded(s, "BranchCard");
                         },
                         serve}};

Registrar branchPage{{QStringLiteral("management/branch page"), QStringLiteral("admin"),
                      [](Screen &s) {
                          s.open(u"فروع المبيعات"_s);
                          auto *page = new ui::BranchPage(ab1());
                          push(s, page);
                          // The tab is changed after the push, when the page is already in the
                          // shell, and the card waited for next is one of that second tab.
                          page->showTab(1);
                          loaded(s, "PendingDayCard");
                      },
                      serve}};

Registrar overrunsAdmin{{QStringLiteral("management/violations oversight"), QStringLiteral("admin"),
                         [](Screen &s) {
                             push(s, new ui::OverrunsAdminPage);
                             loaded(s, "OverrunsBranchCard");
                         },
                         serve}};

// This is the same page class as in the admin's case; under the director it is expected to group
// by governorate, so a different card is waited for.
Registrar overrunsDirector{{QStringLiteral("management/violations by governorate"), QStringLiteral("director"),
                            [](Screen &s) {
                                push(s, new ui::OverrunsAdminPage);
                                loaded(s, "OverrunsGovCard");
                            },
                            serve}};

Registrar branchOverruns{{QStringLiteral("management/a branch's violations year"), QStringLiteral("admin"),
                          [](Screen &s) {
                              // This page gets its months and pending days through the
                              // constructor, so there is nothing to wait for after the push.
                              QList<models::OverrunMonth> months;
                              models::OverrunMonth m;
                              m.branchId = QStringLiteral("ab1");
                              // In a Qt date format the digits are kept as they are, so this gives
                              // December of the past year: a clock in 2026 gives 2025-12. It has
                              // to fall in the year passed to the page below, now().year() - 1.
                              m.month = now().addYears(-1).toString(QStringLiteral("yyyy-12"));
                              m.collected = 987654321;
                              m.costs = 123456;
                              m.transfers = 14;
                              months << m;
                              models::PendingDay d;
                              d.branchId = QStringLiteral("ab1");
                              // The day's channel is overrunCosts and its branch is the page's
                              // own, so it belongs to the violations shown.
                              d.channel = models::Channel::overrunCosts;
                              d.day = today(4);
                              d.amount = 99000;
                              d.workAge = 5;
                              push(s, new ui::BranchOverrunsPage(ab1(), now().year() - 1, months, {d},
                                                                 models::AdminLimits::defaults()));
                          },
                          serve}};

// A notice to a branch whose name no window holds, and the compose dialog
// with that branch chosen.
Registrar longRecipient{{QStringLiteral("management/notices to a long-named branch"), QStringLiteral("admin"),
                         [](Screen &s) {
                             // The cast gives null both when the destination did not open and when
                             // it holds another page, so one check covers both.
                             auto *page = qobject_cast<ui::NoticesAdminPage *>(s.open(u"التبليغات"_s));
                             if (!page)
                                 return;
                             // The flag is shared by all that use the fake backend. It is raised
                             // before the reload, so that the answers to that load carry the long
                             // names, and the page's first load stays as it was.
                             layout_audit::backend::longNames = true;
                             // The count is taken before the reload. Without it the wait could
                             // pass at once on the earlier load, with busy() still false and the
                             // short names still in view.
                             const int loads = page->view()->loadsStarted();
                             page->reload();
                             Screen::waitFor([&] { return page->view()->loadsStarted() > loads && !page->view()->busy(); }, 5000);
                             // The flag is lowered only when the wait is over, because the answers
                             // are made during the load, and before the early return below, so
                             // that no later case inherits it.
                             layout_audit::backend::longNames = false;
                             if (!loaded(s, "SentNoticeCard"))
                                 return;
                             page->compose();
                             if (!Screen::waitFor([&] { return s.find(QStringLiteral("ComposeForm")) != nullptr; }))
                                 return;
                             // The last entry is the one chosen. For an empty box the index would
                             // be -1, which Qt takes as no selection.
                             if (auto *to = s.find<QComboBox>(QStringLiteral("recipient")))
                                 to->setCurrentIndex(to->count() - 1);
                         },
                         serve}};

// The director's counterpart of the branches case: the destination's own page, waited for by its
// governorate card.
Registrar governorates{{QStringLiteral("management/governorates with data"), QStringLiteral("director"),
                        [](Screen &s) {
                            if (s.open(u"المحافظات"_s))
                                loaded(s, "GovCard");
                        },
                        serve}};

} // namespace
