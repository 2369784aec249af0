#pragma once

#include "data/records/models.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QVariantAnimation;

namespace ui {

class AmountField;
class MoreArrow;

// What the reader row form holds: the field texts, the high-load class that
// is edited and the other one that is kept as the row had it.
struct ReaderRowState
{
    QString home, commercial, agricultural, government;
    models::AccountType highClass = models::AccountType::industrial;
    QString high;
    models::AccountType keptClass = models::AccountType::commercialHigh;
    qint64 kept = 0;
    QString receipts;
    bool expanded = false;

    static ReaderRowState of(const std::optional<models::ReaderRow> &row);
    // The six amounts as they would be saved.
    models::LoadSums typed() const;
    // The arrow's hint while the section is closed: the sum it hides, or 0.
    qint64 hiddenSum() const;
    qint64 receiptsValue() const;
    // The note on the kept class; empty when nothing is kept.
    QString keptNote() const;
};

// The form content of ReaderSheetPage::editRow. Typing updates the total in
// place; nothing here touches the store.
class ReaderRowForm : public QWidget
{
    Q_OBJECT

public:
    explicit ReaderRowForm(const ReaderRowState &state, QWidget *parent = nullptr);
    ReaderRowState state() const;

    AmountField *field(const QString &label) const;
    QLineEdit *receiptsEdit() const { return m_receipts; }
    QCheckBox *industrialBox() const { return m_industrial; }
    QCheckBox *commercialBox() const { return m_commercial; }
    MoreArrow *arrow() const { return m_arrow; }
    bool expanded() const { return m_state.expanded; }
    QWidget *section() const { return m_section; }
    QString totalText() const;
    // The arrow's tap: opens or closes the section.
    void toggle();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void setHighClass(models::AccountType t);
    void placeArrow();

    ReaderRowState m_state;
    QList<AmountField *> m_fields;
    QWidget *m_arrowSlot;
    MoreArrow *m_arrow = nullptr;
    QWidget *m_section;
    QVariantAnimation *m_grow;
    QCheckBox *m_industrial;
    QCheckBox *m_commercial;
    QLineEdit *m_receipts;
    QLabel *m_total;
    bool m_focused = false;
};

} // namespace ui
