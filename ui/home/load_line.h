/*
 * Declares the row widget that load tables use for header, body and foot alike, told apart by
 * flags, with an optional tap handler.
 */
#pragma once

#include <QLabel>
#include <QList>
#include <QWidget>

#include <functional>

namespace ui {

// One line of a load table: cells sharing the width equally.
class LoadLine : public QWidget
{
    Q_OBJECT

public:
    // The header's font and colour take precedence over the other two flags; foot also tints the
    // background.
    struct Flags
    {
        bool head = false;
        bool foot = false;
        bool faded = false;
    };
    LoadLine(const QStringList &cells, Flags flags, QWidget *parent = nullptr);
    QStringList texts() const;
    QList<QLabel *> cells() const { return m_cells; }
    bool faded() const { return m_flags.faded; }
    bool head() const { return m_flags.head; }
    bool foot() const { return m_flags.foot; }
    bool tappable() const { return bool(m_tap); }
    void setOnTap(std::function<void()> tap);
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // In column order, the row's label first; the labels are children of the line.
    QList<QLabel *> m_cells;
    Flags m_flags;
    std::function<void()> m_tap;
    bool m_hover = false;
};

} // namespace ui
