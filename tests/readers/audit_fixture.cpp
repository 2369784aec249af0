/*
 * Puts a test on a store with one signed-in reader, then takes bills through collect, send and
 * moveTo, each handing its record on to the next. These steps go through the one Repo instance, so
 * a page open in the test works on the same rows. Pages are shown by hostIn, which keeps the
 * window in a holder owned by the fixture. The free functions take that holder or window as an
 * argument, so fixtures with another base class can use them too.
 */
#include "audit_fixture.h"
#include "wait_for.h"
#include "screen_support.h"

#include "core/theme.h"
#include "app/main.h"
#include "ui/frame/dialogs.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

using namespace models;

namespace audittest {

void AuditTest::SetUp()
{
    TempSupport::SetUp();
    openRepo();
    theme::loadFonts();
    platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
    applyLook(false);
    Repo &repo = Repo::instance();
    readerId = repo.saveReader({}, QStringLiteral("سعد كاظم"), QStringLiteral("14"), PersonRole::reader, true);
    repo.saveSettings({{QStringLiteral("reader_id"), readerId},
                       {QStringLiteral("reader_name"), QStringLiteral("سعد كاظم")},
                       {QStringLiteral("account_username"), QStringLiteral("auditor1")},
                       {QStringLiteral("branch_name"), QStringLiteral("فرع مبيعات العمارة")}});
}

void AuditTest::TearDown()
{
    // The window goes first, and its page with it, before the base class tears down. Deferred
    // deletions are then delivered by hand, as widgets released with deleteLater could otherwise
    // outlive this test's setup.
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    TempSupport::TearDown();
}

Bill AuditTest::collect(const QString &account, qint64 amount, std::optional<qint64> printed, AccountType type,
                        bool overrun)
{
    Repo::NewBill b;
    b.accountNo = account;
    b.amount = amount;
    b.printedTotal = printed;
    b.accountType = type;
    b.overrun = overrun;
    try {
        return testing_support::waitFor(Repo::instance().addBill(b));
    } catch (const RepoError &e) {
        ADD_FAILURE() << "refused: " << e.message().toStdString();
    }
    return {};
}

ReaderDay AuditTest::send(bool overrun, PayKind pay)
{
    const QList<ReaderDay> days = Repo::instance().sendBills(overrun, pay);
    // An empty list fails the test here but still returns a blank day, because first() must not be
    // called on an empty list.
    EXPECT_FALSE(days.isEmpty());
    return days.isEmpty() ? ReaderDay() : days.first();
}

ReaderDay AuditTest::moveTo(const ReaderDay &day, DayStatus status)
{
    Repo &repo = Repo::instance();
    // The steps add up in the order of the status values: cashbox runs auditDay and
    // sendDayToCashbox, received runs all three, and sent runs none.
    if (status >= DayStatus::audited)
        repo.auditDay(day, QStringLiteral("auditor1"));
    if (status >= DayStatus::cashbox)
        repo.sendDayToCashbox(day);
    if (status >= DayStatus::received)
        repo.receiveDay(day);
    return repo.readerDay(day.id);
}

Bill AuditTest::bill(const QString &id)
{
    for (const Bill &b : Repo::instance().bills())
        if (b.id == id)
            return b;
    ADD_FAILURE() << "no bill " << id.toStdString();
    return {};
}

void AuditTest::applyLook(bool dark)
{
    useLook(dark);
}

void useLook(bool dark)
{
    VarnodApp::applyTheme(
        theme::buildTheme(dark ? theme::Brightness::Dark : theme::Brightness::Light, QStringLiteral("Tajawal"), false));
}

QWidget *AuditTest::host(QWidget *page, int width, int height)
{
    return hostIn(m_window, page, width, height);
}

QWidget *hostIn(std::unique_ptr<QWidget> &holder, QWidget *page, int width, int height)
{
    // Replacing the holder's window destroys the previous one together with its page, so pointers
    // into an earlier page end here.
    holder = std::make_unique<QWidget>();
    holder->setLayoutDirection(Qt::RightToLeft);
    auto *col = new QVBoxLayout(holder.get());
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(page);
    holder->resize(width, height);
    holder->show();
    QApplication::processEvents();
    return holder.get();
}

void AuditTest::shot(QWidget *w, const QString &name)
{
    saveShot(w, name);
}

void saveShot(QWidget *w, const QString &name) { testing_support::saveShot(w, name); }

QString AuditTest::snack(QWidget *window, bool *error)
{
    return testing_support::firstSnack(window, error);
}

QWidget *AuditTest::openOverlay(QWidget *window)
{
    return overlayIn(window);
}

QWidget *overlayIn(QWidget *window)
{
    QWidget *open = nullptr;
    // A finished dialog can still be a child of the window, so it is skipped. With several open,
    // the last one found is returned.
    for (auto *d : window->findChildren<ui::OverlayDialog *>())
        if (!d->isFinished() && d->isVisible())
            open = d;
    return open;
}

} // namespace audittest
