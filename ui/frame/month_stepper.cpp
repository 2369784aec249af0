/*
 * Shows one month between two buttons and asks its owner to move on, without changing the month by
 * itself. A click goes through step(), which works out the other month's key with shift() and
 * hands it to the callback; the label and the next button follow once the owner calls setMonth().
 * The bound is checked in both step() and setMonth(), against the clock at that moment.
 */
#include "ui/frame/month_stepper.h"

#include "core/format.h"
#include "core/theme.h"
#include "ui/frame/dialogs.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace ui {

MonthStepper::MonthStepper(const QString &month, std::function<void(const QString &)> onChanged, QWidget *parent)
    : MonthStepper(month, std::move(onChanged), Settings{}, parent)
{
}

MonthStepper::MonthStepper(const QString &month, std::function<void(const QString &)> onChanged, Settings settings,
                           QWidget *parent)
    : QWidget(parent)
    , m_onChanged(std::move(onChanged))
    , m_settings(settings)
    , m_previous(iconButton(QStringLiteral("chevron_right"), 24, this))
    , m_label(new QLabel(this))
    , m_next(iconButton(QStringLiteral("chevron_left"), 24, this))
{
    setObjectName(QStringLiteral("MonthStepper"));
    const theme::Theme &t = theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_previous->setToolTip(QStringLiteral("الشهر السابق"));
    m_previous->setAccessibleName(m_previous->toolTip());
    m_next->setToolTip(QStringLiteral("الشهر التالي"));
    m_next->setAccessibleName(m_next->toolTip());
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(t.font(settings.labelSize, QFont::ExtraBold));
    m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.pal.ink.name(QColor::HexArgb)));
    m_label->setAlignment(Qt::AlignCenter);
    if (settings.labelWidth > 0)
        m_label->setFixedWidth(settings.labelWidth);
    row->addWidget(m_previous);
    row->addWidget(m_label);
    row->addWidget(m_next);
    connect(m_previous, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { step(1); });
    // Fills the label and sets the next button's state without calling onChanged: building the
    // control reports no change.
    setMonth(month);
}

void MonthStepper::setMonth(const QString &month)
{
    m_month = month;
    m_label->setText(format::monthLabel(month));
    // Month keys compare as text: a start month after the current one (the
    // management can pass one) cannot step further either.
    m_next->setEnabled(!m_settings.bounded || month < format::monthKey(format::localNow()));
}

QString MonthStepper::shift(const QString &month, int months)
{
    // Counting from the first of the month keeps addMonths() from clamping a day the target month
    // lacks. "2024-12" and 1 give 2025-01-01, whose key is returned.
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    return format::monthKey(first.addMonths(months));
}

void MonthStepper::step(int n)
{
    const QString to = shift(m_month, n);
    // Only steps forward are refused, so a month past the current one can still be left backwards.
    // With 2024-05 current, a step of 1 from 2024-04 passes and one from 2024-05 ends here.
    if (m_settings.bounded && n > 0 && to > format::monthKey(format::localNow()))
        return;
    if (m_onChanged)
        m_onChanged(to);
}

QString MonthStepper::labelText() const { return m_label->text(); }

} // namespace ui
