/*
 * Shows one set of six class amounts as a card that paints its own rounded background. The
 * constructor does all the work: it adds the amounts up, writes the title row, and adds a wrapping
 * run of figures for the classes that are not zero. The amounts cannot be changed afterwards, so
 * new ones need a new card.
 */
#include "ui/home/load_card.h"

#include "core/format.h"
#include "core/theme.h"
#include "ui/frame/figure.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/labels.h"
#include "ui/home/rtl_mark.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

LoadCard::LoadCard(const QString &title, const models::LoadSums &sums, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LoadCard"));
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    titleLabel->setFont(t.font(15.5, QFont::ExtraBold));
    titleLabel->setStyleSheet(colorSheet(t.pal.ink));
    row->addWidget(titleLabel, 1);
    // This sum decides the rest: at 0 the total is a muted dash and no figures are built.
    const qint64 whole = sums.home + sums.commercial + sums.agricultural + sums.government + sums.industrial
                         + sums.highCommercial;
    m_total = new QLabel(whole == 0 ? QStringLiteral("—") : rlm + format::moneyIqd(whole), this);
    m_total->setTextFormat(Qt::PlainText);
    m_total->setFont(t.font(16, QFont::ExtraBold));
    m_total->setStyleSheet(colorSheet(whole == 0 ? t.pal.muted : t.pal.accent));
    row->addWidget(m_total);
    if (trailing) {
        // The card takes ownership of the trailing widget, which is placed even when the total is
        // 0.
        trailing->setParent(this);
        row->addWidget(trailing);
    }
    col->addLayout(row);
    // Leaves figureLabels() empty.
    if (whole == 0)
        return;
    col->addSpacing(8);
    auto *run = new QWidget(this);
    auto *flow = new FlowLayout(run, 18, 6);
    const QList<QPair<QString, qint64>> figures = {
        {QStringLiteral("المنزلي"), sums.home},
        {QStringLiteral("التجاري"), sums.commercial},
        {QStringLiteral("الزراعي"), sums.agricultural},
        {QStringLiteral("الحكومي"), sums.government},
        {QStringLiteral("أحمال عالية — صناعي"), sums.industrial},
        {QStringLiteral("أحمال عالية — تجاري"), sums.highCommercial},
    };
    for (const auto &[label, amount] : figures) {
        // With home 1500, industrial 300 and the rest 0, the total is 1800 and just those two
        // figures appear.
        if (amount == 0)
            continue;
        flow->addWidget(new Figure(label, format::money(amount), false, run));
        m_figureLabels << label;
    }
    col->addWidget(run);
}

QString LoadCard::totalText() const
{
    const QString text = m_total->text();
    // The dash carries no direction mark, so the first character is dropped only when it is one.
    return text.startsWith(rlm) ? text.mid(1) : text;
}

void LoadCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme &t = theme::current();
    const qreal r = theme::rr(t.cardRadius);
    p.setPen(QPen(t.pal.cardBorder, 1));
    p.setBrush(t.pal.card);
    // The half-pixel inset keeps the one-pixel border inside the widget, on whole pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

} // namespace ui
