#pragma once

#include <QPushButton>
#include <QWidget>

#include <functional>

namespace ui {

// The full-width add button.
class WideAddButton : public QPushButton
{
    Q_OBJECT

public:
    WideAddButton(const QString &label, const QString &icon, std::function<void()> onPressed,
                  QWidget *parent = nullptr);
    QString label() const { return m_label; }
    // Another label (a shorter one on a narrow window).
    void setLabel(const QString &label);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_icon;
};

} // namespace ui
