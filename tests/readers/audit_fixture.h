#pragma once

#include "testsupport.h"

#include "data/records/bills.h"
#include "data/records/models.h"
#include "data/store/repo.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace audittest {

// Window helpers shared by the fixtures of this program.
// A top-level right-to-left window of that size holding `page`, shown, kept in `holder`.
QWidget *hostIn(std::unique_ptr<QWidget> &holder, QWidget *page, int width, int height = 860);
// Saves `w` as <VARNOD_SHOTS>/<name>.png when that folder is given.
void saveShot(QWidget *w, const QString &name);
// The open overlay of `window`, else null.
QWidget *overlayIn(QWidget *window);
void useLook(bool dark);

// A store with one meter reader signed in on it, the bundled fonts and the
// light look; helpers that collect, send and move a reader's days.
class AuditTest : public testing_support::TempSupport
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A collected bill of the reader (Repo::addBill); fails the test on a refusal.
    models::Bill collect(const QString &account, qint64 amount, std::optional<qint64> printed = std::nullopt,
                         models::AccountType type = models::AccountType::home, bool overrun = false);
    // Sends the unsent bills of that book and pay kind: the newest day.
    models::ReaderDay send(bool overrun = false, models::PayKind pay = models::PayKind::cash);
    // A sent day moved on to `status` through the store's own steps.
    models::ReaderDay moveTo(const models::ReaderDay &day, models::DayStatus status);
    models::Bill bill(const QString &id);

    void applyLook(bool dark);
    // A top-level right-to-left window of that size holding `page`, shown.
    QWidget *host(QWidget *page, int width, int height = 860);
    // Saves `w` as <VARNOD_SHOTS>/<name>.png when that folder is given.
    static void shot(QWidget *w, const QString &name);
    // The text of the snack shown in `window` (empty when none).
    static QString snack(QWidget *window, bool *error = nullptr);
    // The open overlay of `window`, else null.
    static QWidget *openOverlay(QWidget *window);

    QString readerId;
    std::unique_ptr<QWidget> m_window;
};

} // namespace audittest
