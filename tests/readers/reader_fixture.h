#pragma once

// A signed-in meter reader on a store of his own, his shell in a window,
// and the helpers that drive the bill sheet and wait for the flows.
#include "frame_fixture.h"

#include "data/records/bills.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace ui {
class ConfirmSheet;
class ReaderPage;
} // namespace ui

class ReaderTest : public FrameTest
{
protected:
    void SetUp() override;

    // 5 March 2026 at that local Baghdad time.
    void at(int hour, int minute = 0, int day = 5);
    // A bill stored as the reader's entry would store it.
    models::Bill addBill(const QString &account, qint64 amount, models::PayKind pay = models::PayKind::cash,
                         bool partial = false, std::optional<qint64> printedTotal = std::nullopt,
                         bool overrun = false, models::AccountType type = models::AccountType::home);
    // The reader's home shell in a window of that width.
    ui::ReaderPage *shell(int width = 1360, int height = 860);
    // Runs `task` in the background; `done` turns true when it has ended.
    void start(QCoro::Task<> task);
    bool finished() const { return *m_done; }
    bool waitDone(int ms = 5000);
    // The sheet open over the window (waits for it).
    ui::ConfirmSheet *sheet();
    // Fills and saves the open sheet.
    void fillAndSave(const QString &account, const QString &amount);
    // The text of the snack bar shown now, empty without one.
    QString snackText() const;
    // The open refusal dialog's title and content, empty without one.
    std::pair<QString, QString> refusalShown() const;
    void closeRefusal();

    std::shared_ptr<bool> m_done = std::make_shared<bool>(true);
};
