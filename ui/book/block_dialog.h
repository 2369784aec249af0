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

// The editable fields of one block part.
struct PartFields
{
    QString name;
    QString from;
    QString to;
    bool shop = true;
    int spares = 9;
    int step = 4;
    // The part's fields, its bounds as accounts of `prefix` (empty without one).
    static PartFields of(const reservation_book::BlockPart &part, const QString &prefix);
};

// One block of a register: name, register, bounds, home spares and parts.
class BlockDialog : public OverlayDialog
{
    Q_OBJECT

public:
    BlockDialog(QWidget *window, std::optional<reservation_book::BookBlock> block, QString givenPrefix,
                reservation_book::SlotRule rule);
    // A typed account or serial: twelve digits give their serial part, one to
    // five digits the number; anything else none.
    static std::optional<int> serial(const QString &typed);
    // Checks the fields; true with result() set, else error() set.
    bool save();
    std::optional<reservation_book::BookBlock> result() const { return m_result; }
    std::optional<QString> error() const { return m_error; }

    QString name, prefix, from, to;
    std::optional<int> home;
    QList<PartFields> parts;
    void addPart();
    void rebuild();

    static QCoro::Task<std::optional<reservation_book::BookBlock>>
    open(QWidget *context, std::optional<reservation_book::BookBlock> block, QString givenPrefix,
         reservation_book::SlotRule rule);

private:
    std::optional<reservation_book::BookBlock> m_block;
    reservation_book::SlotRule m_rule;
    std::optional<reservation_book::BookBlock> m_result;
    std::optional<QString> m_error;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
};

} // namespace ui
