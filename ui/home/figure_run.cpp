/*
 * Shows label and value pairs as white texts, either wrapping as one run or one line per pair.
 * setFigures is the single way in: it rewrites the texts in place when the count is unchanged and
 * otherwise rebuilds the parts. m_labels and m_values run in step, index i of both belonging to
 * pair i, and the in-place path depends on that.
 */
#include "ui/home/figure_run.h"

#include "ui/frame/flow_layout.h"
#include "ui/home/mode_card_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ui {

using mode_cards::whiteText;

// ---- FigureRun ---------------------------------------------------------------------

FigureRun::FigureRun(bool flow, const QFont &labelFont, const QFont &valueFont, qreal labelAlpha, QWidget *parent)
    : QWidget(parent)
    , m_flow(flow)
    , m_labelFont(labelFont)
    , m_valueFont(valueFont)
    , m_labelAlpha(labelAlpha)
{
    setObjectName(QStringLiteral("FigureRun"));
    if (flow)
        new FlowLayout(this, 22, 8);
    else {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
    }
}

void FigureRun::setFigures(const QList<QPair<QString, QString>> &figures)
{
    if (figures.size() == m_labels.size()) {
        for (int i = 0; i < figures.size(); ++i) {
            m_labels[i]->setText(figures[i].first);
            m_values[i]->setText(figures[i].second);
        }
        return;
    }
    QLayout *l = layout();
    // takeAt() hands over the layout item but not its widget, so both are disposed of: the item at
    // once, the widget later through the event loop.
    while (QLayoutItem *item = l->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_labels.clear();
    m_values.clear();
    for (int i = 0; i < figures.size(); ++i) {
        auto *part = new QWidget(this);
        QLabel *label = whiteText(figures[i].first, m_labelFont, m_labelAlpha, part);
        QLabel *value = whiteText(figures[i].second, m_valueFont, 1, part);
        if (m_flow) {
            auto *col = new QVBoxLayout(part);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(2);
            col->addWidget(label);
            col->addWidget(value);
        } else {
            auto *row = new QHBoxLayout(part);
            // The gap lies above every line but the first: three figures get top margins of 0, 8
            // and 8.
            row->setContentsMargins(0, i == 0 ? 0 : 8, 0, 0);
            row->setSpacing(8);
            // Ignored drops the label's own width from the row's needs, so a long label gives way
            // and the value keeps its room.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            row->addWidget(label, 1);
            row->addWidget(value);
        }
        l->addWidget(part);
        m_labels << label;
        m_values << value;
    }
    updateGeometry();
}

QStringList FigureRun::labels() const
{
    QStringList out;
    for (QLabel *l : m_labels)
        out << l->text();
    return out;
}

QStringList FigureRun::values() const
{
    QStringList out;
    for (QLabel *l : m_values)
        out << l->text();
    return out;
}

// Relies on the constructor having installed a layout in both modes; there is no null check here
// or in setFigures.
bool FigureRun::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }

int FigureRun::heightForWidth(int w) const { return layout()->totalHeightForWidth(w); }

} // namespace ui
