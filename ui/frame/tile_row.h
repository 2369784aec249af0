#pragma once

#include "ui/frame/icon_label.h"

#include <QLabel>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace ui {

// One row of a card: icon, title over subtitle, and at the end a chevron or
// a widget of its own. A tap on the row runs its action.
class TileRow : public QWidget
{
    Q_OBJECT

public:
    TileRow(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    void setSubtitle(const QString &text);
    QString subtitle() const;
    QString title() const;
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    IconLabel *iconLabel() const { return m_icon; }
    void setChevron(bool on);
    void setTrailing(QWidget *w);
    void setOnTap(std::function<void()> tap);
    // What a tap does (tests call it).
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    IconLabel *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
    QString m_subtitleText;
    QWidget *m_chevron;
    QHBoxLayout *m_row;
    QWidget *m_trailing = nullptr;
    std::function<void()> m_tap;
    bool m_hover = false;
};

} // namespace ui
