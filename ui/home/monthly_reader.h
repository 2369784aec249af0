/*
 * Declares the tab for a single reader's month and the data that one load hands to it. ReaderMonth
 * travels from the query to build() as one value, so the list, the chosen index and the transfers
 * belong together.
 */
#pragma once

#include "data/records/models.h"
#include "data/store/repo.h"
#include "printing/reports/period.h"
#include "ui/home/statement_tab.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;

namespace ui {

class MonthBar;
class SidePicker;

// What the per-reader tab shows: the readers and the chosen one's transfers.
struct ReaderMonth
{
    // Also the source of the drop-down's items, in this order; chosen is an index into it.
    QList<models::Reader> readers;
    int chosen = -1; // -1: no reader at all
    // Those of readers[chosen] within the month and side asked for; empty when there is no reader.
    QList<Repo::ReaderInTransfer> transfers;
};

// One meter reader's month, transfer by transfer.
class MonthlyReader : public StatementTab
{
    Q_OBJECT

public:
    explicit MonthlyReader(QWidget *parent = nullptr);
    QString month() const { return m_month; }
    ::reports::PaySide side() const { return m_side; }
    QString readerId() const { return m_readerId; }
    void setMonth(const QString &month);
    void setSide(::reports::PaySide side);
    void setReaderId(const QString &id);
    QComboBox *readerBox() const { return m_box; }
    MonthBar *monthBar() const { return m_bar; }
    SidePicker *sidePicker() const { return m_picker; }
    QWidget *choices() const { return m_choices; }
    static QString readerItem(const models::Reader &reader);

protected:
    void setLoad() override;
    ::reports::Report report() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *build(QWidget *parent, const ReaderMonth &data);
    QWidget *m_row = nullptr;
    // Sets the top margins of the month bar and the print button; empty until the constructor has
    // built the row, which eventFilter() checks.
    std::function<void()> m_level;
    QString m_month;
    // The reader asked for, which need not be the one shown: see m_shown.
    QString m_readerId;
    ::reports::PaySide m_side = ::reports::PaySide::all;
    std::optional<models::Reader> m_shown; // the reader of the last load
    QWidget *m_choices;
    SidePicker *m_picker;
    QComboBox *m_box;
    MonthBar *m_bar;
};

} // namespace ui
