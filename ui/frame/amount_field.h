#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>

namespace ui {

// The line edit of an AmountField. Its text is set only through the field
// (AmountField::setText), which keeps what was typed beside what it shows
// and the refusal under it: a text set around the field would keep another
// text's "before" and its refusal.
class AmountEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;
    void setText(const QString &) = delete;
    void clear() = delete;
};

// A whole-dinar amount field under the one amount rule (format::readAmount):
// Latin digits grouped as money, the suffix "د.ع"; a text the rule refuses
// stays as typed, with its reason shown under the field.
class AmountField : public QWidget
{
    Q_OBJECT

public:
    AmountField(const QString &label, bool autofocus = false, std::function<void(const QString &)> onChanged = {},
                QWidget *parent = nullptr);
    AmountEdit *edit() const { return m_edit; }
    // The text the amount rule reads: the figure as shown once it reads as
    // an amount, else what the person typed (or setText set).
    QString text() const;
    void setText(const QString &text);
    // format::readAmount of the text: the amount, 0 when empty or refused.
    qint64 amount() const;

Q_SIGNALS:
    void changed(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onEdited();
    void present(const QString &shown, const QString &typing);
    AmountEdit *m_edit;
    bool m_autofocus;
    std::function<void(const QString &)> m_onChanged;
};

} // namespace ui
