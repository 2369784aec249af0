// A booking in the program's own window with the keyboard alone, against the
// stand-in, as the clerk's day is: only key events are sent, no Tab lands in
// the side bar, and the accounts reach the backend.
#include "e2e_fixture.h"
#include "keyboard_day.h"

#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/book/book_page.h"

#include <QApplication>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class KeyboardBooking : public e2e::DevicesTest, protected KeyboardDriver
{
protected:
    void SetUp() override
    {
        e2e::DevicesTest::SetUp();
        ASSERT_TRUE(LocalBackend::instance().ok()) << LocalBackend::instance().error().toStdString();
        theme::loadFonts();
        platform::setMotion(std::make_unique<ReducedMotion>());

        // A branch with the register 594060 (serials 0..199), its booking
        // unit's account, and the booker's device signed in.
        const Credentials made = e2e::Office::instance().newBranch(u"فرع حجز المفاتيح"_s);
        m_office = e2e::newDevice(QStringLiteral("branch"));
        e2e::use(m_office);
        e2e::signIn(made);
        m_branchId = Repo::instance().setting(QStringLiteral("branch_id"));
        ASSERT_FALSE(m_branchId.isEmpty());
        sql(QStringLiteral("insert into public.account_ranges (id, prefix, from_serial, to_serial, created_at,"
                           " updated_at, branch_id, server_at) values (gen_random_uuid()::text, '594060', 0, 199,"
                           " now()::text, now()::text, '%1', now());")
                .arg(m_branchId));
        QCoro::waitFor(Cloud::instance().sync());
        e2e::settle();
        const Credentials unit = QCoro::waitFor(Cloud::instance().management().createBookerAccount());
        m_desk = e2e::newDevice(QStringLiteral("booker1"));
        e2e::use(m_desk);
        e2e::signIn(unit);
        QCoro::waitFor(Cloud::instance().sync());
        e2e::settle();
        Repo::instance().saveSettings({{"font", "tajawal"}, {"theme", "light"}});
        ASSERT_TRUE(start());
    }
    void TearDown() override
    {
        stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::setMotion(nullptr);
        e2e::DevicesTest::TearDown();
    }
    QString sql(const QString &statements)
    {
        QString out;
        EXPECT_TRUE(LocalBackend::instance().sql(statements, &out)) << out.toStdString();
        return out.trimmed();
    }
    int serverReservations(const QString &holder)
    {
        return sql(QStringLiteral("select count(*) from public.reserved_accounts where branch_id = '%1' and holder = '%2';")
                       .arg(m_branchId, holder))
            .toInt();
    }

    e2e::Device m_office, m_desk;
    QString m_branchId;
};

} // namespace

// Two accounts for a new property: the holder and his phone, one account
// more, the suggestion, one of them swapped for a cell picked in the book
// with the arrows and Space, and the booking with its question.
TEST_F(KeyboardBooking, ABookingWithTheKeyboardAlone)
{
    ASSERT_TRUE(waitUntil([this] { return app->findChild<ui::SlotList *>() != nullptr; }, 10000)) << "no book";
    QTest::qWait(150);
    ASSERT_TRUE(enterBy(u"دفتر الحجز"_s));
    ASSERT_TRUE(tabTo(named(QStringLiteral("holderField")))) << describe(focused());
    phase = "holder";
    type(u"كريم جاسم"_s);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused()->objectName(), QStringLiteral("phoneField")) << describe(focused());
    type(QStringLiteral("07701234567"));
    ASSERT_TRUE(tabTo(named(QStringLiteral("countPlus")), true)) << describe(focused());
    key(Qt::Key_Return);
    ASSERT_TRUE(tabTo(named(QStringLiteral("suggestButton")))) << describe(focused());
    key(Qt::Key_Return);
    // The page is looked up at each use: a reload builds it anew.
    const auto picks = [this] {
        auto *page = app->findChild<ui::ReservationBookPage *>();
        return page ? int(page->picks().size()) : -1;
    };
    ASSERT_TRUE(waitUntil([&] { return picks() == 2; })) << picks();

    // One suggestion dropped, a cell of the book picked instead.
    phase = "picking";
    ASSERT_TRUE(tabTo(named(QStringLiteral("removePick")))) << describe(focused());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return picks() == 1; })) << picks();
    QTest::qWait(60);
    ASSERT_TRUE(tabTo([](QWidget *w) { return qobject_cast<ui::SlotList *>(w) != nullptr; })) << describe(focused());
    for (int i = 0; i < 40 && picks() < 2; ++i) {
        key(Qt::Key_Left);
        key(Qt::Key_Space);
    }
    ASSERT_EQ(picks(), 2);

    // The booking; the question is answered with Enter.
    phase = "booking";
    ASSERT_TRUE(tabTo(named(QStringLiteral("bookButton")))) << describe(focused());
    key(Qt::Key_Return);
    ASSERT_TRUE(opened());
    key(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return serverReservations(u"كريم جاسم"_s) == 2; }, 15000))
        << serverReservations(u"كريم جاسم"_s) << " accounts booked";
    EXPECT_EQ(tabsIntoBar, 0) << "a Tab landed in the side bar";
}
