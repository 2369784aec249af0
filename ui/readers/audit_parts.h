#pragma once

#include "data/records/bills.h"
#include "data/records/models.h"

#include <QPointer>
#include <QString>

class QComboBox;
class QLineEdit;
class QWidget;

namespace ui {

class AmountField;
class PageAppBar;

// Pieces of the auditor's pages.
namespace audit_parts {

// An empty widget `h` high, the space between a page's pieces.
QWidget *gap(QWidget *parent, int h);
// The bar's title: the page's title on one line, the branch name below.
QWidget *titleBlock(const QString &title, const QString &branch, bool overrun, QWidget *parent);
// The violations look of a bar: the danger colour, white text and icons.
void violationsBar(PageAppBar *bar);
// The card of a day that has left the auditor: tinted with success.
QWidget *doneCard(const QString &statusLabel, QWidget *parent);
// The bill's tile, not editable.
QWidget *billTile(const models::Bill &bill, QWidget *parent);
// One logged edit.
QWidget *editTile(const models::BillEdit &edit, QWidget *parent);
// The day's read-only statement preview.
void previewDay(QWidget *context, const models::ReaderDay &day, const QString &name, const QString &seal);

// The inputs of the correction form.
struct CorrectionForm
{
    QPointer<QLineEdit> account;
    QPointer<AmountField> amount;
    QPointer<QComboBox> typeBox;
    models::AccountType initial = models::AccountType::home;
    QString accountNo() const;
    QString amountText() const;
    models::AccountType type() const;
};
QWidget *correctionForm(const models::Bill &bill, CorrectionForm &form, QWidget *parent);

} // namespace audit_parts

} // namespace ui
