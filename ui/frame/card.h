#pragma once

#include <QFrame>
#include <QVBoxLayout>
#include <QWidget>

namespace ui {

// A card: the palette's card fill and border, the theme's card radius.
class Card : public QFrame
{
    Q_OBJECT

public:
    explicit Card(int innerSpace, QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
};

} // namespace ui
