/*
 * Wraps a Segments row so that its string keys read as a flag: "1" for true, "0" for false. A pick
 * arrives through the chosen signal, which updates m_value and then calls the callback.
 */
#include "ui/sysadmin/choice.h"

#include "ui/frame/segments.h"

#include <QVBoxLayout>

namespace ui {

Choice::Choice(bool value, QList<Option> options, std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("Choice"));
    QList<Segments::Item> items;
    for (const Option &o : options)
        items.append({o.value ? QStringLiteral("1") : QStringLiteral("0"), o.label, o.icon, {}});
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_segments = new Segments(items, this);
    col->addWidget(m_segments);
    // Selected before the connection below, so the starting value is not reported as a change.
    m_segments->setSelected(value ? QStringLiteral("1") : QStringLiteral("0"));
    connect(m_segments, &Segments::chosen, this, [this](const QString &v) {
        m_value = v == QLatin1String("1");
        if (m_onChanged)
            m_onChanged(m_value);
    });
}

void Choice::setValue(bool value)
{
    m_value = value;
    m_segments->setSelected(value ? QStringLiteral("1") : QStringLiteral("0"));
}

// m_value is not set here; it follows when Segments answers with chosen.
void Choice::choose(bool value) { m_segments->choose(value ? QStringLiteral("1") : QStringLiteral("0")); }

} // namespace ui
