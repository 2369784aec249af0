#pragma once

#include "data/records/book_rules.h"
#include "data/records/reservation_book.h"
#include "ui/frame/dialogs.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QVBoxLayout;
class QLabel;

namespace ui {

namespace reservation_book_page {
// Minus, the value, plus. The buttons offer value - 1 and value + 1 while
// the value lies inside min..max; the control keeps no value and clamps none.
QWidget *numberStepper(int value, std::function<void(int)> onChange, int min = 1, int max = 100,
                       QWidget *parent = nullptr);
} // namespace reservation_book_page

// The book rules: the rule for every register and per register, the blocks,
// the spares per property kind; per-account spares are shown only.
class SlotSettingsDialog : public OverlayDialog
{
    Q_OBJECT

public:
    SlotSettingsDialog(QWidget *window, reservation_book::SlotSettings settings, std::optional<QString> prefix);
    reservation_book::SlotSettings result() const;

    reservation_book::SlotRule all;
    reservation_book::KeyedList<reservation_book::SlotRule> registers;
    reservation_book::KeyedList<int> extras;
    QList<reservation_book::BookBlock> blocks;

    // Gives the register a copy of the rule for every register (six ASCII
    // digits only; other answers are dropped).
    void addRegisterRule(const QString &answer);
    QCoro::Task<> addRegister();
    QCoro::Task<> editBlock(std::optional<int> index);
    // The rule a block of `prefix` starts from.
    reservation_book::SlotRule ruleOf(const QString &prefix) const;
    // "name — سجل prefix" and its subtitle.
    QString blockTitle(const reservation_book::BookBlock &b) const;
    QString blockSubtitle(const reservation_book::BookBlock &b) const;
    void rebuild();

    static QCoro::Task<std::optional<reservation_book::SlotSettings>>
    open(QWidget *context, reservation_book::SlotSettings settings, std::optional<QString> prefix);

private:
    QWidget *ruleEditor(reservation_book::SlotRule rule, std::function<void(reservation_book::SlotRule)> set,
                        QWidget *parent);
    reservation_book::SlotSettings m_settings;
    std::optional<QString> m_prefix;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
};

namespace book_rules_dialogs {
// The per-account spares dialog: the count shown, -1 to drop the account's
// own value, or none.
QCoro::Task<std::optional<int>> sparesDialog(QWidget *context, QString account, reservation_book::BookSegment segment,
                                             int count, bool hasEntry);
} // namespace book_rules_dialogs

} // namespace ui
