#pragma once

#include "data/records/cost_types.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QLabel;

namespace ui {

namespace costs_page {

// The types the picker offers for `query`: the search's matches less the
// hidden codes, in catalogue order.
QList<models::CostType> pickableTypes(const QString &query, const QSet<int> &hidden);
// The no-match text: the longer one points to the settings while a
// catalogue type is hidden.
QString noMatchText(const QSet<int> &hidden);
// How many of the hidden codes are catalogue codes (older builds or the
// backend may have left others).
int hiddenCatalogueCount(const QSet<int> &hidden);
// The price text of a type: "يُكتب يدوياً" for the cost difference.
QString priceText(const models::CostType &type);

// Search-as-you-type choice of one shown cost type; none when dismissed.
// `typed` is text already typed towards the query (a key pressed on the
// type field that opened it).
QCoro::Task<std::optional<models::CostType>> pickCostType(QWidget *context, const QString &typed = {});

} // namespace costs_page

// The picker's content: the search field over the grouped matches. The
// list follows each keystroke in place while the field keeps the focus.
class CostTypePicker : public QWidget
{
    Q_OBJECT

public:
    explicit CostTypePicker(const QSet<int> &hidden, QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }
    QList<models::CostType> matches() const { return m_matches; }
    // The shown rows, in order (tests press them).
    QList<QWidget *> rows() const;
    QString noMatch() const;

Q_SIGNALS:
    void picked(const models::CostType &type);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refill();
    QSet<int> m_hidden;
    QLineEdit *m_field;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_listCol;
    QLabel *m_empty;
    QList<QPointer<QWidget>> m_rows;
    QList<models::CostType> m_matches;
};

} // namespace ui
