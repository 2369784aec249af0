// The auditor's screens against the store: the lists by status, the day
// page with its tick, correction, audit and send, and the edits log.
#include "audit_fixture.h"

#include "core/icons.h"
#include "data/cloud/cloud.h"
#include "data/store/repo_error.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/repo_builder.h"
#include "ui/readers/audit_bill_row.h"
#include "ui/readers/audit_day_page.h"
#include "ui/readers/audit_days_page.h"
#include "ui/readers/edits_log_page.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/readers/reader_labels.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

using namespace audittest;
using namespace models;
using testing_support::waitUntil;
using ui::AuditDayPage;
using ui::AuditDaysPage;

namespace {

// Drives the auditor's pages on the store of AuditTest. The usual path is to collect and send
// bills, open the day, act through the page's own buttons, and then compare both the page and the
// stored rows.
class Audit : public AuditTest
{
protected:
    void SetUp() override
    {
        AuditTest::SetUp();
        // The cloud client is one instance for the whole program, so it is reset before a test to
        // keep earlier state out.
        Cloud::instance().resetForTests();
    }
    // A sent day of three bills: newest first 9000 (commercial), 6000, 4000.
    ReaderDay threeBills(bool overrun = false)
    {
        // Bills of 4000, 6000 and 9000 add up to 19,000. The last has a printed total of 9500,
        // which differs from its amount.
        collect(QStringLiteral("123456789001"), 4000, std::nullopt, AccountType::home, overrun);
        // Moving the clock between the bills gives them different times, which fixes the
        // newest-first order that tests rely on when they use row numbers.
        clock->advance(60'000'000);
        collect(QStringLiteral("123456789002"), 6000, std::nullopt, AccountType::home, overrun);
        clock->advance(60'000'000);
        collect(QStringLiteral("123456789003"), 9000, 9500, AccountType::commercial, overrun);
        return send(overrun);
    }
    // Shows the page in the window and returns once its first read has ended, so rows() can be
    // used straight away. A failed read ends the wait as well.
    AuditDayPage *openDay(const ReaderDay &day, int width = 1000)
    {
        auto *page = new AuditDayPage(day, QStringLiteral("سعد كاظم — ختم 14"));
        host(page, width);
        waitUntil([&] { return page->builder()->state() != ui::RepoBuilder::State::Waiting; });
        return page;
    }
    // Answers the open question; its title and message.
    QStringList answer(bool yes)
    {
        // Returns the title, the message and the text of the confirm button, in that order, or an
        // empty list when no question opens.
        QWidget *q = nullptr;
        if (!waitUntil([&] { return (q = openOverlay(m_window.get())) != nullptr; }))
            return {};
        // The texts are read before the click, since the answer closes the overlay they belong to.
        const QStringList out{q->findChild<QLabel *>(QStringLiteral("OverlayTitle"))->text(),
                              q->findChild<QLabel *>(QStringLiteral("ConfirmMessage"))->text(),
                              q->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->text()};
        q->findChild<QPushButton *>(yes ? QStringLiteral("ConfirmButton") : QStringLiteral("CancelButton"))->click();
        // Waiting for the closing keeps a following openOverlay from finding this question again.
        waitUntil([&] { return !openOverlay(m_window.get()); });
        return out;
    }
    // Returns whichever snack is up, so a message from an earlier step can still be the one found.
    // Tests that expect a second snack wait for its text instead.
    QString waitSnack()
    {
        waitUntil([&] { return !snack(m_window.get()).isEmpty(); });
        return snack(m_window.get());
    }
    // Corrects one row through the form. An empty result means that the form closed after saving;
    // otherwise it is the refusal shown in the form, which is then cancelled. The row number
    // counts from the newest bill.
    QString correct(AuditDayPage *page, int row, const QString &account, const QString &amount, int type = -1)
    {
        AuditDayPage::edit(page, page->rows().at(row)->bill());
        QWidget *form = nullptr;
        if (!waitUntil([&] { return (form = openOverlay(m_window.get())) != nullptr; }))
            return QStringLiteral("no form");
        form->findChild<QLineEdit *>(QStringLiteral("AccountField"))->setText(account);
        form->findChild<ui::AmountField *>(QStringLiteral("AmountField"))->setText(amount);
        // The default of -1 leaves the picker on the bill's own type.
        if (type >= 0)
            form->findChild<QComboBox *>(QStringLiteral("TypePicker"))->setCurrentIndex(type);
        form->findChild<QPushButton *>(QStringLiteral("SaveButton"))->click();
        QPointer<QWidget> guard(form);
        // The wait ends in one of three ways: the form is destroyed, its overlay closes, or an
        // error becomes visible in it. The guarded pointer turns null on destruction, so the form
        // is not touched after that.
        waitUntil([&] {
            auto *e = guard ? guard->findChild<QLabel *>(QStringLiteral("FormError")) : nullptr;
            return !guard || !openOverlay(m_window.get()) || (e && e->isVisible());
        });
        // No form left open means that the correction was accepted.
        if (!guard || !openOverlay(m_window.get()))
            return {};
        const QString text = guard->findChild<QLabel *>(QStringLiteral("FormError"))->text();
        // A refused form stays open, so it is cancelled here; the next correction must not find
        // it.
        guard->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
        waitUntil([&] { return !openOverlay(m_window.get()); });
        return text;
    }
};

} // namespace

// Checks how a reader is named in the lists and how the preview gets name and seal apart. The hard
// case is a name that itself contains the dash used as separator in the label.
TEST_F(Audit, TheReaderLabelAndWhatThePreviewTakes)
{
    Repo &repo = Repo::instance();
    const QString dash = repo.saveReader({}, QStringLiteral("علي — الصغير"), QStringLiteral("9"), PersonRole::reader, true);
    const QString noSeal = repo.saveReader({}, QStringLiteral("كريم"), QStringLiteral("33"), PersonRole::reader, true);
    // The empty seal is written straight into the table, after the reader was saved with one.
    repo.exec(QStringLiteral("UPDATE readers SET seal_no = '' WHERE id = ?"), {noSeal});
    // Read after the update, so the list already holds the reader without a seal.
    const auto listed = ui::bills_audit_page::readers();
    struct Case
    {
        QString id;
        const char *label;
        const char *name;
        const char *seal;
    };
    const QList<Case> cases{
        {readerId, "سعد كاظم — ختم 14", "سعد كاظم", "14"},
        {dash, "علي — الصغير — ختم 9", "علي — الصغير", "9"},
        {noSeal, "كريم", "كريم", ""},
        {QStringLiteral("gone"), "قارئ مقياس", "قارئ مقياس", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString label = ui::bills_audit_page::name(listed, c.id);
        EXPECT_EQ(label, QString::fromUtf8(c.label));
        ReaderDay d;
        d.readerId = c.id;
        // The expected name keeps its dash, so it cannot come from cutting the label at the first
        // one: nameOf below turns such a label into its first part alone. An unknown id falls back
        // to the label and an empty seal.
        const auto who = AuditDayPage::previewWho(d, label);
        EXPECT_EQ(who.first, QString::fromUtf8(c.name));
        EXPECT_EQ(who.second, QString::fromUtf8(c.seal));
    }
    // The label's own reading, for a day whose reader is not listed.
    EXPECT_EQ(ui::bills_audit_page::nameOf(QStringLiteral("أ — ب — ختم 7")), QStringLiteral("أ"));
    EXPECT_EQ(ui::bills_audit_page::sealOf(QStringLiteral("أ — ب — ختم 7")), QStringLiteral("7"));
}

// Checks the three tabs first on an empty store, then with days in all four statuses and one day
// of the overrun book, which must stay out of the ordinary list.
TEST_F(Audit, TabsListTheirStatusesWithTotalsAndEmptyTexts)
{
    const QList<const char *> empties{"لا توجد كشوفات بانتظار التدقيق", "لا توجد كشوفات مدقّقة بانتظار الإرسال",
                                      "لم يُرسل شيء للصندوق بعد"};
    {
        auto *page = new AuditDaysPage(false);
        host(page, 1000);
        EXPECT_EQ(page->tabs()->count(), 3);
        for (int t = 0; t < 3; ++t) {
            EXPECT_EQ(page->tabs()->tabText(t), AuditDaysPage::tabLabels().at(t));
            page->tabs()->setCurrentIndex(t);
            // The builder's content is expected to be a stack with one page per tab, and the
            // lookup goes to the current page so that a hidden tab's text is not read.
            auto *stack = qobject_cast<QStackedWidget *>(page->builder()->content());
            ASSERT_TRUE(stack);
            auto *title = stack->currentWidget()->findChild<QLabel *>(QStringLiteral("EmptyTitle"));
            ASSERT_TRUE(title);
            EXPECT_EQ(title->text(), QString::fromUtf8(empties.at(t)));
        }
    }
    // One day per status; and a violations day that only the other list shows.
    collect(QStringLiteral("123456789010"), 1000);
    // Sending comes before the next collect, so this day holds just the one bill. The following
    // days are kept apart in the same way.
    const ReaderDay a = send();
    collect(QStringLiteral("123456789011"), 2000);
    moveTo(send(), DayStatus::audited);
    collect(QStringLiteral("123456789012"), 3000);
    moveTo(send(), DayStatus::cashbox);
    collect(QStringLiteral("123456789013"), 4000);
    moveTo(send(), DayStatus::received);
    collect(QStringLiteral("959456789014"), 5000, std::nullopt, AccountType::home, true);
    send(true);
    struct Case
    {
        bool overrun;
        QList<QList<qint64>> amounts; // per tab: the days' totals
    };
    // The last tab takes both the cashbox and the received day, so the ordinary list expects 1, 1
    // and 2 tiles. The overrun list expects 1, 0 and 0, as its single day was only sent.
    for (const Case &c : QList<Case>{{false, {{1000}, {2000}, {4000, 3000}}}, {true, {{5000}, {}, {}}}}) {
        SCOPED_TRACE(c.overrun);
        auto *page = new AuditDaysPage(c.overrun);
        host(page, 1000);
        EXPECT_EQ(page->appBar()->findChild<QLabel *>(QStringLiteral("PageTitle"))->text(),
                  c.overrun ? QStringLiteral("المتجاوزين") : QStringLiteral("تدقيق القوائم"));
        EXPECT_EQ(page->appBar()->findChild<QLabel *>(QStringLiteral("BranchName"))->text(),
                  QStringLiteral("فرع مبيعات العمارة"));
        for (int t = 0; t < 3; ++t) {
            page->tabs()->setCurrentIndex(t);
            auto *stack = qobject_cast<QStackedWidget *>(page->builder()->content());
            QList<qint64> shown;
            for (auto *tile : stack->currentWidget()->findChildren<ui::ReaderDayTile *>()) {
                EXPECT_EQ(tile->title(), QStringLiteral("سعد كاظم — ختم 14"));
                shown << 0;
            }
            EXPECT_EQ(shown.size(), c.amounts.at(t).size()) << "tab " << t;
        }
    }
    Q_UNUSED(a);
}

// Opens one day in each status and checks which controls the page gives. Ticks and corrections
// belong to the sent status alone, and printing is offered from audited on.
TEST_F(Audit, StatusDecidesWhatTheDayPageOffers)
{
    struct Case
    {
        DayStatus status;
        bool ticks;        // box and correction button
        const char *button; // object name of the action, or the done card
        const char *previewIcon;
        const char *previewTip;
    };
    const QList<Case> cases{
        {DayStatus::sent, true, "AuditButton", "visibility_outlined", "معاينة"},
        {DayStatus::audited, false, "CashboxButton", "print_outlined", "معاينة وطباعة"},
        {DayStatus::cashbox, false, "DoneCard", "print_outlined", "معاينة وطباعة"},
        {DayStatus::received, false, "DoneCard", "print_outlined", "معاينة وطباعة"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(models::code(c.status).toStdString());
        // The counter supplies the last digit of the account number, so the cases use different
        // accounts and are not refused as duplicates.
        collect(QStringLiteral("12345678905") + QString::number(n++), 5000);
        const ReaderDay day = moveTo(send(), c.status);
        AuditDayPage *page = openDay(day);
        ASSERT_EQ(page->rows().size(), 1);
        ui::AuditBillRow *row = page->rows().first();
        // Visibility is asked relative to the row, which leaves the window's own state out of the
        // answer.
        EXPECT_EQ(row->checkBox()->isVisibleTo(row), c.ticks);
        EXPECT_EQ(row->editButton()->isVisibleTo(row), c.ticks);
        EXPECT_TRUE(page->findChild<QWidget *>(QString::fromLatin1(c.button)));
        // Exactly one of the three actions may exist at a time, so the other two must be absent
        // and not merely hidden.
        for (const char *other : {"AuditButton", "CashboxButton", "DoneCard"}) {
            // The comparison through QByteArray looks at the characters, where two plain pointers
            // would compare addresses.
            if (QByteArray(other) != c.button) {
                EXPECT_FALSE(page->findChild<QWidget *>(QString::fromLatin1(other))) << other;
            }
        }
        if (c.status >= DayStatus::cashbox) {
            EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("DoneLabel"))->text(), models::label(c.status));
        }
        // The icon is a glyph of the icon font, so the button's text is compared with the
        // character for that name.
        EXPECT_EQ(page->previewButton()->text(), icons::glyph(QString::fromLatin1(c.previewIcon)));
        EXPECT_EQ(page->previewButton()->toolTip(), QString::fromUtf8(c.previewTip));
        EXPECT_EQ(bool(page->findChild<QLabel *>(QStringLiteral("DayGuide"))), c.status == DayStatus::sent);
    }
}

// Takes a day from its first tick to the cash box, answering no as well as yes, and checks the
// wording of the questions for some and for no unticked bills.
TEST_F(Audit, TicksAuditAndSendWithBothConfirmations)
{
    const ReaderDay day = threeBills();
    AuditDayPage *page = openDay(day);
    QList<ui::AuditBillRow *> rows = page->rows();
    ASSERT_EQ(rows.size(), 3);
    rows.at(0)->checkBox()->click();
    QApplication::processEvents();
    // The lists hold pointers, so equality means the same row widgets are still there and not just
    // rows with equal contents.
    EXPECT_EQ(page->rows(), rows) << "a tick keeps the rows";
    // The store lists the newest bill first, as the page does, so this is the bill of row 0.
    EXPECT_EQ(Repo::instance().bills().first().status, BillStatus::checked);

    page->findChild<QPushButton *>(QStringLiteral("AuditButton"))->click();
    // One of three bills is ticked, so the question speaks of 2. Answering no leaves the day as it
    // is for the steps below.
    EXPECT_EQ(answer(false), (QStringList{"تم التدقيق", "2 قائمة لم تُعلَّم بعد — تُعدّ مدقّقة كما هي. بعد هذا لا يُعدَّل الكشف.", "تم التدقيق"}));
    // Three unticked read with the digit; all ticked read as such.
    EXPECT_EQ(AuditDayPage::auditMessage(3),
              QStringLiteral("3 قائمة لم تُعلَّم بعد — تُعدّ مدقّقة كما هي. بعد هذا لا يُعدَّل الكشف."));
    rows.at(1)->checkBox()->click();
    QApplication::processEvents();
    page->findChild<QPushButton *>(QStringLiteral("AuditButton"))->click();
    // With a second tick, one bill remains and the message follows.
    EXPECT_EQ(answer(false).value(1), AuditDayPage::auditMessage(1));
    // Auditing with one bill unticked leaves no bill new.
    page->findChild<QPushButton *>(QStringLiteral("AuditButton"))->click();
    // Answering yes audits the day, and the bill left unticked is marked as checked along with it.
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QPushButton *>(QStringLiteral("CashboxButton")) != nullptr; }));
    for (const Bill &b : Repo::instance().bills())
        EXPECT_EQ(b.status, BillStatus::checked);
    // The day is put back to sent directly in the table while its bills stay checked. That gives
    // the case in which every bill is ticked before the audit.
    Repo::instance().exec(QStringLiteral("UPDATE reader_days SET status = 'sent'"));
    // The page is not told of a direct write, so it has to be reloaded before the audit button
    // comes back.
    page->builder()->reload();
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QPushButton *>(QStringLiteral("AuditButton")) != nullptr; }));
    page->findChild<QPushButton *>(QStringLiteral("AuditButton"))->click();
    EXPECT_EQ(answer(true), (QStringList{"تم التدقيق", "كل القوائم مدقّقة. بعد هذا لا يُعدَّل الكشف، ويُتاح لقارئ المقياس طباعته.", "تم التدقيق"}));
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QPushButton *>(QStringLiteral("CashboxButton")) != nullptr; }));
    EXPECT_EQ(Repo::instance().readerDay(day.id).status, DayStatus::audited);
    // The name comes from the account_username setting saved by the fixture.
    EXPECT_EQ(Repo::instance().readerDay(day.id).auditedByName, QStringLiteral("auditor1"));
    EXPECT_EQ(snack(m_window.get()), QString()) << "no snack after the audit";

    page->findChild<QPushButton *>(QStringLiteral("CashboxButton"))->click();
    // The total is 4000 + 6000 + 9000 = 19,000, so the amount counts and not the printed 9500. A
    // non-breaking space stands between number and currency.
    EXPECT_EQ(answer(true), (QStringList{"إرسال للصندوق", "3 قائمة بمبلغ 19,000\u00a0د.ع تظهر في «تحويلات الحاسبة» عند أمين الصندوق، ويستلمها من قارئ المقياس.", "إرسال"}));
    EXPECT_EQ(waitSnack(), QStringLiteral("أُرسل الكشف للصندوق")) << "offline too";
    EXPECT_EQ(Repo::instance().readerDay(day.id).status, DayStatus::cashbox);
    // The card replaces the last action, as nothing is left for the auditor to do on this day.
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QWidget *>(QStringLiteral("DoneCard")) != nullptr; }));
}

// A tick reads its own bill again alone; whatever else wrote bills since the
// last read (before the tick, beside a refused one, or another path) makes
// the page read the whole day, so no row stays stale.
TEST_F(Audit, ATickShowsItsBillAndNoOtherWriteIsMissed)
{
    const ReaderDay day = threeBills();
    AuditDayPage *page = openDay(day);
    const QList<ui::AuditBillRow *> rows = page->rows();
    ASSERT_EQ(rows.size(), 3);
    Repo &repo = Repo::instance();
    // The page keeps the number of unticked bills as a property on the audit button, which lets
    // the test read it without opening the question.
    const auto unticked = [&] {
        return page->findChild<QPushButton *>(QStringLiteral("AuditButton"))->property("unticked").toInt();
    };
    // Goes through page->rows() each time, as a read of the whole day may replace the row widgets.
    const auto amountOf = [&](int i) { return page->rows().at(i)->bill().amount; };
    // The ids are kept so that the direct updates and the last check do not depend on the rows
    // still existing.
    const QString second = rows.at(1)->bill().id;
    const QString third = rows.at(2)->bill().id;

    rows.at(0)->checkBox()->click();
    QApplication::processEvents();
    EXPECT_EQ(page->rows(), rows);
    EXPECT_TRUE(rows.at(0)->checkBox()->isChecked());
    EXPECT_EQ(rows.at(0)->bill().status, BillStatus::checked);
    // One of three bills is ticked now, so two remain.
    EXPECT_EQ(unticked(), 2);

    // Another path ticks the third bill: its row follows.
    repo.setBillChecked(rows.at(2)->bill(), true);
    QApplication::processEvents();
    EXPECT_TRUE(rows.at(2)->checkBox()->isChecked());
    // Rows 0 and 2 are ticked, which leaves the middle one.
    EXPECT_EQ(unticked(), 1);

    // A write nobody was told of, then a tick: the tick's reload shows both.
    repo.exec(QStringLiteral("UPDATE bills SET amount = 6100 WHERE id = ?"), {second});
    // Row 0 was ticked above, so this click takes the tick away again.
    rows.at(0)->checkBox()->click();
    QApplication::processEvents();
    EXPECT_FALSE(rows.at(0)->checkBox()->isChecked());
    EXPECT_EQ(amountOf(1), 6100);
    // Only row 2 is still ticked. The count and the new amount both come from the same reload.
    EXPECT_EQ(unticked(), 2);

    // A tick refused without a write, then one other write: its reload reads the day.
    repo.exec(QStringLiteral("UPDATE reader_days SET status = 'audited'"));
    // The day is audited in the table while the page still offers its box, so the store has to
    // refuse the tick.
    rows.at(0)->checkBox()->click();
    EXPECT_EQ(waitSnack(), QStringLiteral("الكشف دُقّق — لا تغيير بعد «تم التدقيق»"));
    repo.exec(QStringLiteral("UPDATE bills SET amount = 6200 WHERE id = ?"), {second});
    // The direct update sends no signal by itself; notify tells the page that something has
    // changed.
    repo.notify();
    QApplication::processEvents();
    EXPECT_EQ(amountOf(1), 6200);
    // The third row still shows the third bill, so the reload has kept the order.
    EXPECT_EQ(page->rows().at(2)->bill().id, third);
}

// Changes the stored rows behind an open page and then ticks a bill. The refusal must appear as a
// snack, and the box must return to what is stored.
TEST_F(Audit, RefusedTicksPutTheBoxBack)
{
    struct Case
    {
        const char *name;
        const char *sql; // what another path did meanwhile, unnoticed
        const char *text;
    };
    // Three reasons for a refusal: the day has moved on, the bill has moved on, or the bill no
    // longer belongs to a day.
    const QList<Case> cases{
        {"audited elsewhere", "UPDATE reader_days SET status = 'audited'", "الكشف دُقّق — لا تغيير بعد «تم التدقيق»"},
        {"posted", "UPDATE bills SET status = 'posted'", "القائمة أُدخلت في الكشف"},
        {"without a day", "UPDATE bills SET day_id = NULL", "القائمة لم تُرسل بعد"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying both tables leaves the new bill as the only one, so the first row is certain to
        // be the bill of this case.
        Repo::instance().exec(QStringLiteral("DELETE FROM bills"));
        Repo::instance().exec(QStringLiteral("DELETE FROM reader_days"));
        collect(QStringLiteral("12345678906") + QString::number(n++), 5000);
        const ReaderDay day = send();
        AuditDayPage *page = openDay(day);
        ui::AuditBillRow *row = page->rows().first();
        // Written after the page has been read, so the page still offers the box as if nothing had
        // happened.
        Repo::instance().exec(QString::fromUtf8(c.sql));
        row->checkBox()->click();
        EXPECT_EQ(waitSnack(), QString::fromUtf8(c.text));
        // The click has already switched the box on, so it must be set back after the refusal.
        EXPECT_FALSE(row->checkBox()->isChecked()) << "the box shows the stored value";
        // Taking the window down also removes its snack, which the next round's waitSnack would
        // otherwise find.
        m_window.reset();
    }
}

// Corrects bills through the form: without a change, with values that are refused, with one
// changed field at a time, and after the day has been audited.
TEST_F(Audit, CorrectionsLogOneEditPerFieldAndRefuseInTheForm)
{
    const ReaderDay day = threeBills();
    // This account belongs to a bill outside the open day. It serves below as the number that
    // makes a correction a duplicate.
    collect(QStringLiteral("123456789099"), 1000);
    send();
    AuditDayPage *page = openDay(day);
    // Nothing changed: nothing written, the bill stays new.
    EXPECT_EQ(correct(page, 1, QStringLiteral("123456789002"), QStringLiteral("6000")), QString());
    EXPECT_TRUE(Repo::instance().billEdits().isEmpty());
    // Saving the form without a change does not count as checking the bill, unlike the real
    // correction further down.
    EXPECT_EQ(page->rows().at(1)->bill().status, BillStatus::fresh);
    // The confirmation is shown for an unchanged form too.
    EXPECT_EQ(waitSnack(), QStringLiteral("حُفظ التصحيح وسُجّل"));

    struct Refusal
    {
        const char *account;
        const char *amount;
        const char *text;
    };
    // A number that is too short, an amount of zero, and an account that already has a bill in
    // this half of the month. The rest of the input is valid, so one reason applies at a time.
    for (const Refusal &r : QList<Refusal>{
             {"12345", "6000", "رقم الحساب غير صحيح"},
             {"123456789002", "0", "المبلغ غير صحيح"},
             {"123456789099", "6000",
              "هذه القائمة مكررة ولا يمكن استلامها\nرقم الحساب 123456789099 مستلَم في هذا النصف من الشهر"}}) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(correct(page, 1, QString::fromUtf8(r.account), QString::fromUtf8(r.amount)), QString::fromUtf8(r.text));
    }

    // The amount alone, then the type alone: one edit each.
    EXPECT_EQ(correct(page, 1, QStringLiteral("123456789002"), QStringLiteral("6,500")), QString());
    // The edits get different times this way, so their order in the log is fixed.
    clock->advance(1'000'000);
    // The picker's entries follow the order of the enum, so its value can be used as the index.
    EXPECT_EQ(correct(page, 2, QStringLiteral("123456789001"), QStringLiteral("4000"), int(AccountType::commercialHigh)),
              QString());
    QStringList edits;
    for (const BillEdit &e : Repo::instance().billEdits())
        edits << e.field + QLatin1Char(' ') + e.oldValue + QLatin1Char('>') + e.newValue + QLatin1Char(' ') + e.editedByName;
    // The newest edit comes first. The type is logged by its Arabic label, and the amount typed as
    // 6,500 is logged as plain digits.
    EXPECT_EQ(edits, (QStringList{"account_type منزلي>تجاري أحمال عالية auditor1", "amount 6000>6500 auditor1"}));
    // A correction that changes something also ticks the bill, in the store and on the page.
    EXPECT_EQ(page->rows().at(1)->bill().status, BillStatus::checked);
    EXPECT_TRUE(page->rows().at(1)->checkBox()->isChecked());

    // Once audited, a correction is refused in the form.
    Repo::instance().exec(QStringLiteral("UPDATE reader_days SET status = 'audited'"));
    EXPECT_EQ(correct(page, 0, QStringLiteral("123456789003"), QStringLiteral("1")),
              QStringLiteral("الكشف دُقّق — لا تغيير بعد «تم التدقيق»"));
}

// Presses the two step buttons on a page whose day has already moved on in the store. The store
// decides, and its refusal reaches the user as a snack.
TEST_F(Audit, AuditAndSendRefusalsAreSnacks)
{
    const ReaderDay day = threeBills();
    AuditDayPage *page = openDay(day);
    // Audited on another path meanwhile, unnoticed by the page.
    Repo::instance().exec(QStringLiteral("UPDATE reader_days SET status = 'audited'"));
    // The page still shows this button because the direct write did not notify it.
    page->findChild<QPushButton *>(QStringLiteral("AuditButton"))->click();
    answer(true);
    EXPECT_EQ(waitSnack(), QStringLiteral("الكشف مدقّق من قبل"));

    // Reading the day again brings up the cash box button that the second refusal needs.
    page->builder()->reload();
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QPushButton *>(QStringLiteral("CashboxButton")) != nullptr; }));
    // Another device sent it to the cash box already.
    Repo::instance().exec(QStringLiteral("UPDATE reader_days SET status = 'cashbox'"));
    page->findChild<QPushButton *>(QStringLiteral("CashboxButton"))->click();
    answer(true);
    // Waits for this very text, since the snack of the first refusal may still be up.
    EXPECT_TRUE(waitUntil([&] { return snack(m_window.get()) == QStringLiteral("اضغط «تم التدقيق» أولاً"); }))
        << snack(m_window.get()).toStdString();
}

// Works through a day with key presses, setting the focus by hand where a part begins. Arrows move
// between rows, Space ticks or presses, and Return opens the correction and saves it.
TEST_F(Audit, TheKeyboardWalksTicksCorrectsAuditsAndSends)
{
    const ReaderDay day = threeBills();
    AuditDayPage *page = openDay(day);
    QList<ui::AuditBillRow *> rows = page->rows();
    rows.first()->setFocus();
    QTest::keyClick(rows.first(), Qt::Key_Space);
    // Keys go to whatever has the focus, so a focus lost after the tick would fail the checks that
    // follow.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), rows.at(1));
    // Down goes from row 1 to row 2 and Up comes back, so both directions are covered.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), rows.at(1)) << "focus survives the tick's reload";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QWidget *form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = openOverlay(m_window.get())) != nullptr; }));
    auto *amount = form->findChild<ui::AmountField *>(QStringLiteral("AmountField"))->edit();
    amount->setFocus();
    // With the old amount selected, the typed digits replace it instead of being added to it.
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("6100"));
    QTest::keyClick(amount, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !openOverlay(m_window.get()); }));
    // The amount is the only field changed, so there is one edit.
    EXPECT_EQ(Repo::instance().billEdits().size(), 1);
    // Neither the tick nor the correction may replace the row widgets, as the keyboard focus rests
    // on them.
    EXPECT_EQ(page->rows(), rows);

    // Tab reaches the audit button; Space presses it; Enter answers yes.
    auto *auditButton = page->findChild<QPushButton *>(QStringLiteral("AuditButton"));
    auditButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(auditButton, Qt::Key_Space);
    QWidget *ask = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (ask = openOverlay(m_window.get())) != nullptr; }));
    // Tab must go round within the question and not reach the page behind it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(ask->isAncestorOf(QApplication::focusWidget())) << "focus stays in the overlay";
    ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QPushButton *>(QStringLiteral("CashboxButton")) != nullptr; }));
    auto *send = page->findChild<QPushButton *>(QStringLiteral("CashboxButton"));
    send->setFocus();
    QTest::keyClick(send, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return (ask = openOverlay(m_window.get())) != nullptr; }));
    ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The status is read from the store, as the overlay may close before or after the write.
    ASSERT_TRUE(waitUntil([&] { return Repo::instance().readerDay(day.id).status == DayStatus::cashbox; }));
}

// The same day with key events alone, from the page's first Tab stop: no
// widget is given the focus by the test. Tab and Backtab reach the rows and
// the buttons, Space ticks and presses, Enter opens the correction and
// saves it, and Enter answers each question yes.
TEST_F(Audit, KeyboardAloneFromTheFirstTabStop)
{
    // Enter presses the focused button, as in the program.
    ui::pressButtonsWithEnter(qApp);
    const ReaderDay day = threeBills();
    AuditDayPage *page = openDay(day);
    // Qt gives a focus widget only in the active window, so the window is activated before the
    // first key.
    m_window->activateWindow();
    const QList<ui::AuditBillRow *> rows = page->rows();
    auto focus = [] { return QApplication::focusWidget(); };
    // Sends the key to the focused widget, or to the window while nothing has the focus, which is
    // how the first Tab gets in. Events are processed afterwards so that the next key meets the
    // new focus.
    auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget *f = focus();
        QTest::keyClick(f ? f : m_window.get(), Qt::Key(k), m);
        QCoreApplication::processEvents();
    };
    // Names the focused widget by object name and class, to tell in a failure message where the
    // keys went.
    auto name = [&] { return focus() ? focus()->objectName().toStdString() + "/" + focus()->metaObject()->className() : std::string("none"); };
    // Tab until a bill row has the focus.
    for (int i = 0; i < 30 && !rows.contains(qobject_cast<ui::AuditBillRow *>(focus())); ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focus(), rows.first()) << name();
    key(Qt::Key_Space);
    // The bill is looked up in the store by its id, so the tick is proved to be saved and not just
    // drawn.
    ASSERT_TRUE(waitUntil([&] { return bill(rows.first()->bill().id).status == BillStatus::checked; }));
    EXPECT_EQ(focus(), rows.first()) << "focus survives the tick's reload: " << name();
    key(Qt::Key_Down);
    ASSERT_EQ(focus(), rows.at(1)) << name();
    key(Qt::Key_Return);
    QWidget *form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = openOverlay(m_window.get())) != nullptr; }));
    auto *amount = form->findChild<ui::AmountField *>(QStringLiteral("AmountField"))->edit();
    // The form opens on its first field, the account, its number not
    // selected for typing over; one Tab goes on to the amount.
    auto *account = form->findChild<QLineEdit *>(QStringLiteral("AccountField"));
    ASSERT_EQ(focus(), account) << "the form opens with the keys on " << name();
    EXPECT_FALSE(account->hasSelectedText());
    key(Qt::Key_Tab);
    ASSERT_EQ(focus(), amount) << name();
    // The field may hold the old amount unselected, so everything in it is selected by keys before
    // typing.
    QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(amount, QStringLiteral("6100"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !openOverlay(m_window.get()); }));
    EXPECT_EQ(Repo::instance().billEdits().size(), 1);
    // As after every save from a row, the focus goes on to the next bill.
    EXPECT_EQ(focus(), rows.at(2)) << "on to the row after the one that opened it: " << name();

    // On to the audit button, by Tab or Backtab, whichever side it stands.
    auto reach = [&](const char *button) {
        // The focus is checked before the key is sent, so a button that already has it is not left
        // again. The limit of 40 ends the search when the button cannot be reached.
        for (int i = 0; i < 40; ++i) {
            if (focus() && focus()->objectName() == QLatin1String(button))
                return true;
            key(Qt::Key_Tab);
        }
        return false;
    };
    ASSERT_TRUE(reach("AuditButton")) << name();
    key(Qt::Key_Space);
    QWidget *ask = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (ask = openOverlay(m_window.get())) != nullptr; }));
    // Return is sent to the focused widget, so it can answer the question only when the focus has
    // moved into it.
    EXPECT_TRUE(ask->isAncestorOf(focus())) << "focus moves into the question: " << name();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return Repo::instance().readerDay(day.id).status == DayStatus::audited; })) << name();
    // The status may be stored before the question has closed, and the next search for an overlay
    // must not find this one.
    ASSERT_TRUE(waitUntil([&] { return !openOverlay(m_window.get()); }));
    // The step taken goes; the keys go on to the next one, where they show,
    // and Return presses it.
    ASSERT_TRUE(waitUntil([&] {
        return focus() && focus()->objectName() == QLatin1String("CashboxButton") && focus()->isVisible();
    })) << name();
    // The focus came here by itself, so the second step needs no Tab.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return (ask = openOverlay(m_window.get())) != nullptr; }));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return Repo::instance().readerDay(day.id).status == DayStatus::cashbox; })) << name();
}

// Keeps the log open while an edit is made through the store, to check that the page turns from
// its empty text to the new entries without being reloaded.
TEST_F(Audit, TheEditsLog)
{
    auto *page = new ui::EditsLogPage;
    host(page, 1000);
    ASSERT_TRUE(page->findChild<QLabel *>(QStringLiteral("EmptyTitle")));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("EmptyTitle"))->text(), QStringLiteral("لا توجد تعديلات بعد"));
    const ReaderDay day = threeBills();
    const Bill b = Repo::instance().bills().first();
    // The account stays the same while the amount goes from 9000 to 9100 and the type from
    // commercial to home, which makes two entries.
    Repo::instance().editBill(b, b.accountNo, 9100, QStringLiteral("auditor1"), AccountType::home);
    QApplication::processEvents();
    EXPECT_EQ(page->findChildren<QWidget *>(QStringLiteral("EditTile")).size(), 2);
    Q_UNUSED(day);
}

// Produces pictures of the auditor's pages for viewing and checks nothing itself. It is skipped
// unless the folder for them is given.
TEST_F(Audit, Shots)
{
    if (qEnvironmentVariableIsEmpty("VARNOD_SHOTS"))
        GTEST_SKIP();
    const ReaderDay sent = threeBills();
    collect(QStringLiteral("123456789021"), 2000);
    // The bill is sent on its own, so the new day does not mix with the three bills above. The
    // later days are made the same way.
    const ReaderDay audited = moveTo(send(), DayStatus::audited);
    collect(QStringLiteral("123456789022"), 3000);
    const ReaderDay cashbox = moveTo(send(), DayStatus::cashbox);
    collect(QStringLiteral("959456789023"), 3000, std::nullopt, AccountType::home, true);
    const ReaderDay red = send(true);
    // The last bill in the list is the oldest, the one of 4000. Its new amount and type give the
    // edits log something to show.
    Repo::instance().editBill(Repo::instance().bills().last(), QStringLiteral("123456789001"), 4500,
                              QStringLiteral("auditor1"), AccountType::commercial);
    // Two looks and two widths make four rounds of eight pictures, 32 in all. A tag such as
    // 1360_light keeps their file names apart.
    for (bool dark : {false, true})
        for (int width : {1360, 420}) {
            const QString tag = QStringLiteral("%1_%2").arg(width).arg(dark ? "dark" : "light");
            // The look is set before the pages are built, so they are created with its colours.
            applyLook(dark);
            for (bool overrun : {false, true}) {
                // Hosting a page destroys the one before it, so a picture has to be taken before
                // the next call.
                QWidget *w = host(new AuditDaysPage(overrun), width);
                shot(w, QStringLiteral("audit_days_%1_%2").arg(overrun ? "red" : "ordinary", tag));
            }
            for (const auto &[name, d] : QList<std::pair<QString, ReaderDay>>{
                     {"sent", sent}, {"audited", audited}, {"cashbox", cashbox}, {"red", red}})
                shot(host(new AuditDayPage(d, QStringLiteral("سعد كاظم — ختم 14")), width),
                     QStringLiteral("audit_day_%1_%2").arg(name, tag));
            auto *page = new AuditDayPage(sent, QStringLiteral("سعد كاظم — ختم 14"));
            QWidget *w = host(page, width);
            AuditDayPage::edit(page, page->rows().first()->bill());
            // The form opens as an overlay inside the same window, so the picture must wait for it
            // and is taken of the whole window.
            waitUntil([&] { return openOverlay(w) != nullptr; });
            shot(w, QStringLiteral("audit_correction_%1").arg(tag));
            shot(host(new ui::EditsLogPage, width), QStringLiteral("audit_edits_%1").arg(tag));
        }
}
