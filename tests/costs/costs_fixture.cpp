#include "costs_fixture.h"
#include "screen_support.h"

#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/records/reservation_book.h"
#include <QPushButton> // ui/frame/dialogs.h holds QPointer<QPushButton> inline
#include "ui/frame/dialogs.h"

#include <QApplication>
#include <QKeyEvent>

void CostsTest::SetUp()
{
    TempSupport::SetUp();
    openRepo();
    theme::loadFonts();
    platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
    applyLook(false);
}

void CostsTest::TearDown()
{
    m_window.reset();
    settle();
    TempSupport::TearDown();
}

QString CostsTest::acc(const char *prefix, int serial)
{
    return reservation_book::accountOf(QString::fromLatin1(prefix), serial);
}

void CostsTest::registers()
{
    for (const auto &[prefix, overruns] : {std::pair{"595555", false}, std::pair{"959555", true}})
        repo.upsert(QStringLiteral("account_ranges"), {},
                    {{QStringLiteral("prefix"), QString::fromLatin1(prefix)},
                     {QStringLiteral("overruns"), overruns ? 1 : 0},
                     {QStringLiteral("from_serial"), 0},
                     {QStringLiteral("to_serial"), 100},
                     {QStringLiteral("stray"), 0}});
}

void CostsTest::reservation(const QString &account, const char *source, const QVariant &costId)
{
    repo.upsert(QStringLiteral("reserved_accounts"), {},
                {{QStringLiteral("account_no"), account},
                 {QStringLiteral("overruns"), account.startsWith(QLatin1String("959")) ? 1 : 0},
                 {QStringLiteral("source"), QString::fromLatin1(source)},
                 {QStringLiteral("cost_id"), costId},
                 {QStringLiteral("holder"), QStringLiteral("h")},
                 {QStringLiteral("reserved_on"), QStringLiteral("2026-03-01")}});
}

QString CostsTest::addCost(int type, const QString &account, const char *day, models::TransferScope scope,
                           const QString &name)
{
    Repo::CostInput in;
    in.type = models::CostType::of(type);
    in.accountNo = account;
    in.holder = name;
    in.date = QString::fromLatin1(day);
    in.scope = scope;
    if (type == 10)
        in.parts = {{models::CostPart::labor, 5000}, {models::CostPart::inspection, 2000}};
    return repo.saveCost(in);
}

void CostsTest::setTransferred(const QString &costId, const char *day)
{
    const QString tid = repo.upsert(QStringLiteral("transfers"), {}, {{QStringLiteral("date"), QString::fromLatin1(day)}});
    repo.exec(QStringLiteral("UPDATE costs SET transfer_id = ?, ready = 0 WHERE id = ?"), {tid, costId});
    repo.notify();
}

void CostsTest::applyLook(bool dark) { testing_support::applyPlainLook(dark); }

bool CostsTest::shotsWanted() { return testing_support::shotsWanted(); }

void CostsTest::shot(QWidget *w, const QString &name) { testing_support::saveShot(w, name); }

QWidget *CostsTest::window(int w, int h)
{
    m_window = testing_support::showWindow(w, h);
    return m_window.get();
}

ui::OverlayDialog *CostsTest::overlay() const
{
    return m_window ? testing_support::unfinishedOverlay(m_window.get()) : nullptr;
}

QPushButton *CostsTest::overlayButton(const char *name) const
{
    ui::OverlayDialog *d = overlay();
    return d ? d->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
}

QString CostsTest::snackText() const
{
    return m_window ? testing_support::lastSnackText(m_window.get()) : QString();
}

void CostsTest::typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        const int key = c.isSpace() ? int(Qt::Key_Space) : c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

void CostsTest::settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
