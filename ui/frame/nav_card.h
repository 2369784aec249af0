/*
 * Declares a self-painting card with an icon, two texts, a tap callback and an optional colour.
 */
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace ui {

// A navigation card of the hub pages.
class NavCard : public QWidget
{
    Q_OBJECT

public:
    NavCard(const QString &icon, const QString &title, const QString &subtitle, std::function<void()> onTap,
            std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // Only the width may shrink, down to 200; the height stays at the hint, so a layout won't
    // squash the card.
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }
    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon, m_title, m_subtitle;
    std::function<void()> m_onTap;
    std::optional<QColor> m_color;
};

} // namespace ui
