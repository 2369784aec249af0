// The account pages' dialogs that the walk of the destinations does not open.
#include "audit.h"

#include "ui/admin/accounts_page.h"
#include "ui/admin/notices_admin.h"
#include "ui/frame/loaded_view.h"

using namespace Qt::StringLiterals;

namespace {

using layout_audit::Registrar;
using layout_audit::Screen;

// Adds three cases to the audit's list as the program starts, each opening one dialog over an
// accounts or notices page. An opener goes to the destination by its label, gives up when there is
// none (open has already failed the test), starts the dialog and runs the event loop so that it
// can be on screen when the audit checks the window.
Registrar branchName{{QStringLiteral("admin/branch name"), QStringLiteral("admin"), [](Screen &s) {
                          QWidget *page = s.open(u"حسابات الأفرع"_s);
                          if (!page)
                              return;
                          ui::AccountsPage::askBranch(page, u"إنشاء"_s, u"إنشاء حساب فرع"_s);
                          Screen::settle();
                      }}};

// Without a backend the list failed: the dialog offers the four governorates.
Registrar department{{QStringLiteral("admin/department account"), QStringLiteral("director"), [](Screen &s) {
                          auto *page = qobject_cast<ui::AccountsPage *>(s.open(u"حسابات المحافظات"_s));
                          if (!page)
                              return;
                          // Not busy is also true before the first load has begun, so the count of
                          // started loads is tested too; create() then finds the list settled.
                          Screen::waitFor([&] { return !page->busy() && page->view()->loadsStarted() > 0; });
                          page->create();
                          Screen::waitFor([&] { return s.find(QStringLiteral("governorate")) != nullptr; });
                      }}};

Registrar compose{{QStringLiteral("admin/notice compose"), QStringLiteral("admin"), [](Screen &s) {
                       auto *page = qobject_cast<ui::NoticesAdminPage *>(s.open(u"التبليغات"_s));
                       if (!page)
                           return;
                       page->compose();
                       Screen::waitFor([&] { return s.find(QStringLiteral("ComposeForm")) != nullptr; });
                   }}};

} // namespace
