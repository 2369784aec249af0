/*
 * Builds a table of costs with a cash, an electronic and a total column from one month's sums. The
 * constructor adds a head, one row for each cost group, a row of counts and a foot, all through
 * one local lambda that also records the labels in m_cells. lines() and cell() read the table back
 * from those labels, while paintEvent() draws the card behind them.
 */
#include "ui/home/costs_card.h"

#include "core/format.h"
#include "core/theme.h"
#include "printing/report_tables.h"
#include "ui/frame/labels.h"
#include "ui/home/rtl_mark.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

// Only the group rows use this; counts and the foot print a zero as a number.
QString dash(qint64 amount)
{
    return amount == 0 ? QStringLiteral("—") : format::money(amount);
}

QFrame *rule(QWidget *parent, int indent, const QColor &c)
{
    // The holder's margins carry the indent, so the coloured line inside stops short of the card's
    // edges.
    auto *holder = new QFrame(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(indent, 0, indent, 0);
    auto *line = new QFrame(holder);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(c.name(QColor::HexArgb)));
    row->addWidget(line);
    holder->setFixedHeight(1);
    return holder;
}

} // namespace

CostsCard::CostsCard(const models::OverrunsMonthSums &s, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CostsCard"));
    const theme::Theme &t = theme::current();
    const QColor red = PaletteOf::overrun();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    enum Kind { head, group, counts, foot };
    const auto line = [&](const QStringList &cells, Kind kind) {
        QWidget *w;
        if (kind == foot) {
            auto *f = new QFrame(this);
            // The sheet selects by this name, so the labels inside the foot do not take on its
            // background and corners.
            f->setObjectName(QStringLiteral("CostsFoot"));
            const qreal r = theme::rr(t.cardRadius);
            // The foot closes the card: its lower corners follow the card's.
            f->setStyleSheet(QStringLiteral("QFrame#CostsFoot { background: %1; border-bottom-left-radius: %2px; "
                                            "border-bottom-right-radius: %2px; }")
                                 .arg(theme::alpha(red, 0.08).name(QColor::HexArgb))
                                 .arg(r));
            w = f;
        } else {
            w = new QWidget(this);
        }
        auto *row = new QHBoxLayout(w);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(0);
        QList<QLabel *> labels;
        for (int i = 0; i < cells.size(); ++i) {
            const bool last = i == cells.size() - 1;
            const bool bold = kind == head || kind == foot || last;
            const QFont font =
                kind == head ? t.font(13.5, QFont::ExtraBold) : t.font(15, bold ? QFont::ExtraBold : QFont::DemiBold);
            // The last column is red in each row but the head, which is muted throughout.
            const QColor c = kind == head ? t.pal.muted : last ? red : t.pal.ink;
            // A right-to-left mark leads each cell but the first, so a number or dash is laid out
            // in a right-to-left paragraph; lines() takes it off again.
            QLabel *l = label(i == 0 ? cells[i] : rlm + cells[i], font, c, w);
            // Each row has its own layout, so the columns line up only if text widths are ignored
            // and the stretches 4:3:3:3 decide. A card 422 wide leaves 390 inside the margins:
            // 120, 90, 90 and 90.
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            l->setAlignment(Qt::AlignVCenter | (i == 0 ? Qt::AlignLeading : Qt::AlignHCenter));
            row->addWidget(l, i == 0 ? 4 : 3);
            labels << l;
        }
        // Rules are not recorded, so index 0 is the head, the groups follow in order, and the
        // counts and foot come last.
        m_cells << labels;
        col->addWidget(w);
    };

    line({u"البيان"_s, u"النقدية"_s, u"الإلكترونية"_s, u"المجموع"_s}, head);
    col->addWidget(rule(this, 0, t.pal.line));
    for (const reports::CostFieldGroup &g : reports::costFieldGroups()) {
        // A group adds up its parts: cash parts of 200 and 50 with nothing electronic give 250, a
        // dash and 250.
        qint64 cash = 0, electronic = 0;
        for (models::CostPart part : g.parts) {
            cash += s.costParts.value(part);
            electronic += s.eCostParts.value(part);
        }
        line({g.label, dash(cash), dash(electronic), dash(cash + electronic)}, group);
        col->addWidget(rule(this, 16, theme::alpha(t.pal.line, 0.5)));
    }
    line({u"عدد الكلف"_s, QString::number(s.costCount), QString::number(s.eCostCount),
          QString::number(s.costCount + s.eCostCount)},
         counts);
    // The foot takes the totals from the sums object and does not add up the rows above.
    line({u"مجموع الكلف"_s, format::money(s.cashCostTotal()), format::money(s.eCostTotal()),
          format::money(s.costTotal())},
         foot);
}

QList<QStringList> CostsCard::lines() const
{
    QList<QStringList> out;
    for (const QList<QLabel *> &line : m_cells) {
        QStringList texts;
        for (const QLabel *l : line)
            texts << (l->text().startsWith(rlm) ? l->text().mid(1) : l->text());
        out << texts;
    }
    return out;
}

QLabel *CostsCard::cell(int line, int cell) const
{
    // value() yields an empty list or a null pointer outside the table, so a wrong index returns
    // null and does not crash here.
    return m_cells.value(line).value(cell);
}

void CostsCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme &t = theme::current();
    const qreal r = theme::rr(t.cardRadius);
    p.setPen(QPen(t.pal.cardBorder, 1));
    p.setBrush(t.pal.card);
    // The half-pixel inset centres the 1 wide border on whole pixels, which keeps its straight
    // edges sharp.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

} // namespace ui
