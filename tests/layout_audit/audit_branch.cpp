// The branch's dialogs and sheets that the walk of its destinations does not open.
#include "audit.h"

#include "ui/account/login_page.h"
#include "data/store/repo.h"
#include "ui/costs/cost_editor.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/shell.h"
#include "ui/frame/side_bar.h"
#include "ui/sheets/reader_sheet_content.h"
#include "ui/sheets/reader_sheet_page.h"
#include "ui/sheets/sheets_page.h"
#include "ui/transfers/transfer_page.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

using layout_audit::Registrar;
using layout_audit::Screen;

// A registrar is a namespace-scope object, so building it hands the case over: a name, the role it
// runs under, and a function that drives the screen to the state wanted. The function stops with
// that state still standing and closes nothing itself.
Registrar closureRange{{QStringLiteral("transfers/closure range"), QStringLiteral("branch"), [](Screen &s) {
                            // Destinations are opened by the Arabic label they carry, so this text
                            // has to match the shell's label exactly. A null page ends the case
                            // before anything is called on it.
                            QWidget *page = s.open(u"الترحيل"_s);
                            if (!page)
                                return;
                            // The dialog is opened through the page's own namespace function
                            // rather than by a click, which fixes the scope to cash and the kind
                            // to half whatever the page shows. Settling comes after it, so the
                            // dialog is laid out when the case ends.
                            ui::transfer_page::closeRange(page, models::TransferScope::cash, models::ClosureKind::half);
                            Screen::settle();
                        }}};

// The way back in after a lost session, over the sync page.
Registrar signInAgain{{QStringLiteral("account/sign in again"), QStringLiteral("branch"), [](Screen &s) {
                           QWidget *page = s.open(u"المزامنة"_s);
                           if (!page)
                               return;
                           // The sync page serves only as the ground to stand on: the sign-in is
                           // called directly, so no session has to be lost for the case.
                           ui::login_page::signInAgain(page);
                           Screen::settle();
                       }}};

// A cost refused by its save: the refusal stands in view.
Registrar costRefusal{{QStringLiteral("costs/refused save"), QStringLiteral("branch"), [](Screen &s) {
                           QWidget *page = s.open(u"الكلف"_s);
                           if (!page)
                               return;
                           ui::costs_page::editCost(page);
                           Screen::settle();
                           // The type is chosen through its picker: Return on the field comes
                           // first, and only then is the search box looked for. Each step is
                           // nested in the one before, so a widget that is not found skips the
                           // rest of the choice and the case goes on to the account number.
                           if (QWidget *field = s.find(QStringLiteral("CostTypeField"))) {
                               QTest::keyClick(field, Qt::Key_Return);
                               Screen::settle();
                               if (auto *query = s.find<QLineEdit>(QStringLiteral("CostSearch"))) {
                                   // The text is set in one go, and the Return that follows goes
                                   // to the search box itself, not to the field behind it.
                                   query->setText(u"فرق"_s);
                                   QTest::keyClick(query, Qt::Key_Return);
                                   Screen::settle();
                               }
                           }
                           if (auto *account = s.find<QLineEdit>(QStringLiteral("AccountNo")))
                               account->setText(QStringLiteral("591234000170"));
                           // The save comes after the type and the account number are filled in,
                           // so the refusal is shown over a form that already holds entries.
                           s.click(QStringLiteral("SaveButton"));
                           // The refusal may come some time after the click, so its widget is
                           // polled for by name, with a limit of 1000 in place of the default.
                           Screen::waitFor([&] { return s.find(QStringLiteral("FormError")) != nullptr; }, 1000);
                       }}};

// A reader's amounts saved with the keyboard on an open sheet: the focus goes
// on to the next reader's line, not into the side bar.
Registrar readerSavedByKey{{QStringLiteral("sheets/reader saved by key"), QStringLiteral("branch"), [](Screen &s) {
                                QWidget *page = s.open(u"الجباية اليومية"_s);
                                if (!page)
                                    return;
                                std::optional<models::Sheet> open;
                                // The loop does not stop at a match, so the last open sheet in the
                                // list wins: with open, closed, open the third is taken.
                                for (const models::Sheet &sheet : Repo::instance().sheets(models::Channel::cash))
                                    if (sheet.status == models::SheetStatus::open)
                                        open = sheet;
                                // ADD_FAILURE records the failure but does not leave the function,
                                // so the return is needed to keep the empty optional from being
                                // dereferenced below.
                                if (!open) {
                                    ADD_FAILURE() << "the seed has no open cash sheet";
                                    return;
                                }
                                ui::sheets_page::openSheet(page, *open);
                                Screen::waitFor([&] { return s.find<ui::ReaderSheetContent>(QString()) != nullptr; });
                                Screen::settle();
                                auto *content = s.find<ui::ReaderSheetContent>(QString());
                                // Both lines are fetched before the save. The second is compared
                                // by address at the end, so the check holds only while the sheet
                                // keeps that same widget through the save. Two readers are the
                                // least it needs: one to save and one to receive the focus.
                                QWidget *first = content ? content->readerLine(0) : nullptr;
                                QWidget *second = content ? content->readerLine(1) : nullptr;
                                if (!first || !second) {
                                    ADD_FAILURE() << "the open sheet shows fewer than two readers";
                                    return;
                                }
                                // The focus is put on the line first, with the reason Tab would
                                // give, so that what follows starts from where a keyboard user
                                // would be.
                                first->setFocus(Qt::TabFocusReason);
                                QTest::keyClick(first, Qt::Key_Return);
                                // The save button's presence tells that the line's editor has
                                // opened; its absence, further down, tells that the save is over.
                                Screen::waitFor([&] { return s.find(QStringLiteral("SaveButton")) != nullptr; });
                                Screen::settle();
                                // The key goes to whatever holds the focus, not to a field looked
                                // up by name, so the case also depends on the editor taking the
                                // focus when it opens.
                                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                                Screen::waitFor([&] { return s.find(QStringLiteral("SaveButton")) == nullptr; });
                                Screen::settle();
                                QWidget *f = QApplication::focusWidget();
                                ui::SideBar *bar = s.shell->sideBar();
                                // isAncestorOf is false for the widget itself, so the bar is
                                // compared separately from its children. With no bar or no focused
                                // widget this check passes; a lost focus is still caught by the
                                // next one, since second is not null here.
                                EXPECT_FALSE(bar && f && (f == bar || bar->isAncestorOf(f)))
                                    << "after a save the focus is in the side bar";
                                EXPECT_EQ(f, second) << "after a save the focus is not on the next reader";
                            }}};

// The cash box's question before it receives a reader's day: its figure
// stays on one line with its suffix, however the question wraps.
Registrar receiptQuestion{{QStringLiteral("sheets/receipt question"), QStringLiteral("branch"), [](Screen &s) {
                               if (!s.open(u"تحويلات الحاسبة"_s))
                                   return;
                               Screen::waitFor([&] { return s.find(QStringLiteral("ReceiveButton")) != nullptr; });
                               // The click reports whether it found its button, which turns a seed
                               // without a waiting day into a named failure instead of an empty
                               // picture.
                               if (!s.click(QStringLiteral("ReceiveButton"))) {
                                   ADD_FAILURE() << "no reader's day waits in the cash box";
                                   return;
                               }
                               // The question counts as open once the window has a topmost
                               // overlay; it is left unanswered, so the day is not received.
                               Screen::waitFor([&] { return ui::OverlayDialog::topMost(s.window) != nullptr; });
                           }}};

} // namespace

namespace {

// The statements page fits any width from 360: every tab, the daily cards too.
layout_audit::Registrar statementsAt360{{QStringLiteral("home/statements at 360"), QStringLiteral("branch"),
                                         [](layout_audit::Screen &s) {
                                             // The width is set before the page is opened, so the
                                             // page is built at 360 and not squeezed to it
                                             // afterwards.
                                             s.resize(360);
                                             s.open(QString::fromUtf8("الكشوفات"));
                                         }}};

} // namespace
