/*
 * Stacks a muted caption over its value, with a larger, heavier accent font for the strong form.
 * The constructor and setTexts both pass the value through shownValue, so a replaced value is
 * marked for direction in the same way.
 */
#include "ui/frame/figure.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/labels.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {

Figure::Figure(const QString &labelText, const QString &value, bool strong, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Figure"));
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    m_label = label(labelText, t.font(12.5), t.pal.muted, this);
    col->addWidget(m_label);
    const QString shown = shownValue(value);
    m_value = strong ? label(shown, t.font(17, QFont::ExtraBold), t.pal.accent, this)
                     : label(shown, t.font(15, QFont::DemiBold), t.pal.ink, this);
    col->addWidget(m_value);
}

// U+200F is the invisible right-to-left mark: a line starting with it reads right to left even
// when only digits follow.
QString Figure::shownValue(const QString &value) const
{
    // Values are often digits only: keep them at the start edge.
    return (layoutDirection() == Qt::RightToLeft ? QString(QChar(0x200F)) : QString()) + value;
}

void Figure::setTexts(const QString &labelText, const QString &value)
{
    m_label->setText(labelText);
    m_value->setText(shownValue(value));
}

} // namespace ui
