#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;

namespace ui {

// The home's card of the newest unread notice; no room when none is unread.
class NoticeBanner : public QWidget
{
    Q_OBJECT

public:
    explicit NoticeBanner(QWidget *parent = nullptr);
    QString lineText() const;
    QString titleText() const;
    QColor colour() const { return m_colour; }
    void press();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    QWidget *m_box;
    QLabel *m_icon;
    QLabel *m_line;
    QLabel *m_title;
    QLabel *m_view;
    QLabel *m_chevron;
    QColor m_colour;
    QString m_fullTitle;
    std::optional<QString> m_newest;
};

} // namespace ui
