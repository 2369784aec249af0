// The branch's dialogs and sheets that the walk of its destinations does not open.
#include "audit.h"

#include "ui/account/login_page.h"
#include "ui/costs/cost_editor.h"
#include "ui/frame/dialogs.h"
#include "ui/transfers/transfer_page.h"

#include <QLineEdit>
#include <QTest>

namespace {

using layout_audit::Registrar;
using layout_audit::Screen;

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

Registrar closureRange{{QStringLiteral("transfers/closure range"), QStringLiteral("branch"), [](Screen &s) {
                            QWidget *page = s.open(S("الترحيل"));
                            if (!page)
                                return;
                            ui::transfer_page::closeRange(page, models::TransferScope::cash, models::ClosureKind::half);
                            Screen::settle();
                        }}};

// The way back in after a lost session, over the sync page.
Registrar signInAgain{{QStringLiteral("account/sign in again"), QStringLiteral("branch"), [](Screen &s) {
                           QWidget *page = s.open(S("المزامنة"));
                           if (!page)
                               return;
                           ui::login_page::signInAgain(page);
                           Screen::settle();
                       }}};

// A cost refused by its save: the refusal stands in view.
Registrar costRefusal{{QStringLiteral("costs/refused save"), QStringLiteral("branch"), [](Screen &s) {
                           QWidget *page = s.open(S("الكلف"));
                           if (!page)
                               return;
                           ui::costs_page::editCost(page);
                           Screen::settle();
                           if (QWidget *field = s.find(QStringLiteral("CostTypeField"))) {
                               QTest::keyClick(field, Qt::Key_Return);
                               Screen::settle();
                               if (auto *query = s.find<QLineEdit>(QStringLiteral("CostSearch"))) {
                                   query->setText(S("فرق"));
                                   QTest::keyClick(query, Qt::Key_Return);
                                   Screen::settle();
                               }
                           }
                           if (auto *account = s.find<QLineEdit>(QStringLiteral("AccountNo")))
                               account->setText(QStringLiteral("591234000170"));
                           s.click(QStringLiteral("SaveButton"));
                           Screen::waitFor([&] { return s.find(QStringLiteral("FormError")) != nullptr; }, 1000);
                       }}};

} // namespace

namespace {

// The statements page fits any width from 360: every tab, the daily cards too.
layout_audit::Registrar statementsAt360{{QStringLiteral("home/statements at 360"), QStringLiteral("branch"),
                                         [](layout_audit::Screen &s) {
                                             s.resize(360);
                                             s.open(QString::fromUtf8("الكشوفات"));
                                         }}};

} // namespace
