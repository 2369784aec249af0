#pragma once

#include "testsupport.h"

#include "data/store/repo.h"
#include "printing/report.h"
#include "ui/transfers/transfer_statements.h"

#include <QString>
#include <QWidget>

#include <memory>

class QPushButton;

namespace ui {
class OverlayDialog;
}

// A store in a temporary folder with a few readers and a cashier, the bundled
// fonts and a theme, for the transfer screens. Statements that the screens
// open are caught here instead of being previewed.
class TransfersTest : public testing_support::TempSupport
{
public:
    void SetUp() override;
    void TearDown() override;
    // A fresh store and window for the next case of a table.
    void restart();

    struct Amounts
    {
        const char *reader; // one of the fixture's readers: "a", "b", "c"
        qint64 home = 0;
        qint64 commercial = 0;
        qint64 receipts = 0;
        bool held = false;
    };
    // A sheet of `channel` on `day` with those rows, made ready (rows held after that).
    QString readySheet(models::Channel channel, const char *day, const QList<Amounts> &rows);
    // An open sheet with a list of the cashier; returns the sheet.
    QString listSheet(models::Channel channel, const char *day, qint64 amount,
                      models::AccountType type = models::AccountType::home, const QString &owner = {});
    // A cost of `type` outside sheets, made ready.
    QString readyCost(int type, models::TransferScope scope = models::TransferScope::cash, const char *day = "2026-03-04");
    // Rows of ready sheets changed as a synchronisation would write them:
    // the reader's home and commercial amounts moved by the deltas.
    struct Move
    {
        const char *reader;
        qint64 home = 0;
        qint64 commercial = 0;
    };
    void moveRows(const QList<Move> &moves);
    // A transfer row written directly (for long lists).
    QString storedTransfer(models::TransferScope scope, const QString &day);

    void applyLook(bool dark, bool formal = false);
    static void shot(QWidget *w, const QString &name);
    QWidget *window(int w, int h);

    ui::OverlayDialog *overlay() const;
    // Presses a button of the open overlay and lets the awaiting code go on.
    bool answer(const char *button);
    QString overlayText(const char *label) const;
    QString snackText() const;
    static void settle();
    static void press(QPushButton *b);

    Repo &repo = Repo::instance();
    std::unique_ptr<QWidget> m_window;
    QMap<QString, models::Reader> readers;
    models::Reader cashier;
    // The statements opened, in order.
    QList<reports::Report> opened;
    // The save buttons the last statement came with.
    QList<std::shared_ptr<ui::statements::SaveGuard>> actions;
};
