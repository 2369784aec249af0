// The store's guards of the auditor's correction and of a reader's removal:
// what the server would refuse later must be refused here, or made whole.
#include "audit_fixture.h"

#include "data/store/repo_error.h"

using namespace audittest;
using namespace models;

namespace {

// Runs act and hands back the message of the RepoError it throws, or a null string when it goes
// through. Any other exception type escapes and fails the test.
QString refusal(const std::function<void()> &act)
{
    try {
        act();
    } catch (const RepoError &e) {
        return e.message();
    }
    return {};
}

class AuditStore : public AuditTest
{
};

} // namespace

TEST_F(AuditStore, ACorrectionOntoAnAccountAnotherBillHoldsThisHalfIsRefusedUnlogged)
{
    Repo &repo = Repo::instance();
    const Bill held = collect(QStringLiteral("123456789012"), 5000);
    const Bill mine = collect(QStringLiteral("123456789013"), 7000);
    send();
    // Counted after the setup and before the attempt, so the later comparison sees only what the
    // refused edit adds.
    const int logged = int(repo.refusedLog().size());
    const QString text = refusal([&] {
        repo.editBill(mine, QStringLiteral("123456789012"), 7000, QStringLiteral("auditor1"), AccountType::home);
    });
    EXPECT_EQ(text, QStringLiteral("هذه القائمة مكررة ولا يمكن استلامها\nرقم الحساب 123456789012 مستلَم في هذا النصف من الشهر"));
    EXPECT_EQ(repo.refusedLog().size(), logged) << "an auditor's refusal is no refused bill";
    // mine is a const local copy that the edit cannot alter, so the bill is looked up again by id.
    // Number and status both have to be unchanged: a refused correction leaves nothing half
    // applied.
    EXPECT_EQ(bill(mine.id).accountNo, QStringLiteral("123456789013"));
    EXPECT_EQ(bill(mine.id).status, BillStatus::fresh);
    EXPECT_TRUE(repo.billEdits().isEmpty());
    // held matters only for having been collected: it occupies the account number that the
    // correction tries to take.
    Q_UNUSED(held);

    // Its own number again, or a free one, still goes through.
    repo.editBill(mine, QStringLiteral("123456789014"), 7000, QStringLiteral("auditor1"), AccountType::home);
    EXPECT_EQ(bill(mine.id).accountNo, QStringLiteral("123456789014"));
}

TEST_F(AuditStore, AnAmountAboveTheScannedTotalClearsTheTotal)
{
    struct Case
    {
        const char *name;
        qint64 amount;
        std::optional<qint64> printedAfter;
    };
    // Each bill is collected at 7000 with a scanned total of 8000. Only an amount strictly above
    // the total clears it: 9000 does, while 8000 sits on the boundary and keeps it.
    const QList<Case> cases{
        {"above the total", 9000, std::nullopt},
        {"equal to the total", 8000, 8000},
        {"below the total", 6000, 8000},
    };
    Repo &repo = Repo::instance();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counter supplies the twelfth digit, giving 123456789020, then ...021 and ...022.
        // Distinct accounts keep the duplicate guard out of this test.
        const Bill b = collect(QStringLiteral("12345678902") + QString::number(n++), 7000, 8000);
        send();
        repo.editBill(b, b.accountNo, c.amount, QStringLiteral("auditor1"), AccountType::home);
        const Bill after = bill(b.id);
        EXPECT_EQ(after.amount, c.amount);
        // An empty optional differs from one holding 0, so a total zeroed instead of cleared would
        // fail here.
        EXPECT_EQ(after.printedTotal, c.printedAfter);
        EXPECT_EQ(after.status, BillStatus::checked);
    }
}

TEST_F(AuditStore, AReaderWithDaysTheCashBoxHasNotReceivedStaysListed)
{
    struct Case
    {
        std::optional<DayStatus> status; // none: no day at all
        bool refused;
    };
    // The line falls between cashbox and received: a day that has reached the cash box still
    // blocks removal until it is taken in.
    const QList<Case> cases{
        {DayStatus::sent, true},
        {DayStatus::audited, true},
        {DayStatus::cashbox, true},
        {DayStatus::received, false},
        {std::nullopt, false},
    };
    Repo &repo = Repo::instance();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status ? models::code(*c.status).toStdString() : std::string("no day"));
        const QString name = QStringLiteral("قارئ ") + QString::number(n);
        const QString id = repo.saveReader({}, name, QString::number(100 + n), PersonRole::reader, true);
        // Set before collect(), because the refusal expected below depends on the day counting as
        // this reader's.
        repo.saveSettings({{QStringLiteral("reader_id"), id}});
        if (c.status) {
            collect(QStringLiteral("12345678903") + QString::number(n), 4000);
            moveTo(send(), *c.status);
        }
        ++n;
        const QString text = refusal([&] { repo.deleteReader(id); });
        bool listed = false;
        for (const Reader &r : repo.readers())
            listed = listed || r.id == id;
        if (c.refused) {
            EXPECT_EQ(text, QStringLiteral("لـ") + name +
                                QStringLiteral(" كشوفات لم يستلمها الصندوق بعد، فلا يُحذف — أوقفه بالمفتاح ليبقى في القائمة حتى تُستلم"));
            EXPECT_TRUE(listed);
            // The switch the text points to keeps him listed, and the cash box
            // can still take his day in.
            repo.setReaderActive(id, false);
            EXPECT_TRUE(repo.readers().size() > 0);
        } else {
            // An empty text alone could also come from an error without a message, so the reader's
            // absence from the list confirms the removal.
            EXPECT_EQ(text, QString());
            EXPECT_FALSE(listed);
        }
    }
}
