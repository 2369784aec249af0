// The account pages' dialogs that the walk of the destinations does not open.
#include "audit.h"

#include "ui/admin/accounts_page.h"
#include "ui/admin/notices_admin.h"
#include "ui/frame/loader.h"

namespace {

using layout_audit::Registrar;
using layout_audit::Screen;

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

Registrar branchName{{QStringLiteral("admin/branch name"), QStringLiteral("admin"), [](Screen &s) {
                          QWidget *page = s.open(S("حسابات الأفرع"));
                          if (!page)
                              return;
                          ui::AccountsPage::askBranch(page, S("إنشاء"), S("إنشاء حساب فرع"));
                          Screen::settle();
                      }}};

// Without a backend the list failed: the dialog offers the four governorates.
Registrar department{{QStringLiteral("admin/department account"), QStringLiteral("director"), [](Screen &s) {
                          auto *page = qobject_cast<ui::AccountsPage *>(s.open(S("حسابات المحافظات")));
                          if (!page)
                              return;
                          Screen::waitFor([&] { return !page->busy() && page->view()->loadsStarted() > 0; });
                          page->create();
                          Screen::waitFor([&] { return s.find(QStringLiteral("governorate")) != nullptr; });
                      }}};

Registrar compose{{QStringLiteral("admin/notice compose"), QStringLiteral("admin"), [](Screen &s) {
                       auto *page = qobject_cast<ui::NoticesAdminPage *>(s.open(S("التبليغات")));
                       if (!page)
                           return;
                       page->compose();
                       Screen::waitFor([&] { return s.find(QStringLiteral("ComposeForm")) != nullptr; });
                   }}};

} // namespace
