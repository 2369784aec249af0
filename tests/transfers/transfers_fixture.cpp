/*
 * Gives transfer tests a seeded store, a window and ways to act on both. SetUp() opens the store,
 * saves three readers and a cashier, and swaps the report presenter for one that only records what
 * it is handed. Some helpers write sheets, costs and transfers through repo, while others find and
 * click widgets in m_window, which stays null until window() is called. restart() repeats the
 * whole cycle inside one test.
 */
#include "transfers_fixture.h"
#include "screen_support.h"

#include "core/platform/platform.h"
#include "core/theme.h"
#include "ui/frame/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

void TransfersTest::SetUp()
{
    TempSupport::SetUp();
    openRepo();
    theme::loadFonts();
    platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
    applyLook(false);
    const QString ids[] = {repo.saveReader({}, u"علي حسين"_s, QStringLiteral("1"), models::PersonRole::reader, true),
                           repo.saveReader({}, u"كريم جاسم"_s, QStringLiteral("2"), models::PersonRole::reader, true),
                           repo.saveReader({}, u"سعد مهدي"_s, QStringLiteral("3"), models::PersonRole::reader, true)};
    const QList<models::Reader> all = repo.readers();
    // The keys of readers. Matching by id means the order that repo.readers() returns does not
    // matter: "b" is the reader saved second.
    const char *keys[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
        for (const models::Reader &r : all)
            if (r.id == ids[i])
                readers.insert(QString::fromLatin1(keys[i]), r);
    repo.saveReader({}, u"أمين الصندوق"_s, QStringLiteral("9"), models::PersonRole::cashier, true);
    cashier = repo.cashiers().constFirst();
    ui::statements::setPresenterForTests(
        [this](QWidget *, reports::Report report,
               QList<std::shared_ptr<ui::statements::SaveGuard>> saves) -> QCoro::Task<> {
            // opened gathers each report, while actions keeps only the save guards of the latest
            // call. The lambda holds this, so TearDown() takes it out first.
            opened.append(std::move(report));
            actions = std::move(saves);
            co_return;
        });
}

void TransfersTest::TearDown()
{
    ui::statements::setPresenterForTests({});
    // The window goes while the store is still there, and settle() carries out deletions left
    // queued before the base class clears up.
    m_window.reset();
    settle();
    TempSupport::TearDown();
}

void TransfersTest::restart()
{
    // TearDown() and SetUp() are virtual, so a subclass's own SetUp() runs again too. Reports are
    // appended to opened, so without the clearing below it would carry them over from the round
    // before.
    TearDown();
    readers.clear();
    opened.clear();
    actions.clear();
    QDir(path(QStringLiteral("support"))).removeRecursively();
    SetUp();
}

QString TransfersTest::readySheet(models::Channel channel, const char *day, const QList<Amounts> &rows)
{
    const QString sheet = repo.openSheet(channel, QString::fromLatin1(day)).id;
    for (const Amounts &a : rows) {
        models::LoadSums sums;
        sums.home = a.home;
        sums.commercial = a.commercial;
        repo.saveReaderRow(sheet, {}, readers.value(QString::fromLatin1(a.reader)), sums, a.receipts);
    }
    repo.setSheetReady(sheet, true);
    // Rows are read back for their ids and matched by reader, so a held entry holds every row that
    // reader has on the sheet.
    for (const models::ReaderRow &r : repo.readerRows(sheet))
        for (const Amounts &a : rows)
            if (a.held && r.readerId == readers.value(QString::fromLatin1(a.reader)).id)
                repo.setRowHeld(r, true);
    return sheet;
}

QString TransfersTest::listSheet(models::Channel channel, const char *day, qint64 amount, models::AccountType type,
                                 const QString &owner)
{
    const QString sheet = repo.openSheet(channel, QString::fromLatin1(day)).id;
    repo.savePayment(sheet, {}, QStringLiteral("595555000017"), type, amount, cashier, owner);
    return sheet;
}

QString TransfersTest::readyCost(int type, models::TransferScope scope, const char *day)
{
    Repo::CostInput in;
    in.type = models::CostType::of(type);
    // Pads the type to three digits: type 5 gives 595555000005.
    in.accountNo = QStringLiteral("595555000%1").arg(type, 3, 10, QLatin1Char('0'));
    in.holder = u"صاحب الحساب"_s;
    in.date = QString::fromLatin1(day);
    in.scope = scope;
    const QString id = repo.saveCost(in);
    repo.setCostsReady({id}, true);
    return id;
}

// Adds to the stored figures, so home 1500 moved by 100 becomes 1600. Name a reader once per call:
// a second move would start from the same figures read earlier and overwrite the first.
void TransfersTest::moveRows(const QList<Move> &moves)
{
    for (const models::Sheet &sheet : repo.readySheets(models::TransferScope::cash))
        for (const models::ReaderRow &r : repo.readerRows(sheet.id))
            for (const Move &m : moves)
                if (r.readerId == readers.value(QString::fromLatin1(m.reader)).id)
                    repo.upsert(QStringLiteral("reader_rows"), r.id,
                                {{QStringLiteral("home_amount"), r.sums.home + m.home},
                                 {QStringLiteral("commercial_amount"), r.sums.commercial + m.commercial}});
    repo.notify();
}

QString TransfersTest::storedTransfer(models::TransferScope scope, const QString &day)
{
    // Consecutive transfers are thus written at different clock times.
    clock->advance(1000);
    return repo.upsert(QStringLiteral("transfers"), {},
                       {{QStringLiteral("scope"), models::name(scope)}, {QStringLiteral("date"), day}});
}

void TransfersTest::applyLook(bool dark, bool formal) { testing_support::applyPlainLook(dark, formal); }

void TransfersTest::shot(QWidget *w, const QString &name) { testing_support::saveShot(w, name); }

QWidget *TransfersTest::window(int w, int h)
{
    m_window = testing_support::showWindow(w, h, {.filled = true});
    return m_window.get();
}

ui::OverlayDialog *TransfersTest::overlay() const
{
    return m_window ? testing_support::unfinishedOverlay(m_window.get()) : nullptr;
}

bool TransfersTest::answer(const char *button)
{
    ui::OverlayDialog *d = overlay();
    QPushButton *b = d ? d->findChild<QPushButton *>(QString::fromLatin1(button)) : nullptr;
    // False means no open dialog, or no button with that object name in it.
    if (!b)
        return false;
    b->click();
    settle();
    return true;
}

QString TransfersTest::overlayText(const char *label) const
{
    ui::OverlayDialog *d = overlay();
    QLabel *l = d ? d->findChild<QLabel *>(QString::fromLatin1(label)) : nullptr;
    return l ? l->text() : QString();
}

QString TransfersTest::snackText() const
{
    return m_window ? testing_support::lastSnackText(m_window.get()) : QString();
}

void TransfersTest::settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void TransfersTest::press(QPushButton *b)
{
    // b is not used after the click, so it may be deleted while settling.
    b->click();
    settle();
}
