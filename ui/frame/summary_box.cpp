/*
 * Builds a card from a title with an optional icon, rows of caption and figure, a divider and a
 * total. The constructor makes all of this content, and paintEvent() draws just the background
 * behind it. The strong flag chooses colours in both places: the white text set in the constructor
 * counts on the strong fill painted later, so neither side can change alone.
 */
#include "ui/frame/summary_box.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/count_up.h"
#include "ui/frame/labels.h"
#include "ui/frame/paint_parts.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

SummaryBox::SummaryBox(const QString &title, const QString &icon, const QList<QPair<QString, QString>> &lines,
                       const LabelledAmount &total, bool strong, QWidget *parent)
    : QWidget(parent)
    , m_strong(strong)
{
    setObjectName(QStringLiteral("SummaryBox"));
    const theme::Theme &t = theme::current();
    const QColor main = strong ? QColor(Qt::white) : t.pal.ink;
    const QColor secondary = strong ? white(0.78) : t.pal.muted;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 14, 18, 14);
    col->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    // Without an icon no label is added, so the title starts right at the margin.
    if (!icon.isEmpty()) {
        auto *i = label(icons::glyph(icon), icons::font(icon, 20), strong ? QColor(Qt::white) : t.pal.warn, this);
        head->addWidget(i);
    }
    // The stretch of 1 gives the title the spare width, while the icon keeps its own.
    head->addWidget(label(title, t.font(16, QFont::ExtraBold), main, this), 1);
    col->addLayout(head);
    col->addSpacing(10);
    for (const auto &line : lines) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 5, 0, 5);
        row->setSpacing(12);
        // The caption wraps so that a long figure beside it stands whole.
        QLabel *caption = label(line.first, t.font(14.5), secondary, this);
        caption->setWordWrap(true);
        // Only the caption stretches, which pushes the figure to the end of the row.
        row->addWidget(caption, 1);
        row->addWidget(label(line.second, t.font(15.5, QFont::Bold), main, this));
        col->addLayout(row);
    }
    col->addSpacing(8);
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    // HexArgb writes the alpha into the colour name; the default form drops it and would turn a
    // translucent line solid.
    divider->setStyleSheet(QStringLiteral("background: %1;").arg((strong ? white(0.16) : t.pal.line).name(QColor::HexArgb)));
    // This tells Qt to paint the widget's background from its style sheet.
    divider->setAttribute(Qt::WA_StyledBackground);
    col->addWidget(divider);
    col->addSpacing(8);
    auto *totalRow = new QHBoxLayout;
    totalRow->setSpacing(12);
    QLabel *totalCaption = label(total.first, t.font(15.5, QFont::ExtraBold), main, this);
    totalCaption->setWordWrap(true);
    totalRow->addWidget(totalCaption, 1);
    totalRow->addWidget(new CountUp(total.second, t.font(strong ? 23 : 19, QFont::ExtraBold),
                                    strong ? QColor(Qt::white) : t.pal.accent, dinar, this));
    col->addLayout(totalRow);
}

void SummaryBox::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in from each edge centres the 1 px border on whole pixels, so it stays sharp
    // and is not cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_strong) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.pal.strong);
        const qreal k = theme::rr(16);
        p.drawRoundedRect(r, k, k);
    } else {
        p.setPen(QPen(t.pal.cardBorder, 1));
        p.setBrush(t.pal.card);
        p.drawRoundedRect(r, t.cardRadius, t.cardRadius);
    }
}

} // namespace ui
