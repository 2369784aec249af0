/*
 * Builds a card with a month's total, counted up in large type, above a wrapping row of chips that
 * split the sums. The constructor does all the building, taking the chips' labels and amounts from
 * chips(); paintEvent only lays the gradient behind them. The sums are read during construction
 * and not kept.
 */
#include "ui/home/whole.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/theme.h"
#include "ui/frame/count_up.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/labels.h"
#include "ui/home/rtl_mark.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

// Static, so the split can be had without a widget. The last two entries add the costs of their
// own kind to the amounts, and the order here is the order on the card.
QList<QPair<QString, qint64>> Whole::chips(const models::OverrunsMonthSums &s)
{
    return {
        {u"مبالغ القوائم"_s, s.lists().total()},
        {u"الكلف"_s, s.costTotal()},
        {u"النقدية"_s, s.cash.total() + s.cashCostTotal()},
        {u"الإلكترونية"_s, s.electronic.total() + s.eCostTotal()},
    };
}

Whole::Whole(const QString &month, const models::OverrunsMonthSums &sums, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Whole"));
    const theme::Theme &t = theme::current();
    const QColor white(Qt::white);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(22, 18, 22, 18);
    col->setSpacing(0);
    m_title = ui::label(u"المبلغ الكلي — "_s + format::monthLabel(month), t.font(17, QFont::ExtraBold), white, this);
    m_title->setWordWrap(true);
    col->addWidget(m_title);
    col->addSpacing(8);
    QFont big = t.font(32, QFont::ExtraBold);
    big.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    m_amount = new CountUp(sums.total(), big, white, u" د.ع"_s, this);
    m_amount->setObjectName(QStringLiteral("WholeAmount"));
    col->addWidget(m_amount, 0, Qt::AlignLeading);
    col->addSpacing(12);
    auto *run = new QWidget(this);
    auto *flow = new FlowLayout(run, 8, 8);
    const qreal r = theme::rr(14);
    for (const auto &[label, amount] : chips(sums)) {
        auto *chip = new QFrame(run);
        chip->setObjectName(QStringLiteral("WholeChip"));
        // QLabel is itself a QFrame, so the object name in the selector keeps the border and
        // background off the labels inside the chip. HexArgb writes the alpha into the colour; the
        // default name() would drop it and make the chip opaque.
        chip->setStyleSheet(
            QStringLiteral("QFrame#WholeChip { background: %1; border: 1px solid %2; border-radius: %3px; }")
                .arg(theme::alpha(white, 0.10).name(QColor::HexArgb), theme::alpha(white, 0.12).name(QColor::HexArgb))
                .arg(r));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(0);
        // The row has no spacing, so the two spaces after the label are what separates it from the
        // amount.
        row->addWidget(ui::label(label + QStringLiteral("  "), t.font(12.5), theme::alpha(white, 0.74), chip));
        row->addWidget(ui::label(rlm + format::money(amount), t.font(13.5, QFont::ExtraBold), white, chip));
        flow->addWidget(chip);
    }
    col->addWidget(run);
}

QString Whole::title() const
{
    return m_title->text();
}

void Whole::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // From the top right to the bottom left, whatever the layout direction.
    QLinearGradient g(QPointF(width(), 0), QPointF(0, height()));
    g.setColorAt(0, QColor::fromRgba(0xFF8E1F27));
    g.setColorAt(1, QColor::fromRgba(0xFF3B0C12));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    const qreal r = theme::rr(26);
    // The corners outside the radius are not painted, so whatever lies behind the card shows
    // there.
    p.drawRoundedRect(QRectF(rect()), r, r);
}

} // namespace ui
