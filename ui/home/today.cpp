/*
 * Builds a card with the day's total above one line for each book, and paints its face through a
 * kept paint. The constructor creates the counters at 0 and then calls setStats(), the same path
 * later updates take. The lines are found by position, so the table in the constructor and the
 * indexes in setStats() must stay in the same order.
 */
#include "ui/home/today.h"

#include "core/theme.h"
#include "ui/frame/count_up.h"
#include "ui/frame/kept_paint.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"
#include "ui/home/home_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

// ---- Today -------------------------------------------------------------------------

Today::Today(const models::HomeStats &stats, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Today"));
    markOpaqueFace(this, 18, 1); // the card's radius, within its border
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 18, 18, 18);
    col->setSpacing(0);
    col->addWidget(label(QStringLiteral("اليوم"), t.font(14, QFont::Bold), t.pal.muted, this, LabelFit::elide));
    col->addSpacing(4);
    m_total = new CountUp(0, t.font(28, QFont::ExtraBold), t.pal.ink, QStringLiteral(" د.ع"), this);
    col->addWidget(m_total, 0, Qt::AlignLeading);
    col->addSpacing(16);
    // The order here becomes the order of m_lines; a line moved here must move in setStats() as
    // well.
    const struct
    {
        const char *text;
        QColor dot;
    } lines[] = {{"الجباية اليومية", t.pal.accent}, {"الإلكترونية", t.pal.accent2}, {"التجاوزات", PaletteOf::overrun()}};
    for (const auto &l : lines) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(0);
        auto *dot = new QWidget(this);
        dot->setFixedSize(10, 10);
        // A radius of 5 on a 10 by 10 square makes the dot round.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(l.dot.name(QColor::HexArgb)));
        row->addWidget(dot);
        row->addSpacing(10);
        QLabel *name = label(QString::fromUtf8(l.text), t.font(14), t.pal.ink, this, LabelFit::elide);
        // Ignoring the text's own width lets a long name be elided instead of pushing the amount
        // out of the card.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(name, 1);
        auto *amount = new CountUp(0, t.font(14, QFont::Bold), t.pal.ink, QStringLiteral(" د.ع"), this);
        row->addWidget(amount);
        m_lines << amount;
        col->addLayout(row);
    }
    col->addStretch(1);
    // Must come last, because it writes to m_total and to three entries of m_lines.
    setStats(stats);
}

void Today::setStats(const models::HomeStats &s)
{
    // The total is summed here, not read: 100 cash, 50 electronic and 25 overruns show 175.
    m_total->setValue(s.todayCash + s.todayElectronic + s.todayOverruns);
    m_lines[0]->setValue(s.todayCash);
    m_lines[1]->setValue(s.todayElectronic);
    m_lines[2]->setValue(s.todayOverruns);
}

void Today::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintCardFace(m_kept, p, this, event->region(), [this](QPainter &into, const QTransform &lift) {
        home_card::paintCard(this, into, lift);
    });
}

} // namespace ui
