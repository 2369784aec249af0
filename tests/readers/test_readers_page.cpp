// The branch's list of meter readers and cashiers, its form and its tiles.
#include "audit_fixture.h"
#include "core/format.h"

#include "data/cloud/cloud.h"
#include "data/store/repo_error.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/toggle.h"
#include "ui/frame/wide_add_button.h"
#include "ui/readers/person_tile.h"
#include "ui/readers/readers_page.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace audittest;
using namespace models;
using testing_support::waitUntil;
using ui::PersonTile;
using ui::ReadersPage;

namespace {

// A record made in memory and never stored. Each one has the same id, which does no harm as long
// as it only feeds a tile standing alone.
Reader person(const QString &name, const QString &seal, bool active, PersonRole role)
{
    Reader r;
    r.id = QStringLiteral("p");
    r.name = name;
    r.sealNo = seal;
    r.active = active;
    r.role = role;
    return r;
}

// Types any text as key events (QTest::keyClicks takes Latin letters only).
void typeText(QWidget *w, const QString &text)
{
    // A line edit inserts the text an event carries, so the key code can stay unknown. One QChar
    // per event is enough for Arabic letters, which each take a single UTF-16 unit.
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Starts each test with no readers and a reset backend client. Tests then put people in through
// Repo or through the form, and read the result back from the tiles, the store and the snack
// message.
class People : public AuditTest
{
protected:
    void SetUp() override
    {
        AuditTest::SetUp();
        // The test that adds a new reader depends on this: with the client not started, making the
        // account fails at once with the text about the missing connection.
        Cloud::instance().resetForTests();
        // The fixture's reader is not wanted on this page.
        Repo::instance().exec(QStringLiteral("DELETE FROM readers"));
    }
    ReadersPage *open(int width = 1000)
    {
        auto *page = new ReadersPage;
        host(page, width);
        // The tiles exist only once the builder has its data, so a test may ask for tiles() right
        // after open().
        waitUntil([&] { return page->builder()->state() == ui::RepoBuilder::State::Data; });
        return page;
    }
    QStringList names(ReadersPage *page)
    {
        // Keeps the order in which the page gives its tiles, so one comparison checks both who is
        // listed and how they are sorted.
        QStringList out;
        for (PersonTile *t : page->tiles())
            out << t->person().name;
        return out;
    }
    // Fills the open form and saves it; the form's error text, empty when it closed.
    QString fill(const QString &name, const QString &number)
    {
        QWidget *form = nullptr;
        waitUntil([&] { return (form = openOverlay(m_window.get())) != nullptr; });
        // Returned in place of an error text, so a form that never opened fails the caller's
        // comparison with a readable word and not with a null pointer.
        if (!form)
            return QStringLiteral("no form");
        form->findChild<QLineEdit *>(QStringLiteral("NameField"))->setText(name);
        form->findChild<QLineEdit *>(QStringLiteral("NumberField"))->setText(number);
        form->findChild<QPushButton *>(QStringLiteral("SaveButton"))->click();
        // Saving may close and delete the form while the wait below runs events. The guarded
        // pointer turns null then, where the plain one would dangle.
        QPointer<QWidget> guard(form);
        // Saving ends in one of two ways, and either stops the wait: the form goes away, or its
        // error label becomes visible. A hidden error label doesn't count, since the label can
        // exist before anything is refused.
        waitUntil([&] {
            auto *e = guard ? guard->findChild<QLabel *>(QStringLiteral("FormError")) : nullptr;
            return !guard || !guard->isVisible() || (e && e->isVisible());
        });
        // An empty string stands for a form that closed. Callers compare with QString(), which is
        // equal to it because Qt treats null and empty strings as equal.
        if (!guard || !guard->isVisible() || !openOverlay(m_window.get()))
            return {};
        return guard->findChild<QLabel *>(QStringLiteral("FormError"))->text();
    }
    void cancelForm()
    {
        // Does nothing when no form is open, so it may follow a fill() that succeeded as well as
        // one that was refused.
        if (QWidget *form = openOverlay(m_window.get()))
            form->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
        // Waits until the overlay is gone, or the next fill() could find this old form and type
        // into it.
        waitUntil([&] { return !openOverlay(m_window.get()); });
    }
};

} // namespace

TEST_F(People, SubtitlesAndAvatars)
{
    struct Case
    {
        Reader p;
        const char *subtitle;
        const char *avatar;
    };
    // Readers show their seal number and the first letter of the name; an empty name leaves the
    // avatar text empty. Cashiers have no avatar letter. One without a number shows the role while
    // active and just the word for suspended when not, with no separator left over.
    const QList<Case> cases{
        {person("سعد", "14", true, PersonRole::reader), "رقم الختم: 14", "س"},
        {person("سعد", "14", false, PersonRole::reader), "رقم الختم: 14  •  موقوف", "س"},
        {person("", "7", true, PersonRole::reader), "رقم الختم: 7", ""},
        {person("علي", "", true, PersonRole::cashier), "أمين صندوق", ""},
        {person("علي", "", false, PersonRole::cashier), "موقوف", ""},
        {person("علي", "3", true, PersonRole::cashier), "الرقم: 3", ""},
        {person("علي", "3", false, PersonRole::cashier), "الرقم: 3  •  موقوف", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subtitle);
        EXPECT_EQ(PersonTile::subtitleFor(c.p), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(PersonTile::avatarText(c.p), QString::fromUtf8(c.avatar));
        PersonTile tile(c.p);
        EXPECT_EQ(tile.toggle()->isChecked(), c.p.active);
        EXPECT_EQ(tile.toggle()->toolTip(), c.p.active ? QStringLiteral("فعّال") : QStringLiteral("موقوف"));
        // Both sides are booleans, so this checks two things: a reader's menu has the account
        // entry and a cashier's menu lacks it.
        EXPECT_EQ(tile.menuTexts().contains(QStringLiteral("حساب قارئ المقياس")), c.p.role == PersonRole::reader);
        // Names are typed by people. Plain text keeps one that holds angle brackets from being
        // read as markup.
        EXPECT_EQ(tile.nameLabel()->textFormat(), Qt::PlainText);
    }
}

TEST_F(People, SectionsOrderAndEmptyTexts)
{
    auto *page = open();
    auto *empty = page->findChild<ui::EmptyState *>();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->findChild<QLabel *>(QStringLiteral("EmptyTitle"))->text(),
              QStringLiteral("لا يوجد قارئو مقياس ولا أمناء صندوق بعد"));

    Repo &repo = Repo::instance();
    // Saved as 10, 2, 9, which is also their order as text. The expected 2, 9, 10 can therefore
    // come neither from the order of saving nor from comparing strings.
    for (const char *seal : {"10", "2", "9"})
        repo.saveReader({}, QStringLiteral("قارئ ") + QString::fromUtf8(seal), QString::fromUtf8(seal), PersonRole::reader, true);
    // Runs the events that bring the store's change to the page; without it the names would be
    // read from the old list.
    QApplication::processEvents();
    EXPECT_EQ(names(page), (QStringList{"قارئ 2", "قارئ 9", "قارئ 10"})) << "seals as whole numbers";
    QStringList headings, empties;
    // Each heading is joined to its count, such as "title (3)", so a count under the wrong heading
    // fails too. An empty section keeps its heading with (0) and gets a line of its own.
    for (auto *h : page->builder()->content()->findChildren<QWidget *>(QStringLiteral("SectionHeading")))
        headings << h->findChild<QLabel *>(QStringLiteral("SectionTitle"))->text() + QLatin1Char(' ') +
                        h->findChild<QLabel *>(QStringLiteral("SectionCount"))->text();
    for (auto *l : page->builder()->content()->findChildren<QLabel *>(QStringLiteral("SectionEmpty")))
        empties << l->text();
    EXPECT_EQ(headings, (QStringList{"قارئو المقياس (3)", "أمناء الصندوق (0)"}));
    EXPECT_EQ(empties, (QStringList{"لم يُضف أمين صندوق بعد"}));

    // Number 5 is saved before the cashier without a number but is expected after it. It also
    // stands after reader 10, since the two sections are sorted apart.
    repo.saveReader({}, QStringLiteral("أمين 5"), QStringLiteral("5"), PersonRole::cashier, true);
    repo.saveReader({}, QStringLiteral("أمين بلا رقم"), QString(), PersonRole::cashier, true);
    QApplication::processEvents();
    EXPECT_EQ(names(page), (QStringList{"قارئ 2", "قارئ 9", "قارئ 10", "أمين بلا رقم", "أمين 5"}))
        << "readers first; a cashier without a number first";
}

TEST_F(People, TheFormsRefusalsStayUnderIt)
{
    Repo &repo = Repo::instance();
    repo.saveReader({}, QStringLiteral("سعد"), QStringLiteral("14"), PersonRole::reader, true);
    repo.saveReader({}, QStringLiteral("علي"), QStringLiteral("30"), PersonRole::cashier, true);
    auto *page = open();
    struct Case
    {
        PersonRole role;
        const char *name;
        const char *number;
        const char *error;
    };
    // The name is checked before the number: with both empty, the error is about the name. A
    // reader needs a number, and one of blanks counts as none. Arabic digits are read as the same
    // number, so ١٤ collides with 14. Numbers are shared by both roles: a cashier can't take
    // reader 14's, nor a reader cashier 30's.
    const QList<Case> cases{
        {PersonRole::reader, "  ", "15", "اكتب اسم قارئ مقياس"},
        {PersonRole::cashier, "", "", "اكتب اسم أمين صندوق"},
        {PersonRole::reader, "حسن", " ", "اكتب رقم الختم"},
        {PersonRole::reader, "حسن", "١٤", "الرقم 14 مسجّل باسم سعد"},
        {PersonRole::cashier, "حسن", "14", "الرقم 14 مسجّل باسم سعد"},
        {PersonRole::reader, "حسن", "30", "الرقم 30 مسجّل باسم علي"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        ui::readers_page::editReader(page, std::nullopt, c.role);
        EXPECT_EQ(fill(QString::fromUtf8(c.name), QString::fromUtf8(c.number)), QString::fromUtf8(c.error));
        // A refused form stays open, so it is closed here before the next case opens its own.
        cancelForm();
    }
    // Still the two people saved at the start: no refusal left a row behind.
    EXPECT_EQ(repo.readers().size() + repo.cashiers().size(), 2);
}

TEST_F(People, AddingAndEditingMakeAnAccountOnlyForANewReader)
{
    auto *page = open();
    QWidget *window = page->window();
    // A cashier, without a number: saved, no account, no credentials.
    page->addCashierButton()->click();
    // The blanks around the name are trimmed before it is stored, as the check of the stored name
    // below shows.
    EXPECT_EQ(fill(QStringLiteral("  أمين  "), QString()), QString());
    // The absence of a message can't be waited for, so the test gives one 50 ms to appear and then
    // checks that none did.
    QTest::qWait(50);
    EXPECT_EQ(snack(window), QString());
    ASSERT_EQ(Repo::instance().cashiers().size(), 1);
    EXPECT_EQ(Repo::instance().cashiers().first().name, QStringLiteral("أمين"));

    // Editing a reader: no account either.
    const QString id = Repo::instance().saveReader({}, QStringLiteral("سعد"), QStringLiteral("14"), PersonRole::reader, true);
    QApplication::processEvents();
    // The first tile is the reader, though the cashier was saved earlier, because readers are
    // listed first.
    page->tiles().first()->choose(QStringLiteral("تعديل"));
    // The number stays 14. The check for a number already taken must leave out the person being
    // edited, or no one could be renamed without a new number.
    EXPECT_EQ(fill(QStringLiteral("سعد كاظم"), QStringLiteral("14")), QString());
    QTest::qWait(50);
    EXPECT_EQ(snack(window), QString());
    EXPECT_EQ(Repo::instance().readers().first().name, QStringLiteral("سعد كاظم"));

    // A new reader while the backend client never started: saved, and the
    // account's failure says so.
    page->addReaderButton()->click();
    EXPECT_EQ(fill(QStringLiteral("حسن"), QStringLiteral("٢٠")), QString());
    // The account is tried after the save and its outcome arrives later, so the message is waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return !snack(window).isEmpty(); }));
    bool error = false;
    EXPECT_EQ(snack(window, &error),
              QStringLiteral("حُفظ القارئ، ولم يُنشأ حسابه: لا يوجد اتصال بالخادم — أنشئه لاحقاً من قائمته"));
    EXPECT_TRUE(error);
    // The failed account doesn't undo the save: the new reader is kept, with the Arabic digits of
    // the number stored as 20.
    EXPECT_EQ(Repo::instance().readers().size(), 2);
    EXPECT_EQ(Repo::instance().readers().last().sealNo, QStringLiteral("20"));
    Q_UNUSED(id);
}

TEST_F(People, TheSwitchTheMenuAndTheirRefusals)
{
    Repo &repo = Repo::instance();
    const QString id = repo.saveReader({}, QStringLiteral("سعد"), QStringLiteral("14"), PersonRole::reader, true);
    auto *page = open();
    // Kept to be compared after the switch is used. If the page rebuilt its tiles, this pointer
    // would no longer be the first one.
    PersonTile *tile = page->tiles().first();
    // Focus is given before the click so that its survival can be checked: a keyboard user must
    // not lose their place when the list is refreshed.
    tile->toggle()->setFocus();
    tile->toggle()->click();
    QApplication::processEvents();
    EXPECT_FALSE(repo.readers().first().active);
    ASSERT_EQ(page->tiles().first(), tile) << "taken in place";
    EXPECT_TRUE(tile->toggle()->hasFocus());
    EXPECT_EQ(tile->subtitleLabel()->text(), QStringLiteral("رقم الختم: 14  •  موقوف"));
    tile->toggle()->click();
    QApplication::processEvents();
    EXPECT_TRUE(repo.readers().first().active);

    // A refusal notifies nobody: the switch shows the stored value again.
    repo.exec(QStringLiteral("DELETE FROM readers WHERE id = ?"), {id});
    // The row was removed behind the page's back, so the tile still stands there with its switch
    // on. The click asks for off, the store refuses, and the switch has to return to on by itself.
    tile->toggle()->click();
    ASSERT_TRUE(waitUntil([&] { return !snack(page->window()).isEmpty(); }));
    EXPECT_EQ(snack(page->window()), QStringLiteral("لم يعد هذا الاسم موجوداً — ربما حُذف من جهاز آخر"));
    EXPECT_TRUE(tile->toggle()->isChecked());
}

TEST_F(People, DeletingAsksAndARefusalPointsToTheSwitch)
{
    Repo &repo = Repo::instance();
    const QString id = repo.saveReader({}, QStringLiteral("سعد"), QStringLiteral("14"), PersonRole::reader, true);
    // Makes this reader the one the next bill is taken under. With a bill collected and sent, the
    // store refuses to delete him; the cashier saved below has none and can be deleted.
    repo.saveSettings({{QStringLiteral("reader_id"), id}});
    collect(QStringLiteral("123456789012"), 5000);
    send();
    repo.saveReader({}, QStringLiteral("علي"), QString(), PersonRole::cashier, true);
    auto *page = open();
    QWidget *window = page->window();

    page->tiles().first()->choose(QStringLiteral("حذف"));
    QWidget *ask = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (ask = openOverlay(window)) != nullptr; }));
    EXPECT_EQ(ask->findChild<QLabel *>(QStringLiteral("OverlayTitle"))->text(), QStringLiteral("حذف قارئ مقياس"));
    // The name is wrapped in invisible direction marks, so the expected text has to be built with
    // the same format::isolate() to match.
    EXPECT_EQ(ask->findChild<QLabel *>(QStringLiteral("ConfirmMessage"))->text(),
              QStringLiteral("يُحذف ") + format::isolate(QStringLiteral("سعد")) + QStringLiteral(" من القائمة. ما سُجّل باسمه في الكشوفات يبقى كما هو."));
    ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return !snack(window).isEmpty(); }));
    // The refusal names the other way out, turning the person off with the switch, and the reader
    // is still in the store.
    EXPECT_TRUE(snack(window).contains(QStringLiteral("أوقفه بالمفتاح")));
    EXPECT_EQ(repo.readers().size(), 1);

    // The last tile is the cashier, as the cashiers' section comes second.
    page->tiles().last()->choose(QStringLiteral("حذف"));
    ASSERT_TRUE(waitUntil([&] { return (ask = openOverlay(window)) != nullptr; }));
    EXPECT_EQ(ask->findChild<QLabel *>(QStringLiteral("OverlayTitle"))->text(), QStringLiteral("حذف أمين صندوق"));
    ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return repo.cashiers().isEmpty(); }));
}

TEST_F(People, ANarrowWindowShortensTheAddButtons)
{
    struct Case
    {
        int width;
        const char *reader;
        const char *cashier;
    };
    // At 1000 the buttons carry the full role names; at 420 both labels are cut to their shorter
    // forms.
    for (const Case &c : QList<Case>{{1000, "إضافة قارئ مقياس", "إضافة أمين صندوق"}, {420, "إضافة قارئ", "إضافة أمين"}}) {
        auto *page = open(c.width);
        EXPECT_EQ(page->addReaderButton()->label(), QString::fromUtf8(c.reader));
        EXPECT_EQ(page->addCashierButton()->label(), QString::fromUtf8(c.cashier));
    }
}

TEST_F(People, TheKeyboardAloneAddsAReaderAndACashier)
{
    auto *page = open();
    QWidget *window = page->window();
    struct Case
    {
        ui::WideAddButton *button;
        const char *name;
        const char *number;
    };
    // Both buttons are taken before anyone is added and the second is used after the list has
    // changed, so the page must keep its add buttons when it refreshes.
    for (const Case &c : QList<Case>{{page->addReaderButton(), "حسن", "22"}, {page->addCashierButton(), "علي", ""}}) {
        c.button->setFocus();
        QTest::keyClick(c.button, Qt::Key_Space);
        QWidget *form = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (form = openOverlay(window)) != nullptr; }));
        auto *name = form->findChild<QLineEdit *>(QStringLiteral("NameField"));
        ASSERT_TRUE(waitUntil([&] { return name->hasFocus(); })) << "the name is focused first";
        // Typed into whatever has the focus, not into the field found by name, so the test fails
        // if a keyboard user would be typing somewhere else.
        typeText(QApplication::focusWidget(), QString::fromUtf8(c.name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), form->findChild<QLineEdit *>(QStringLiteral("NumberField")));
        typeText(QApplication::focusWidget(), QString::fromUtf8(c.number));
        // Tab stays inside the form.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_TRUE(form->isAncestorOf(QApplication::focusWidget()));
        }
        // After six Tabs the focus may be on a button, where Return would mean something else.
        // From the name field Return saves the form.
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !openOverlay(window); }));
    }
    EXPECT_EQ(names(page), (QStringList{"حسن", "علي"}));
}

TEST_F(People, Shots)
{
    // True when the variable is unset as well as when it is empty. This test checks nothing and
    // only makes pictures, so it is skipped without it.
    if (qEnvironmentVariableIsEmpty("VARNOD_SHOTS"))
        GTEST_SKIP();
    Repo &repo = Repo::instance();
    repo.saveReader({}, QStringLiteral("سعد كاظم جبار"), QStringLiteral("14"), PersonRole::reader, true);
    repo.saveReader({}, QStringLiteral("حسن علي"), QStringLiteral("3"), PersonRole::reader, false);
    // A long name with a three-digit seal, to see how a tile copes at 420 wide.
    repo.saveReader({}, QStringLiteral("مصطفى عبد الأمير حسين الموسوي البصري"), QStringLiteral("120"),
                    PersonRole::reader, true);
    repo.saveReader({}, QStringLiteral("علي"), QString(), PersonRole::cashier, true);
    repo.saveReader({}, QStringLiteral("زينب"), QStringLiteral("7"), PersonRole::cashier, false);
    for (bool dark : {false, true})
        for (int width : {1360, 420}) {
            applyLook(dark);
            QWidget *w = host(new ReadersPage, width);
            QTest::qWait(50);
            shot(w, QStringLiteral("readers_%1_%2").arg(width).arg(dark ? "dark" : "light"));
            ui::readers_page::editReader(w->findChild<ReadersPage *>());
            // The form opens over the page just drawn, so the second picture has to wait for the
            // overlay.
            waitUntil([&] { return openOverlay(w) != nullptr; });
            shot(w, QStringLiteral("readers_form_%1_%2").arg(width).arg(dark ? "dark" : "light"));
        }
}
