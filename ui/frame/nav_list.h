#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace ui {

// A list of navigation cards under an optional header.
class NavList : public QWidget
{
    Q_OBJECT

public:
    NavList(QWidget *header, const QList<QWidget *> &items, QWidget *parent = nullptr);
    QScrollArea *scrollArea() const { return m_scroll; }
    void updateBottom();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
};

} // namespace ui
