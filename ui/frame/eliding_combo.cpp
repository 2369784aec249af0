/*
 * Draws a combo box itself so that a choice too long for its field is cut with an ellipsis before
 * the style paints the label.
 */
#include "ui/frame/eliding_combo.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace ui {

ElidingCombo::ElidingCombo(QWidget *parent)
    : QComboBox(parent)
{
    // With this policy the size hint follows the minimum contents length set below, not the
    // longest item in the list.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
}

void ElidingCombo::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect room = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideRight, qMax(0, room.width() - 2));
    m_shown = opt.currentText;
    setProperty("shownText", m_shown);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

} // namespace ui
