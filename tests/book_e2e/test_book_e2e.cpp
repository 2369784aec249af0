// The reservation book on the stand-in: a booking with its slip previewed
// and printed, followed on the incomplete bookings as the branch's cash desk
// records and deletes its cost; a booking that another booker's device took a
// moment before, a booking without the internet, and the branch's booking
// unit (its account, a new code after the question, disable and enable, and
// the switch the cash desk follows).
#include "e2e_fixture.h"
#include "wait_for.h"
#include "core/format.h"

#include "core/platform/printing.h"
#include "core/theme.h"
#include "data/records/reservation_book.h"
#include "data/store/repo_error.h"
#include "app/main.h"
#include "ui/book/book_page.h"
#include "ui/book/branch_book_page.h"
#include "ui/roles/booker_shell.h"
#include "ui/book/booking_unit.h"
#include "ui/book/pending_bookings.h"
#include "ui/book/pending_tile.h"
#include "ui/reports/report_preview.h"
#include "ui/frame/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using testing_support::waitUntil;

namespace {

const QString reg = QStringLiteral("594060");

// Keeps every job it is handed; the dialog is always answered "print".
class KeptPrinting final : public platform::Printing
{
public:
    explicit KeptPrinting(QList<platform::PrintJob> *jobs)
        : m_jobs(jobs)
    {
    }
    QCoro::Task<platform::Printed> print(platform::PrintJob job) override
    {
        m_jobs->append(std::move(job));
        co_return true;
    }

private:
    QList<platform::PrintJob> *m_jobs;
};

// Types any text, Arabic included, key by key as a keyboard would.
void type(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

class BookRoad : public e2e::DevicesTest
{
protected:
    void SetUp() override
    {
        e2e::DevicesTest::SetUp();
        ASSERT_TRUE(testing_support::LocalBackend::instance().ok())
            << testing_support::LocalBackend::instance().error().toStdString();
        theme::loadFonts();
        platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
        VarnodApp::applyTheme(theme::buildTheme(theme::Brightness::Light, QStringLiteral("Tajawal"), false));
    }
    void TearDown() override
    {
        platform::setPrinting(nullptr);
        m_pendingWindow.reset();
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        e2e::DevicesTest::TearDown();
    }

    // Superuser SQL on the stand-in's database; fails the test on error.
    QString sql(const QString &statements)
    {
        QString out;
        EXPECT_TRUE(testing_support::LocalBackend::instance().sql(statements, &out)) << out.toStdString();
        return out.trimmed();
    }
    // A new branch signed in on a device of its own, with the register
    // 594060 (serials 0..199) that an upload would have given it.
    e2e::Device branch(const QString &name)
    {
        const Credentials made = e2e::Office::instance().newBranch(name);
        e2e::Device device = e2e::newDevice(QStringLiteral("branch"));
        e2e::use(device);
        e2e::signIn(made);
        m_branchId = Repo::instance().setting(QStringLiteral("branch_id"));
        EXPECT_FALSE(m_branchId.isEmpty());
        sql(QStringLiteral("insert into public.account_ranges (id, prefix, from_serial, to_serial, created_at, updated_at,"
                           " branch_id, server_at) values (gen_random_uuid()::text, '%1', 0, 199, now()::text,"
                           " now()::text, '%2', now());")
                .arg(reg, m_branchId));
        testing_support::waitFor(Cloud::instance().sync());
        e2e::settle();
        EXPECT_FALSE(Repo::instance().bookRegisters().isEmpty()) << "the register did not reach the branch";
        return device;
    }
    // The branch's booking unit's account, made by the branch.
    Credentials bookerAccount()
    {
        return testing_support::waitFor(Cloud::instance().management().createBookerAccount());
    }
    // A booker's device signed in and synchronised.
    e2e::Device booker(const Credentials &who, const QString &name)
    {
        e2e::Device device = e2e::newDevice(name);
        e2e::use(device);
        e2e::signIn(who);
        testing_support::waitFor(Cloud::instance().sync());
        e2e::settle();
        return device;
    }
    QWidget *host(QWidget *page, int width = 1360)
    {
        m_window = std::make_unique<QWidget>();
        m_window->setLayoutDirection(Qt::RightToLeft);
        auto *col = new QVBoxLayout(m_window.get());
        col->setContentsMargins(0, 0, 0, 0);
        if (page)
            col->addWidget(page);
        m_window->resize(width, 860);
        m_window->show();
        QApplication::processEvents();
        return m_window.get();
    }
    ui::ReservationBookPage *bookPage()
    {
        auto *branchPage = new ui::BranchBookPage;
        host(branchPage);
        EXPECT_TRUE(waitUntil([&] { return branchPage->page() != nullptr; }, 10000)) << "no register in the book";
        m_branchPage = branchPage;
        return branchPage->page();
    }
    ui::OverlayDialog *overlay(const char *name = nullptr)
    {
        ui::OverlayDialog *open = nullptr;
        waitUntil([&] {
            for (auto *d : m_window->findChildren<ui::OverlayDialog *>())
                if (!d->isFinished() && d->isVisible() && (!name || d->objectName() == QLatin1String(name)))
                    open = d;
            return open != nullptr;
        });
        return open;
    }
    // The open question: its title, message and confirm label; answered yes.
    QStringList yes()
    {
        ui::OverlayDialog *q = overlay();
        if (!q)
            return {QStringLiteral("no question")};
        const QStringList seen{q->findChild<QLabel *>(QStringLiteral("OverlayTitle"))->text(),
                               q->findChild<QLabel *>(QStringLiteral("ConfirmMessage"))->text(),
                               q->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->text()};
        q->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
        waitUntil([&] { return q->isFinished(); });
        return seen;
    }
    static QString panelMessage(ui::ReservationBookPage *p)
    {
        auto *l = p->findChild<QLabel *>(QStringLiteral("panelMessage"));
        return l && l->isVisible() ? l->text() : QString();
    }
    // Runs the page's booking to its question, answers yes and waits for the outcome.
    QStringList bookNow(ui::ReservationBookPage *p)
    {
        [](ui::ReservationBookPage *page) -> QCoro::Task<> { co_await page->book(); }(p);
        const QStringList asked = yes();
        waitUntil([&] { return !panelMessage(p).isEmpty() || p->picks().isEmpty(); }, 15000);
        return asked;
    }
    int serverReservations(const QString &account = {})
    {
        return sql(QStringLiteral("select count(*) from public.reserved_accounts where branch_id = '%1' %2;")
                       .arg(m_branchId,
                            account.isEmpty() ? QString() : QStringLiteral("and account_no = '%1'").arg(account)))
            .toInt();
    }

    // The book inside the booker's home, where a slip's preview is pushed.
    ui::ReservationBookPage *bookerHomeBook()
    {
        host(new ui::BookerPage);
        ui::BranchBookPage *branchPage = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            branchPage = m_window->findChild<ui::BranchBookPage *>();
            return branchPage && branchPage->page() != nullptr;
        }, 10000)) << "no register in the book";
        m_branchPage = branchPage;
        return branchPage ? branchPage->page() : nullptr;
    }
    // The incomplete bookings in a window of their own.
    ui::PendingBookingsPage *pendingPage()
    {
        m_pendingWindow = std::make_unique<QWidget>();
        m_pendingWindow->setLayoutDirection(Qt::RightToLeft);
        auto *col = new QVBoxLayout(m_pendingWindow.get());
        col->setContentsMargins(0, 0, 0, 0);
        auto *page = new ui::PendingBookingsPage;
        col->addWidget(page);
        m_pendingWindow->resize(900, 700);
        m_pendingWindow->show();
        QApplication::processEvents();
        return page;
    }
    // The count line and the accounts of the shown tiles.
    static QStringList pendingShown(ui::PendingBookingsPage *page)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList out;
        for (QLabel *l : page->findChildren<QLabel *>(QStringLiteral("countLine")))
            if (l->isVisible())
                out << l->text();
        for (ui::PendingTile *t : page->findChildren<ui::PendingTile *>())
            if (t->isVisible())
                for (QLabel *l : t->findChildren<QLabel *>())
                    if (l->text().size() == 12 && l->text().startsWith(reg))
                        out << l->text();
        return out;
    }
    QString sync()
    {
        const std::optional<QString> failed = e2e::failureOf(Cloud::instance().sync());
        e2e::settle();
        return failed.value_or(QString());
    }

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QWidget> m_pendingWindow;
    QPointer<ui::BranchBookPage> m_branchPage;
    QString m_branchId;
};

const QString clashText = u"حُجز أحد هذه الحسابات قبل لحظات من جهاز آخر"_s + QLatin1Char('\n') + u"اقترح الحسابات من جديد"_s;

// A booker books a new shop property; the slip's preview holds the accounts,
// the customer and the kind, and printing hands the printer one A4 page of
// PDF. The book shows the accounts pending and the incomplete bookings list
// them; once the branch's cash desk records a cost on one and both sides
// sync, the open list drops it in place (its search kept), and when the cost
// is deleted the booking comes back.
TEST_F(BookRoad, ABookingsSlipPrintsAndItsPendingAccountsFollowTheCashDesk)
{
    const e2e::Device office = branch(u"فرع مبيعات الحجز الثالث"_s);
    const Credentials unit = bookerAccount();
    const e2e::Device desk = booker(unit, QStringLiteral("booker1"));
    QList<platform::PrintJob> jobs;
    platform::setPrinting(std::make_unique<KeptPrinting>(&jobs));

    ui::ReservationBookPage *page = bookerHomeBook();
    ASSERT_NE(page, nullptr);
    page->setKind(QStringLiteral("shop"));
    page->setCount(2);
    page->suggest();
    ASSERT_EQ(page->picks().size(), 2);
    const int firstSerial = page->picks().at(0).serial, secondSerial = page->picks().at(1).serial;
    const QString first = reservation_book::accountOf(reg, firstSerial),
                  second = reservation_book::accountOf(reg, secondSerial);
    type(page->holderField(), u"حسن علي"_s);
    type(page->phoneField(), QStringLiteral("07701234567"));
    const QStringList asked = bookNow(page);
    EXPECT_EQ(asked.value(0), u"حجز 2 حسابات"_s);
    EXPECT_TRUE(panelMessage(m_branchPage->page()).isEmpty()) << panelMessage(m_branchPage->page()).toStdString();
    EXPECT_EQ(serverReservations(first), 1);
    EXPECT_EQ(serverReservations(second), 1);

    // The slip's preview: the accounts in pick order, the customer, the kind.
    reports::ReportPreviewPage *preview = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        const auto open = m_window->findChildren<reports::ReportPreviewPage *>();
        preview = open.isEmpty() ? nullptr : open.last();
        return preview && !preview->pages().isEmpty();
    }, 15000)) << "no slip preview";
    const reports::Report &slip = preview->report();
    EXPECT_EQ(slip.title, u"وصل حجز حسابات"_s);
    EXPECT_EQ(slip.fileName, u"varnod_booking_"_s + first);
    ASSERT_EQ(slip.tables.size(), 1);
    EXPECT_EQ(slip.tables[0].rows, (QList<QStringList>{{QStringLiteral("1"), first}, {QStringLiteral("2"), second}}));
    EXPECT_TRUE(slip.info.contains(reports::InfoPair{u"صاحب المعاملة"_s, u"حسن علي"_s}));
    EXPECT_TRUE(slip.info.contains(reports::InfoPair{u"الهاتف"_s, QStringLiteral("07701234567")}));
    EXPECT_TRUE(slip.info.contains(reports::InfoPair{u"النوع"_s, u"تجاري"_s}));
    EXPECT_TRUE(slip.info.contains(reports::InfoPair{u"النظام"_s, u"الأصولي"_s}));

    // Printing: one job named after the slip, a PDF of its one A4 page.
    [](reports::ReportPreviewPage *p) -> QCoro::Task<> { co_await p->print(); }(preview);
    ASSERT_TRUE(waitUntil([&] { return !jobs.isEmpty() && !preview->busy(); }, 15000)) << "nothing printed";
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].name, slip.fileName);
    EXPECT_TRUE(jobs[0].pdf.startsWith("%PDF-"));
    EXPECT_EQ(jobs[0].pages.size(), 1);
    EXPECT_EQ(jobs[0].pdf.count("/Type /Page\n") + jobs[0].pdf.count("/Type /Page\r") +
                  jobs[0].pdf.count("/Type /Page "),
              1);
    if (const QString shots = qEnvironmentVariable("VARNOD_SHOTS"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        QFile out(shots + QStringLiteral("/booking_slip.pdf"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(jobs[0].pdf);
    }
    preview->close();

    // The book reads both accounts pending; the incomplete bookings list them.
    ASSERT_TRUE(waitUntil([&] {
        ui::ReservationBookPage *now = m_branchPage ? m_branchPage->page() : nullptr;
        return now && now->current().isPending(firstSerial) && now->current().isPending(secondSerial);
    }, 10000));
    ui::PendingBookingsPage *pending = pendingPage();
    type(pending->searchField(), u"حسن"_s);
    EXPECT_TRUE(waitUntil([&] { return pendingShown(pending) == QStringList{u"2 من 2"_s, first, second}; }))
        << pendingShown(pending).join(QLatin1Char('|')).toStdString();

    // The branch's device holds the same bookings; its cash desk records a
    // cost on the first account and the open list drops it in place, its
    // search kept. The booker's device has it at its next sync.
    m_pendingWindow.reset();
    m_window.reset();
    e2e::use(office);
    pending = pendingPage();
    QPointer<ui::PendingBookingsPage> same(pending);
    pending->searchField()->setText(u"حسن"_s);
    ASSERT_TRUE(waitUntil([&] { return pendingShown(pending).value(0) == u"2 من 2"_s; }))
        << pendingShown(pending).join(QLatin1Char('|')).toStdString();
    Repo::CostInput cost;
    cost.type = models::CostType::of(1);
    cost.accountNo = first;
    cost.holder = u"حسن علي"_s;
    cost.date = QStringLiteral("2026-03-05");
    const QString costId = Repo::instance().saveCost(cost);
    EXPECT_TRUE(waitUntil([&] { return pendingShown(pending) == QStringList{u"1 من 1"_s, second}; }, 10000))
        << pendingShown(pending).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(same) << "the list was rebuilt rather than updated";
    EXPECT_EQ(pending->query(), u"حسن"_s);
    EXPECT_EQ(sync(), QString());
    EXPECT_FALSE(sql(QStringLiteral("select coalesce(cost_id, '') from public.reserved_accounts where account_no = '%1';")
                         .arg(first))
                     .isEmpty())
        << "the cost's link did not reach the server";
    m_pendingWindow.reset();
    e2e::use(desk);
    EXPECT_EQ(sync(), QString());
    pending = pendingPage();
    EXPECT_TRUE(waitUntil([&] { return pendingShown(pending) == QStringList{u"1 من 1"_s, second}; }, 10000))
        << pendingShown(pending).join(QLatin1Char('|')).toStdString();

    // The cost deleted at the cash desk: the booking is incomplete again.
    m_pendingWindow.reset();
    e2e::use(office);
    pending = pendingPage();
    same = pending;
    ASSERT_TRUE(waitUntil([&] { return pendingShown(pending).value(0) == u"1 من 1"_s; }));
    const QList<models::Cost> made = Repo::instance().costsWhere(QStringLiteral("id = ?"), {costId});
    ASSERT_EQ(made.size(), 1);
    Repo::instance().deleteCost(made.first());
    EXPECT_TRUE(waitUntil([&] { return pendingShown(pending) == QStringList{u"2 من 2"_s, first, second}; }, 10000))
        << pendingShown(pending).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(same);
    EXPECT_EQ(sync(), QString());
    m_pendingWindow.reset();
    e2e::use(desk);
    EXPECT_EQ(sync(), QString());
    pending = pendingPage();
    EXPECT_TRUE(waitUntil([&] { return pendingShown(pending) == QStringList{u"2 من 2"_s, first, second}; }, 10000))
        << pendingShown(pending).join(QLatin1Char('|')).toStdString();
}

TEST_F(BookRoad, ASecondBookerOfTheSamePicksIsRefusedAndSeesTheFirstBooking)
{
    branch(u"فرع مبيعات الحجز الأول"_s);
    const Credentials unit = bookerAccount();
    const e2e::Device second2 = booker(unit, QStringLiteral("booker2"));
    ASSERT_FALSE(Repo::instance().bookRegisters().isEmpty()) << "the register did not reach the booker";

    ui::ReservationBookPage *page = bookPage();
    ASSERT_NE(page, nullptr);
    page->toggle(20);
    page->toggle(24);
    page->holderField()->setFocus();
    type(page->holderField(), u"حسن علي"_s);
    ASSERT_EQ(page->picks().size(), 2);
    EXPECT_TRUE(page->bookButton()->isEnabled());

    // What booker 1's device stored a moment before: the first of these picks.
    const QString first = reservation_book::accountOf(reg, 20), second = reservation_book::accountOf(reg, 24);
    sql(QStringLiteral("insert into public.reserved_accounts (id, account_no, overruns, source, holder, reserved_on,"
                       " created_at, updated_at, kind, plot_slots, branch_id, server_at) values (gen_random_uuid()::text,"
                       " '%1', 0, 'book', 'علي', '2026-03-05', now()::text, now()::text, 'shop', 1, '%2', now());")
            .arg(first, m_branchId));

    const QStringList asked = bookNow(page);
    EXPECT_EQ(asked.value(0), u"حجز 2 حسابات"_s) << asked.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(m_branchPage);
    page = m_branchPage->page();
    EXPECT_EQ(panelMessage(page), clashText);
    EXPECT_FALSE(page->bookButton()->isEnabled()) << "a refusal shown: no booking until something changes";
    // The refusal brought the book up to date: booker 1's serial reads reserved.
    ASSERT_TRUE(waitUntil([&] { return m_branchPage->page() && m_branchPage->page()->current().isReserved(20); }, 10000));
    EXPECT_EQ(serverReservations(second), 0) << "none of the refused booking reached the server";
    EXPECT_EQ(serverReservations(), 1);

    // A keystroke in the holder's name lets him book again.
    page = m_branchPage->page();
    QTest::keyClick(page->holderField(), Qt::Key_Space);
    EXPECT_TRUE(panelMessage(page).isEmpty());
    EXPECT_EQ(page->bookButton()->isEnabled(), !page->picks().isEmpty());

    // Offline (the same store, no client): the two-line refusal, nothing stored.
    m_window.reset();
    e2e::leave();
    Repo::instance().open(second2.db());
    page = bookPage();
    ASSERT_NE(page, nullptr);
    page->toggle(28);
    type(page->holderField(), u"سعد"_s);
    bookNow(page);
    EXPECT_EQ(panelMessage(m_branchPage->page()),
              u"الحجز من الدفتر يحتاج إنترنت"_s + QLatin1Char('\n') + u"حتى لا يُحجز الحساب نفسه مرتين"_s);
    EXPECT_EQ(serverReservations(reservation_book::accountOf(reg, 28)), 0);
}

// A register uploaded while the booker works shows in the book as soon as
// the book comes on screen, not at the next periodic run (45 s away).
TEST_F(BookRoad, TheBookAsksForItsRegistersWhenItComesOnScreen)
{
    branch(u"فرع مبيعات الحجز الرابع"_s);
    const Credentials unit = bookerAccount();
    const e2e::Device device = booker(unit, QStringLiteral("booker4"));
    const QString uploaded = QStringLiteral("594071");
    sql(QStringLiteral("insert into public.account_ranges (id, prefix, from_serial, to_serial, created_at, updated_at,"
                       " branch_id, server_at) values (gen_random_uuid()::text, '%1', 0, 99, now()::text,"
                       " now()::text, '%2', now());")
            .arg(uploaded, m_branchId));
    ASSERT_FALSE(Repo::instance().bookRegisters().contains(ui::Register(uploaded, false)));
    Cloud::instance().periodic()->stop();
    ui::ReservationBookPage *page = bookPage();
    ASSERT_NE(page, nullptr);
    const auto listed = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_branchPage && m_branchPage->page() &&
               m_branchPage->page()->registers().contains(ui::Register(uploaded, false));
    };
    EXPECT_TRUE(waitUntil(listed, 15000)) << "the new register waits for the periodic run";
}

TEST_F(BookRoad, TheBookingUnitsAccountCodeSwitchAndTheCashDesk)
{
    branch(u"فرع مبيعات الحجز الثاني"_s);
    QWidget *w = host(nullptr, 1000);
    [](QWidget *c) -> QCoro::Task<> { co_await ui::booking_unit::showBookingUnit(c); }(w);
    auto *unit = qobject_cast<ui::BookingUnitDialog *>(overlay("BookingUnitDialog"));
    ASSERT_NE(unit, nullptr);
    auto loaded = [&] { return !unit->loading() && !unit->busy(); };
    // The shown button (a reload replaces the content; the old one goes later).
    auto press = [&](const char *name) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QPushButton *b : unit->findChildren<QPushButton *>(QLatin1String(name)))
            if (b->isVisible())
                return b->click();
        ADD_FAILURE() << "no button " << name;
    };
    ASSERT_TRUE(waitUntil(loaded, 15000));
    ASSERT_FALSE(unit->loadFailure()) << unit->loadFailure()->toStdString();
    EXPECT_NE(unit->findChild<QLabel *>(QStringLiteral("noAccount")), nullptr);

    // Create: the credentials once, then the button is gone.
    auto *create = unit->findChild<QPushButton *>(QStringLiteral("createUnit"));
    ASSERT_TRUE(create && create->isVisible());
    create->click();
    ui::OverlayDialog *shown = overlay("CredentialsDialog");
    ASSERT_NE(shown, nullptr);
    auto valueOf = [](QWidget *d, const char *line) {
        QWidget *row = d->findChild<QWidget *>(QLatin1String(line));
        auto *v = row ? row->findChild<QLabel *>(QStringLiteral("value")) : nullptr;
        return v ? v->text() : QString();
    };
    const QString username = valueOf(shown, "usernameLine"), firstCode = valueOf(shown, "codeLine");
    EXPECT_FALSE(username.isEmpty());
    EXPECT_FALSE(firstCode.isEmpty());
    shown->findChild<QPushButton *>(QStringLiteral("close"))->click();
    ASSERT_TRUE(waitUntil([&] { return loaded() && unit->findChild<QWidget *>(QStringLiteral("unitAccount")); }, 15000));
    EXPECT_FALSE(create->isVisible()) << "one account at most";

    // A new code only after the question; the old one stops.
    press("newCode");
    const QStringList asked = yes();
    EXPECT_EQ(asked, (QStringList{u"رمز جديد"_s, u"يُولَّد رمز جديد لحساب "_s + format::isolate(username) + u" ويتوقف الرمز القديم."_s,
                                  u"توليد"_s}));
    shown = overlay("CredentialsDialog");
    ASSERT_NE(shown, nullptr);
    const QString secondCode = valueOf(shown, "codeLine");
    EXPECT_NE(secondCode, firstCode);
    shown->findChild<QPushButton *>(QStringLiteral("close"))->click();

    // Disable, then enable.
    // The shown line (a reload replaces the content; the old one goes later).
    auto statusText = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QLabel *l : unit->findChildren<QLabel *>(QStringLiteral("status")))
            if (l->isVisible())
                return l->text();
        return QString();
    };
    // Closing the credentials reloads the unit: loaded alone can be seen just before that reload.
    ASSERT_TRUE(waitUntil([&] { return loaded() && statusText() == u"فعّال"_s; }, 15000)) << statusText().toStdString();
    press("flip");
    ASSERT_TRUE(waitUntil([&] { return loaded() && statusText() == u"موقوف"_s; }, 15000)) << statusText().toStdString();
    press("flip");
    ASSERT_TRUE(waitUntil([&] { return loaded() && statusText() == u"فعّال"_s; }, 15000));

    // The switch stores "1", and the cash desk then refuses a cost on an
    // account the unit did not book; "0" lets it through again.
    Repo::CostInput cost;
    cost.type = models::CostType::of(1);
    cost.accountNo = reservation_book::accountOf(reg, 40);
    cost.holder = u"محمد"_s;
    cost.date = QStringLiteral("2026-03-05");
    auto flipSwitch = [&](const QString &want) {
        QAbstractButton *toggle = nullptr;
        for (QAbstractButton *b : unit->findChildren<QAbstractButton *>(QStringLiteral("requiredSwitch")))
            if (b->isVisible())
                toggle = b;
        ASSERT_NE(toggle, nullptr);
        toggle->click();
        ASSERT_TRUE(waitUntil(
            [&] { return loaded() && Repo::instance().setting(QStringLiteral("booking_required")) == want; }, 15000));
    };
    flipSwitch(QStringLiteral("1"));
    try {
        Repo::instance().saveCost(cost);
        ADD_FAILURE() << "a cost on an account the unit did not book was stored";
    } catch (const RepoError &e) {
        EXPECT_TRUE(e.message().startsWith(u"شعبة الحجز فعّالة في فرعك"_s)) << e.message().toStdString();
    }
    flipSwitch(QStringLiteral("0"));
    EXPECT_NO_THROW(Repo::instance().saveCost(cost));
    unit->finish(false);
    m_window.reset();

    // On a booker's device: the first code is refused, the second signs in.
    e2e::use(e2e::newDevice(QStringLiteral("booker")));
    EXPECT_TRUE(e2e::failureOf(Cloud::instance().signIn(username, firstCode)).has_value()) << "the old code still works";
    EXPECT_EQ(e2e::failureOf(Cloud::instance().signIn(username, secondCode)), std::nullopt);
    e2e::settle();
}

} // namespace
