// The digits probe: every line edit that a person can type into, on the
// sign-in screen and on every screen of every role the audit walks (its
// destinations, their tabs and the registered cases), is typed "12" on an
// Arabic-Indic, a Persian and a full-width keyboard and must hold "12": no
// field keeps, refuses or drops a digit of another script. Every amount field
// met on the way takes or refuses each typed amount of the shared table as
// the one amount rule does, and no text on screen shows a digit that is not
// Latin.
#include "amount_cases.h"
#include "audit.h"

#include "testsupport.h"

#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "app/main.h"
#include "ui/costs/cost_editor.h"
#include "ui/frame/amounts.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/shell.h"
#include "ui/management/holiday_toggle.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/holidays.h"
#include "ui/sheets/list_editor.h"
#include "ui/sheets/reader_sheet_content.h"
#include "ui/sheets/reader_sheet_page.h"
#include "ui/sheets/sheets_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace layout_audit {
namespace {

// One keyboard to type on. The probes send `twelve` one character at a time, and whatever the
// script, the field must then hold "12". `name` only goes into the failure message, to tell which
// keyboard the field failed on.
struct Keyboard
{
    const char *name;
    QString twelve;
};
const Keyboard keyboards[] = {
    {"Arabic-Indic", QStringLiteral("١٢")},
    {"Persian", QStringLiteral("۱۲")},
    {"full-width", QStringLiteral("１２")},
};

// Replaces what the field holds by `text`, typed key by key as a keyboard
// sends it.
void retype(QLineEdit *edit, const QString &text)
{
    // Selecting everything first makes the first typed character replace the old text. Without it
    // a field holding "12" would end as "1212" on the next keyboard.
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    // An empty text sends no character, so the selection would stay as it was. The Delete key
    // clears it, which lets an amount case with nothing typed start from an empty field.
    if (text.isEmpty()) {
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(edit, &del);
    }
    for (const QChar ch : text) {
        // The character travels as the event's text and the key code stays unknown, so the field
        // takes it through its key handling, a path that setText() would bypass. sendEvent()
        // returns only after the event is handled, so the characters arrive in order.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &release);
    }
}

// The field's name as a person hears it, else its object name or hint.
QString nameOf(const QLineEdit *edit)
{
    if (!edit->accessibleName().isEmpty())
        return edit->accessibleName();
    // Names starting with "qt_" are Qt's own for the inner edits of its widgets and would tell a
    // reader of the failure nothing.
    if (!edit->objectName().isEmpty() && !edit->objectName().startsWith(QLatin1String("qt_")))
        return edit->objectName();
    if (!edit->placeholderText().isEmpty())
        return edit->placeholderText();
    // An edit inside a composite field may have no name of its own, so the parent's is used. The
    // class name is the last resort, so the result is never empty.
    const QWidget *owner = edit->parentWidget();
    return owner && !owner->accessibleName().isEmpty()
               ? owner->accessibleName()
               : QString::fromLatin1(owner ? owner->metaObject()->className() : edit->metaObject()->className());
}

// A decimal digit of another script standing in a shown text.
bool foreignDigit(const QString &text)
{
    // ASCII digits lie below 0x80 and pass. isDigit() is true only for decimal digits, so "٣"
    // (U+0663) counts while "²" does not.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80 && c.isDigit(); });
}

// The branch's open cash sheet of the seed.
std::optional<models::Sheet> openCashSheet()
{
    for (const models::Sheet &sheet : Repo::instance().sheets(models::Channel::cash))
        if (sheet.status == models::SheetStatus::open)
            return sheet;
    // The failure is recorded without ending the test. The callers get nullopt and leave their
    // form unopened, and the walk goes on.
    ADD_FAILURE() << "the seed has no open cash sheet";
    return std::nullopt;
}

// Forms with fields that neither the walk nor the audit's cases leave open.
const QList<Case> &moreForms()
{
    // Built on the first call and kept. walk() runs these after the audit's own cases, filtered by
    // role in the same way, and the part of the name before " [" becomes the key in m_reached.
    static const QList<Case> list = {
        {QStringLiteral("probe/a reader's amounts"), QStringLiteral("branch"),
         [](Screen &s) {
             QWidget *page = s.open(QStringLiteral("الجباية اليومية"));
             const std::optional<models::Sheet> sheet = openCashSheet();
             if (!page || !sheet)
                 return;
             ui::sheets_page::openSheet(page, *sheet);
             // The sheet's content may appear some time after openSheet() returns. If it doesn't
             // come in time, the null check below leaves the line unopened.
             Screen::waitFor([&] { return s.find<ui::ReaderSheetContent>(QString()) != nullptr; });
             auto *content = s.find<ui::ReaderSheetContent>(QString());
             if (QWidget *first = content ? content->readerLine(0) : nullptr) {
                 first->setFocus(Qt::TabFocusReason);
                 QTest::keyClick(first, Qt::Key_Return);
                 Screen::waitFor([&] { return s.find(QStringLiteral("SaveButton")) != nullptr; });
             }
         }},
        {QStringLiteral("probe/a list"), QStringLiteral("branch"),
         [](Screen &s) {
             QWidget *page = s.open(QStringLiteral("الجباية اليومية"));
             if (const std::optional<models::Sheet> sheet = openCashSheet(); page && sheet)
                 ui::sheets_page::editList(page, *sheet);
         }},
        {QStringLiteral("probe/cost types"), QStringLiteral("branch"),
         [](Screen &s) {
             QWidget *page = s.open(QStringLiteral("الكلف"));
             if (!page)
                 return;
             ui::costs_page::editCost(page);
             // The cost editor has to be on screen before its type field can be found and sent
             // Enter.
             Screen::settle();
             if (QWidget *field = s.find(QStringLiteral("CostTypeField")))
                 QTest::keyClick(field, Qt::Key_Return);
         }},
        {QStringLiteral("probe/holidays"), QStringLiteral("admin"),
         [](Screen &s) {
             // Parented to the current page, the new page is inside the window, where probe()
             // finds its fields, and is deleted with its parent. A child added to a parent already
             // on screen stays hidden until show().
             auto *page = new ui::HolidaysPage(s.shell->currentPage());
             page->show();
             page->add();
         }},
        {QStringLiteral("probe/holiday mode"), QStringLiteral("admin"),
         [](Screen &s) {
             auto *toggle = new ui::HolidayToggle({}, s.shell->currentPage());
             toggle->switchOn();
         }},
    };
    return list;
}

class DigitsProbe : public testing_support::TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        SKIP_WITHOUT_FONTS();
        openRepo();
        theme::loadFonts();
        platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
        seed();
        // The cases' own data goes in before the window is built, on top of the shared seed.
        for (const Case &c : cases())
            if (c.seed)
                c.seed();
        // An empty account_role starts the window on the sign-in screen; the test signs in by
        // writing a role here.
        Repo::instance().saveSettings({{"font", "tajawal"}, {"theme", "light"}, {"account_role", ""}});
        m_app = std::make_unique<VarnodApp>();
        m_app->setLayoutDirection(Qt::RightToLeft);
        m_app->resize(1360, 860);
        m_app->show();
        // Waits until showIntro() turns false, for at most 5000 ms. A failure here keeps the test
        // body from running, though TearDown() still does.
        ASSERT_TRUE(Screen::waitFor([this] { return !m_app->showIntro(); }, 5000)) << "the intro never ended";
        Screen::settle();
    }
    void TearDown() override
    {
        // The window goes first, while the repo and the motion setting it was built on are still
        // in place. When SetUp() stopped early, m_app is null and reset() does nothing.
        m_app.reset();
        Screen::settle();
        platform::setMotion(nullptr);
        TempSupport::TearDown();
    }

    // Every field of the window as it stands, and every text it shows.
    void probe(const QString &where)
    {
        Screen::settle();
        // Shown texts are read before anything is typed, so the check sees the screen as it was
        // opened and not what the probes below put there.
        for (QWidget *w : m_app->findChildren<QWidget *>()) {
            if (!w->isVisible())
                continue;
            // Stays empty for any other kind of widget, and an empty text has no digit to report.
            QString shown;
            if (auto *label = qobject_cast<QLabel *>(w))
                shown = label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                shown = button->text();
            else if (auto *edit = qobject_cast<QLineEdit *>(w))
                shown = edit->text() + edit->placeholderText();
            if (foreignDigit(shown))
                ADD_FAILURE() << where.toStdString() << ": a digit that is not Latin shown in " << shown.toStdString();
        }
        // Fields on a tab that isn't showing are not visible and are passed over here; probeTabs()
        // comes back with each tab in turn.
        for (QLineEdit *edit : m_app->findChildren<QLineEdit *>())
            if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly())
                probe(edit, where);
        for (QPlainTextEdit *box : m_app->findChildren<QPlainTextEdit *>())
            if (box->isVisible() && box->isEnabled() && !box->isReadOnly())
                probe(box, where);
    }

    void probe(QPlainTextEdit *box, const QString &where)
    {
        const std::string at = where.toStdString() + " · " + box->accessibleName().toStdString();
        // The key drops everything from " [" on: "branch [1360] · home" becomes "branch". A field
        // met at both widths is therefore one entry, while `at` keeps the full place for the
        // failure message.
        m_reached.insert(
            (where.section(QStringLiteral(" ["), 0, 0) + QStringLiteral(": ") + box->accessibleName()).toStdString());
        const QString was = box->toPlainText();
        for (const Keyboard &k : keyboards) {
            box->setFocus(Qt::OtherFocusReason);
            box->selectAll();
            for (const QChar ch : k.twelve) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(box, &press);
            }
            Screen::settle();
            EXPECT_EQ(box->toPlainText(), QStringLiteral("12")) << at << ", typed on the " << k.name << " keyboard";
        }
        box->setPlainText(was);
        ++m_fields;
    }

    void probe(QLineEdit *field, const QString &where)
    {
        const QString name = nameOf(field);
        m_reached.insert((where.section(QStringLiteral(" ["), 0, 0) + QStringLiteral(": ") + name).toStdString());
        const std::string at = where.toStdString() + " · " + name.toStdString();
        // Typing can make the screen rebuild itself and delete the field. The guarded pointers
        // turn null then, so `field` must not be used after the first retype(); its name and text
        // are taken before.
        QPointer<QLineEdit> edit(field);
        // Null unless the edit sits directly inside an AmountField, which is how plain fields skip
        // the amount cases.
        QPointer<ui::AmountField> amount(qobject_cast<ui::AmountField *>(field->parentWidget()));
        const QString was = field->text();
        for (const Keyboard &k : keyboards) {
            retype(edit, k.twelve);
            Screen::settle();
            if (!edit)
                return; // the screen rebuilt itself around what was typed
            EXPECT_EQ(edit->text(), QStringLiteral("12")) << at << ", typed on the " << k.name << " keyboard";
        }
        if (amount) {
            ++m_amountFields;
            // Each case replaces the one before it. Both the parsed amount and the wording of the
            // refusal must match the table, so a field that refuses for the wrong reason fails
            // too.
            for (const testing_support::AmountCase &c : testing_support::amountCases) {
                retype(edit, QString::fromUtf8(c.typed));
                if (!amount)
                    return;
                EXPECT_EQ(amount->amount(), c.amount) << at << ", typed " << c.typed;
                EXPECT_EQ(ui::amountRefusal(*amount), QString::fromUtf8(c.why)) << at << ", typed " << c.typed;
            }
            // The old text goes back through the amount field, not its inner edit, so later probes
            // and forms meet the field as it was.
            amount->setText(was);
        } else if (edit) {
            edit->setText(was);
        }
        ++m_fields;
        Screen::settle();
    }

    // The window, then each tab of every tab row on screen.
    void probeTabs(const QString &where)
    {
        eachTab(m_app.get(), where, [this](const QString &at) { probe(at); });
    }

    // The form the page's first list row opens on Enter, when it opens one.
    void probeRowForm(const QString &where, ui::Shell *shell)
    {
        QWidget *page = shell->currentPage();
        if (!page)
            return;
        // Takes the first visible row that accepts focus, then returns; the page's other rows are
        // not opened.
        for (QWidget *row : page->findChildren<QWidget *>()) {
            if (!ui::isListRow(row) || !row->isVisible() || !ui::focusRow(row, Qt::TabFocusReason))
                continue;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Not every row opens a form, so running out the 300 ms is no failure. closeAll() runs
            // either way, since Enter may have changed the screen by other means.
            if (Screen::waitFor([this] { return ui::OverlayDialog::topMost(m_app.get()) != nullptr; }, 300))
                probe(where);
            closeAll(shell);
            return;
        }
    }

    // The qualified name is needed: inside the class this member hides the namespace's function of
    // the same name.
    void closeAll(ui::Shell *shell) { layout_audit::closeAll(m_app.get(), shell); }

    // Goes through the home screen, then each destination, then the cases of this role. Each step
    // ends in closeAll(), so the next one doesn't start under a dialog or page left open.
    void walk(const Role &role, ui::Shell *shell, int width)
    {
        const QString at = role.code + QStringLiteral(" [%1]").arg(width);
        probeTabs(at + QStringLiteral(" · home"));
        const ui::Destinations &items = shell->items();
        for (int i = 0; i < items.size(); ++i) {
            shell->open(i);
            Screen::settle();
            probeTabs(at + QStringLiteral(" · ") + items[i].label);
            probeRowForm(at + QStringLiteral(" · ") + items[i].label + QStringLiteral(" · a row's form"), shell);
            if (items[i].onPick && items[i].builder) {
                // Shell and page are passed as parameters, not captured: the lambda object is gone
                // at the end of this statement, while parameters are copied into the coroutine and
                // outlive a suspension. The task isn't awaited, so the walk can probe the page
                // while it is still pushed.
                [](ui::Shell *s, QWidget *page) -> QCoro::Task<> {
                    co_await ui::ShellScope::push(s->currentPage(), page);
                }(shell, items[i].builder());
                Screen::settle();
                probeTabs(at + QStringLiteral(" · ") + items[i].label + QStringLiteral(" (page)"));
            }
            closeAll(shell);
        }
        for (const Case &c : cases() + moreForms()) {
            if (c.role != role.code)
                continue;
            Screen screen;
            screen.window = m_app.get();
            screen.shell = shell;
            screen.width = width;
            c.open(screen);
            probeTabs(c.name + QStringLiteral(" [%1]").arg(width));
            if (c.close) {
                c.close(screen);
                Screen::settle();
            }
            closeAll(shell);
            // A case may ask for another width through `screen`. The window is set back so the
            // next case is probed at the width its label states.
            if (screen.width != width) {
                m_app->resize(width, 860);
                Screen::settle();
            }
        }
    }

    std::unique_ptr<VarnodApp> m_app;
    // Distinct "place: field" keys without the width, checked at the end of the test.
    std::set<std::string> m_reached;
    int m_fields = 0;
    // Counts probes, not distinct fields: the same amount field met at two widths adds two.
    int m_amountFields = 0;
};

TEST_F(DigitsProbe, EveryLineEditOfEveryScreenHoldsTheDigitsOfEveryKeyboardAsLatin)
{
    for (const int width : {1360, 420}) {
        m_app->resize(width, 860);
        // Clearing the role brings the sign-in screen back, needed at the second width because the
        // first pass ends signed in as the last role.
        Repo::instance().saveSettings({{"account_role", ""}});
        probe(QStringLiteral("sign-in [%1]").arg(width));
        for (const Role &role : roles()) {
            Repo::instance().saveSettings({{"account_role", role.code}});
            Screen::settle();
            // Looked up again for each role, after the saved role has had time to take effect. A
            // home that isn't a Shell fails that role only, and the others are still walked.
            auto *shell = qobject_cast<ui::Shell *>(m_app->home());
            if (!shell) {
                ADD_FAILURE() << "no home for " << role.code.toStdString();
                continue;
            }
            walk(role, shell, width);
        }
    }
    // The walk reaches the fields it claims: the sign-in, the forms' amounts,
    // the searches.
    EXPECT_GE(m_amountFields, 10);
    // These floors catch a walk that silently stops reaching screens, where every check inside
    // probe() would pass because none ran.
    EXPECT_GE(m_reached.size(), 30u);
    // The keys are the exact form probe() builds: "sign-in [1360]" is cut to "sign-in", then ": "
    // and the field's name follow. Renaming a case or a field's accessible name means changing
    // them here.
    for (const char *field : {"sign-in: اسم المستخدم", "sign-in: الرمز", "account/sign in again: الرمز"})
        EXPECT_TRUE(m_reached.count(field)) << field << " never probed";
    // Prints the reached keys in sorted order when the variable is set, whatever its value, which
    // helps when adjusting the expectations above.
    if (qEnvironmentVariableIsSet("VARNOD_PROBE_LIST"))
        for (const std::string &f : m_reached)
            std::printf("probed %s\n", f.c_str());
}

} // namespace
} // namespace layout_audit
