#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace ui {

// The month control: previous month, the month's label, next month. It
// holds no month of its own beyond what it shows: the owner keeps the month,
// reacts to onChanged and hands the new month back with setMonth().
class MonthStepper : public QWidget
{
    Q_OBJECT

public:
    struct Settings
    {
        // Bounded: no month after the current one can be reached.
        bool bounded = true;
        qreal labelSize = 16;
        int labelWidth = 0; // 0: as wide as the label
    };
    MonthStepper(const QString &month, std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);
    MonthStepper(const QString &month, std::function<void(const QString &)> onChanged, Settings settings,
                 QWidget *parent = nullptr);
    // The statements page's month bar: no bound either way, label 17 in 150.
    static Settings bar() { return {false, 17, 150}; }

    void setMonth(const QString &month);
    QString month() const { return m_month; }
    // The month key `months` after `month`, the year carried over.
    static QString shift(const QString &month, int months);
    // Hands shift(month(), n) to onChanged, what the buttons do with -1 and
    // +1; a bounded stepper refuses a month after the current one.
    void step(int n);

    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }
    QString labelText() const;

private:
    QString m_month;
    std::function<void(const QString &)> m_onChanged;
    Settings m_settings;
    QPushButton *m_previous;
    QLabel *m_label;
    QPushButton *m_next;
};

} // namespace ui
