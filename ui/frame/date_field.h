#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

namespace ui {

// A read-only day field that opens pickDay; it shows the day picked before
// handing it on.
class DateField : public QWidget
{
    Q_OBJECT

public:
    DateField(const QString &label, const QString &dayKey, std::function<void(const QString &)> onChanged,
              QWidget *parent = nullptr);
    void setValue(const QString &dayKey);
    QString value() const { return m_value; }
    QString shownText() const;
    // Opens the picker (what a tap does).
    QCoro::Task<> pick();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_value;
    std::function<void(const QString &)> m_onChanged;
};

} // namespace ui
