/*
 * Sums up a list of sheets in a card that has two layouts. The totals and class lines are worked
 * out from the sheets handed in, and the visible widgets are thrown away and rebuilt whenever the
 * card's width crosses the limit. In the narrow layout the class lines sit in a folding panel,
 * whose maximum height is animated; in the wide one they stand in the row and nothing folds. The
 * expanded flag outlives a rebuild, while the panel and arrow pointers are valid only for the
 * current body and are null when it has none.
 */
#include "ui/sheets/sheets_summary.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/count_up.h"
#include "ui/frame/more_arrow.h"
#include "ui/frame/motion.h"
#include "ui/sheets/sheet_parts.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

using models::Channel;
using models::Sheet;

namespace ui {

namespace {

bool readerChannel(Channel c)
{
    return c == Channel::cash || c == Channel::eReaders || c == Channel::overruns || c == Channel::eOverruns;
}

QColor gold()
{
    return theme::current().dark() ? QColor(0xFFE0B85C) : QColor(0xFFB07D1A);
}

// A label over a counted-up amount.
QWidget *figure(const QString &label, qint64 amount, qreal px, const QColor &color, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto *l = plainLabel(label, 12.5, QFont::DemiBold, PaletteOf::pal().muted, box);
    col->addWidget(l);
    auto *value = new CountUp(amount, theme::current().font(px, QFont::ExtraBold), color, QStringLiteral(" د.ع"), box);
    value->setObjectName(QStringLiteral("SummaryAmount"));
    // The ignored width lets the amount shrink below its text, so that the figures of a wide row
    // can share the space by stretch alone.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(value);
    return box;
}

} // namespace

// Only exactly one takes the singular word; 0 and 2 both get the plural.
QString SheetsSummary::countLine(int sheets)
{
    return QString::number(sheets) + (sheets == 1 ? QStringLiteral(" كشف") : QStringLiteral(" كشوفات"));
}

qint64 SheetsSummary::grandTotal(const QList<Sheet> &sheets)
{
    qint64 sum = 0;
    for (const Sheet &s : sheets)
        sum += s.total;
    return sum;
}

// Home and commercial are listed even at zero, agricultural and government only when not zero, and
// the two high-load classes are merged. For home 100, commercial 0, agricultural 0, government 5,
// industrial 20 and high commercial 30 the lines read 100, 0, 5 and 50. Other channels get an
// empty list, which also leaves the card without details or arrow.
QList<SheetsSummary::Line> SheetsSummary::classLines(Channel channel, const QList<Sheet> &sheets)
{
    if (!readerChannel(channel))
        return {};
    QList<models::LoadSums> parts;
    // A sheet may hold amounts in both its reader rows and its lists, so the two are added before
    // summing over sheets.
    for (const Sheet &s : sheets)
        parts << s.readerSums + s.listSums;
    const models::LoadSums sum = models::LoadSums::sum(parts);
    QList<Line> out{{QStringLiteral("المبلغ المنزلي"), sum.home}, {QStringLiteral("المبلغ التجاري"), sum.commercial}};
    if (sum.agricultural != 0)
        out.append({QStringLiteral("الزراعي"), sum.agricultural});
    if (sum.government != 0)
        out.append({QStringLiteral("الحكومي"), sum.government});
    out.append({QStringLiteral("الأحمال العالية"), sum.industrial + sum.highCommercial});
    return out;
}

SheetsSummary::SheetsSummary(Channel channel, const QList<Sheet> &sheets, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_channel(channel)
    , m_sheets(sheets)
    , m_title(title)
    , m_lines(classLines(channel, sheets))
{
    setObjectName(QStringLiteral("SheetsSummary"));
    setMinimumHeight(66);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_grow = new QVariantAnimation(this);
    m_grow->setDuration(260);
    m_grow->setEasingCurve(QEasingCurve::OutCubic);
    // A rebuild may have removed the panel, hence the null check here and in the handler below.
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (m_details)
            m_details->setMaximumHeight(v.toInt());
    });
    // Runs only when the animation reaches its end, not when it is stopped midway. An opened panel
    // loses its height cap so its content can still grow; a closed one is hidden so it takes no
    // room in the layout.
    connect(m_grow, &QVariantAnimation::finished, this, [this] {
        if (!m_details)
            return;
        if (m_expanded)
            m_details->setMaximumHeight(QWIDGETSIZE_MAX);
        else
            m_details->hide();
    });
    // The real width is not known yet, so the card starts wide and the first resize event switches
    // it if it is narrower.
    build(true);
}

// Replaces the whole body with one for the given layout. The card's own data and expanded flag
// stay, so the new body shows the same state.
void SheetsSummary::build(bool wide)
{
    m_wideForm = wide;
    m_built = true;
    // The animation must not go on into the new panel, which starts at its final state.
    m_grow->stop();
    // Hiding takes the old body out of the layout at once, while its deletion waits for the event
    // loop.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // Both belonged to the old body and would dangle. They stay null in the wide layout, which is
    // how setExpanded() knows there is nothing to animate.
    m_details = nullptr;
    m_arrow = nullptr;
    const Palette &pal = PaletteOf::pal();
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    auto *titleBlock = new QWidget(m_body);
    auto *tcol = new QVBoxLayout(titleBlock);
    tcol->setContentsMargins(0, 0, 0, 0);
    tcol->setSpacing(2);
    auto *title = plainLabel(m_title, 15, QFont::ExtraBold, pal.ink, titleBlock);
    title->setObjectName(QStringLiteral("SummaryTitle"));
    tcol->addWidget(title);
    auto *count = plainLabel(countLine(int(m_sheets.size())), 12.5, QFont::DemiBold, pal.muted, titleBlock);
    count->setObjectName(QStringLiteral("SummaryCount"));
    tcol->addWidget(count);
    QWidget *total = figure(QStringLiteral("المبلغ الكلي"), grandTotal(m_sheets), 19, pal.danger, m_body);
    // Here the total has no stretch of its own, so it must ask for its real width again or the
    // title block would squeeze it.
    if (!wide)
        total->findChild<CountUp *>()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    total->setObjectName(QStringLiteral("SummaryTotal"));

    if (wide) {
        auto *row = new QHBoxLayout(m_body);
        row->setContentsMargins(18, 10, 18, 10);
        row->setSpacing(12);
        auto *sigma = new QLabel(icons::glyph(QStringLiteral("functions")), m_body);
        sigma->setFont(icons::font(QStringLiteral("functions"), 22));
        sigma->setStyleSheet(QStringLiteral("color: %1;").arg(gold().name()));
        row->addWidget(sigma);
        row->addWidget(titleBlock);
        row->addSpacing(6);
        auto *rule = new QWidget(m_body);
        rule->setFixedSize(1, 36);
        // The name is taken with its alpha, which the default form would drop from the colour.
        rule->setStyleSheet(QStringLiteral("background: %1;").arg(pal.line.name(QColor::HexArgb)));
        row->addWidget(rule);
        row->addSpacing(6);
        for (const Line &l : m_lines) {
            QWidget *f = figure(l.first, l.second, 16, gold(), m_body);
            f->setObjectName(QStringLiteral("SummaryLine"));
            row->addWidget(f, 1);
        }
        // Without class lines this stretch pushes the total to the far end of the row.
        if (m_lines.isEmpty())
            row->addStretch(1);
        row->addWidget(total, m_lines.isEmpty() ? 0 : 1);
        setCursor(Qt::ArrowCursor);
    } else {
        auto *col = new QVBoxLayout(m_body);
        col->setContentsMargins(18, 10, 18, 4);
        col->setSpacing(4);
        auto *row = new QHBoxLayout;
        row->addWidget(titleBlock, 1);
        row->addWidget(total);
        col->addLayout(row);
        if (!m_lines.isEmpty()) {
            m_details = new QWidget(m_body);
            m_details->setObjectName(QStringLiteral("SummaryDetails"));
            auto *dcol = new QVBoxLayout(m_details);
            dcol->setContentsMargins(0, 0, 0, 0);
            dcol->setSpacing(0);
            auto *divider = new QWidget(m_details);
            // The margins take 8 and 9 of the 18 pixels, leaving 1 for the rule.
            divider->setFixedHeight(18);
            auto *dl = new QVBoxLayout(divider);
            dl->setContentsMargins(0, 8, 0, 9);
            dl->addWidget(lineDivider(0, divider));
            dcol->addWidget(divider);
            for (const Line &l : m_lines) {
                auto *lineRow = new QHBoxLayout;
                lineRow->setContentsMargins(0, 3, 0, 3);
                lineRow->addWidget(plainLabel(l.first, 12.5, QFont::DemiBold, pal.muted, m_details));
                lineRow->addStretch(1);
                auto *v = new CountUp(l.second, theme::current().font(16, QFont::ExtraBold), gold(),
                                      QStringLiteral(" د.ع"), m_details);
                v->setObjectName(QStringLiteral("SummaryLineAmount"));
                lineRow->addWidget(v);
                dcol->addLayout(lineRow);
            }
            // Carries the fold state over from the previous body; a new panel has no height cap,
            // so an open one appears in full.
            m_details->setVisible(m_expanded);
            col->addWidget(m_details);
            m_arrow = new MoreArrow(m_expanded, QStringLiteral("التفاصيل"), [this] { flip(); }, {}, m_body);
            col->addWidget(m_arrow, 0, Qt::AlignHCenter);
            setCursor(Qt::PointingHandCursor);
        } else {
            setCursor(Qt::ArrowCursor);
        }
    }
    // A child added to a parent already on screen stays hidden until shown, as happens on a
    // rebuild after a resize.
    m_body->show();
    updateGeometry();
}

// Does not call the listener; only flip() does, so setting the state from code cannot echo back.
// In the wide layout just the flag changes, and the next narrow body picks it up.
void SheetsSummary::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    if (m_arrow)
        m_arrow->setOpen(expanded);
    if (!m_details)
        return;
    m_grow->stop();
    if (expanded) {
        // Capped to zero before it is shown, so the full panel does not flash up before growing.
        m_details->setMaximumHeight(0);
        m_details->show();
        if (reducedMotion()) {
            m_details->setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            m_grow->setStartValue(0);
            m_grow->setEndValue(m_details->sizeHint().height());
            m_grow->start();
        }
    } else if (reducedMotion()) {
        m_details->hide();
    } else {
        // Starts from the present height, so closing a panel that has grown to 40 of 90 shrinks it
        // from 40 without a jump.
        m_grow->setStartValue(m_details->height());
        m_grow->setEndValue(0);
        m_grow->start();
    }
}

// A tap counts only where something can fold: in the narrow layout with class lines. The listener
// hears the flag after it has changed.
void SheetsSummary::flip()
{
    if (m_lines.isEmpty() || m_wideForm)
        return;
    setExpanded(!m_expanded);
    if (m_onExpanded)
        m_onExpanded(m_expanded);
}

// The small fixed width lets a parent layout narrow the card past the wide row's needs, so it can
// reach the narrow layout. Height follows the body: a hint of 90 gives 90, one of 40 gives 66.
QSize SheetsSummary::minimumSizeHint() const
{
    return {200, std::max(66, m_body ? m_body->sizeHint().height() : 66)};
}

void SheetsSummary::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width of 640 is wide and 639 narrow; resizes that stay on one side keep the existing body.
    const bool wide = width() >= wideFrom;
    if (wide != m_wideForm)
        build(wide);
}

void SheetsSummary::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        flip();
    QWidget::mouseReleaseEvent(event);
}

void SheetsSummary::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

} // namespace ui
