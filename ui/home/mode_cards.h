#pragma once

#include "data/records/models.h"

#include <QList>
#include <QWidget>

class QBoxLayout;

namespace ui {

// The home's mode cards: in the ordinary mode the violations and the
// electronic card (side by side from 760); else only the way back.
class ModeCards : public QWidget
{
    Q_OBJECT

public:
    explicit ModeCards(models::HomeMode mode, QWidget *parent = nullptr);
    bool sideBySide() const;
    QList<QWidget *> cards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *m_box;
    QList<QWidget *> m_cards;
};

} // namespace ui
