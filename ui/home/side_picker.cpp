/*
 * Offers the pay sides as segments and turns the chosen text back into a PaySide. The side's name
 * is the key both ways, so names must differ from one another. The current side is not stored here
 * but read from the segments.
 */
#include "ui/home/side_picker.h"

#include "ui/frame/segments.h"

#include <QHBoxLayout>

namespace ui {

using ::reports::PaySide;

SidePicker::SidePicker(PaySide side, std::function<void(PaySide)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("SidePicker"));
    QList<Segments::Item> items;
    for (const PaySide s : ::reports::paySides())
        items << Segments::Item{::reports::name(s), ::reports::label(s), {}, {}};
    m_segments = new Segments(items, this);
    m_segments->setSelected(::reports::name(side));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_segments, 0, Qt::AlignLeading);
    row->addStretch(1);
    // Connected after the first selection, so building the picker does not call onChanged. An
    // empty callback is allowed.
    connect(m_segments, &Segments::chosen, this, [this](const QString &value) {
        for (const PaySide s : ::reports::paySides())
            if (::reports::name(s) == value && m_onChanged)
                m_onChanged(s);
    });
}

PaySide SidePicker::side() const
{
    for (const PaySide s : ::reports::paySides())
        if (::reports::name(s) == m_segments->selected())
            return s;
    // Reached when the selected text matches no side's name.
    return PaySide::all;
}

void SidePicker::choose(PaySide side)
{
    m_segments->choose(::reports::name(side));
}

} // namespace ui
