#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ui {

class OverlayDialog;

// The pieces the book rules dialogs are built of: texts, buttons, fields,
// the scrolling column and the row of actions.
namespace book_rules_form {

QLabel *text(const QString &t, QWidget *parent, qreal px = 13, int weight = QFont::Normal, const char *role = "ink");
QPushButton *textButton(const QString &label, QWidget *parent, const QString &icon = {});
QPushButton *deleteButton(const QString &tip, QWidget *parent);
// A label and its control side by side, one item of a flowing row.
QWidget *labelled(const QString &label, QWidget *control, QWidget *parent, qreal px = 13);
QLineEdit *ltrField(const QString &value, const QString &hint, QWidget *parent, std::function<void(QString)> set);
// A scrolling content column inside a dialog panel.
QVBoxLayout *scrollingColumn(OverlayDialog *dlg, QWidget **content);
void clear(QVBoxLayout *col);
QHBoxLayout *actionRow(OverlayDialog *dlg, QPushButton **cancel, QPushButton **save, const QString &saveLabel);
// The widget the rules dialogs lie over.
inline QWidget *overlayHost(QWidget *context) { return context->window(); }

} // namespace book_rules_form

} // namespace ui
