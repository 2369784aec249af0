#pragma once

#include <QColor>
#include <QPushButton>

#include <optional>

namespace ui {

// The extended floating button of a page: an icon and a label on a pill at
// the page's bottom end, above the phone bar (barRoom). It is a child of the
// page, placed over its content, and a Tab stop like any button.
class FloatingButton : public QPushButton
{
    Q_OBJECT

public:
    FloatingButton(const QString &label, const QString &icon, QWidget *page);
    // A fill of its own (the violations book's red); none: the accent.
    void setFill(std::optional<QColor> fill);
    QString label() const { return m_label; }
    QSize sizeHint() const override;
    // Room a page's list leaves under its last row so the button hides nothing.
    static constexpr int room = 76;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    QString m_label;
    QString m_icon;
    std::optional<QColor> m_fill;
};

} // namespace ui
