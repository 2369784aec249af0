#pragma once

#include "ui/sheets/tap_line.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace ui {

// One painted line of a sheet table: cells by flex share and a trailing slot
// that is always exactly trailingWidth wide, so header, data and totals lines
// line up. A line with a tap action or a trailing control takes the focus:
// Up and Down move between lines, Enter and Space tap.
class SheetLine : public TapLine
{
    Q_OBJECT

public:
    static constexpr int trailingWidth = 96;

    SheetLine(const QStringList &cells, const QList<int> &flexes, bool header, bool muted = false,
              QWidget *trailing = nullptr, std::function<void()> onTap = {}, QWidget *parent = nullptr);

    // Changes in place (a reload keeps the line, its focus and its place).
    void setCells(const QStringList &cells);
    void setMuted(bool muted);
    void setTrailing(QWidget *trailing);
    void setOnTap(std::function<void()> onTap);

    QStringList cells() const { return m_cells; }
    bool header() const { return m_header; }
    bool muted() const { return m_muted; }
    QWidget *trailing() const { return m_trailing; }
    // The cells' rectangles and the trailing slot in this widget.
    QList<QRect> cellRects() const;
    QRect trailingRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateFocusPolicy();
    QFont textFont() const;
    QStringList m_cells;
    QList<int> m_flexes;
    bool m_header;
    bool m_muted;
    QPointer<QWidget> m_trailing;
};

} // namespace ui
