#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>

namespace ui {

// A whole-dinar amount field under the one amount rule (format::readAmount):
// Latin digits grouped as money, the suffix "د.ع"; a text the rule refuses
// stays as typed, with its reason shown under the field.
class AmountField : public QWidget
{
    Q_OBJECT

public:
    AmountField(const QString &label, bool autofocus = false, std::function<void(const QString &)> onChanged = {},
                QWidget *parent = nullptr);
    QLineEdit *edit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString &text);
    // format::readAmount of the text: the amount, 0 when empty or refused.
    qint64 amount() const;

Q_SIGNALS:
    void changed(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onEdited();
    QLineEdit *m_edit;
    bool m_autofocus;
    std::function<void(const QString &)> m_onChanged;
};

} // namespace ui
