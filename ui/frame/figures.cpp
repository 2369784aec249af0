/*
 * Shows amounts and sheet states: figures that count to their value, the strips, grids and boxes
 * built around them, and small painted tags and banners. CountUp is the shared part, created by
 * the containers for their amounts and started when first shown. TotalsStrip and StatGrid each
 * have one place() that either measures a height or also moves the children, so size hints and
 * real layout use the same arithmetic. The painted pieces repeat in paintEvent the paddings their
 * size methods add up, and the two have to change together.
 */
#include "ui/frame/figures.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/amounts.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace ui {

namespace {

// Added straight after the figure, so the space between them is part of this text and is measured
// with it.
const QString dinar = QStringLiteral(" د.ع");

QColor white(qreal a)
{
    return theme::alpha(Qt::white, a);
}

// A CountUp's count runs over the share of the way (m_shown, 0 to 1) from
// the figure shown when it began (this property of its animation) to
// m_value: the figure stays a whole number, for a double holds no sum past
// 2^53 exactly.
const char *const countFrom = "countFrom";

// Start-edge x of a box `w` wide that begins `x` from the start edge.
qreal startX(const QWidget *host, qreal x, qreal w)
{
    // Example, right to left in a host 400 wide: a box 100 wide at x = 20 gets its left edge at
    // 280, which leaves 20 on its right.
    return host->layoutDirection() == Qt::RightToLeft ? host->width() - x - w : x;
}

} // namespace

// Gives one text for each sum that is not zero, in the order of the list below. When all are zero
// the result is empty; a negative sum is still listed.
QStringList loadDetails(const models::LoadSums &sums)
{
    const QList<QPair<QString, qint64>> parts = {
        {QStringLiteral("منزلي "), sums.home},
        {QStringLiteral("تجاري "), sums.commercial},
        {QStringLiteral("زراعي "), sums.agricultural},
        {QStringLiteral("حكومي "), sums.government},
        {QStringLiteral("صناعي (أحمال عالية) "), sums.industrial},
        {QStringLiteral("تجاري (أحمال عالية) "), sums.highCommercial},
    };
    QStringList out;
    for (const auto &p : parts)
        if (p.second != 0)
            out << p.first + format::money(p.second);
    return out;
}

// ---- CountUp --------------------------------------------------------------------

CountUp::CountUp(qint64 value, const QFont &font, const QColor &color, const QString &suffix, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_font(font)
    , m_color(color)
    , m_suffix(suffix)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("CountUp"));
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    // The animation carries only the share of the way; the figure itself is worked out in
    // shownNumber() when the text is needed.
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toReal();
        update();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Only the first show starts a count. A figure hidden and shown again stands as it was.
void CountUp::showEvent(QShowEvent *)
{
    if (m_started)
        return;
    m_started = true;
    runTo(m_value);
}

// Before the first start the new value is only stored, and the count to it begins once the figure
// is shown.
void CountUp::setValue(qint64 value)
{
    if (value == m_value)
        return; // an unchanged value does not replay
    // The measured text and the figure on screen are both worked out from m_value, so they have to
    // be taken before it changes. A change in mid-count goes on from what is shown: at 500 on the
    // way to 1000, a new value of 2000 counts from 500 to 2000.
    const QString measured = measuredText();
    m_anim->setProperty(countFrom, shownNumber());
    m_value = value;
    if (m_started)
        runTo(value);
    // 1234 turning into 5678 measures the same and asks for no new layout; 999 turning into 1000
    // does.
    if (measuredText() != measured)
        updateGeometry();
}

// Runs the share from 0 to 1. The figure to start from must already be in the countFrom property;
// when it was never set it reads as 0, so the count starts at zero.
void CountUp::runTo(qint64) // to m_value
{
    // start() does nothing on an animation that is still running, so an unfinished count is
    // stopped first.
    m_anim->stop();
    if (reducedMotion()) {
        m_shown = 1;
        update();
        return;
    }
    m_shown = 0;
    m_anim->setStartValue(qreal(0));
    m_anim->setEndValue(qreal(1));
    m_anim->setDuration(900);
    m_anim->start();
}

bool CountUp::running() const
{
    return m_anim->state() == QAbstractAnimation::Running;
}

qint64 CountUp::shownNumber() const
{
    // At the end the stored integer is returned as it is, with no arithmetic in between.
    if (m_shown >= 1)
        return m_value;
    const qint64 from = m_anim->property(countFrom).toLongLong();
    // Example: from 1000 to 3000 at a share of 0.25 gives 1000 + 500 = 1500. From 3000 to 1000 the
    // difference is negative and the same share gives 2500, so a falling value counts down.
    return from + qint64(std::llround((long double)(m_value - from) * m_shown));
}

QString CountUp::text() const
{
    return format::money(shownNumber()) + m_suffix;
}

// TotalsStrip calls this each time it places its children, so an equal font must return early and
// not ask for yet another layout.
void CountUp::setTextFont(const QFont &f)
{
    if (f == m_font)
        return;
    m_font = f;
    // The widest digit belongs to the old font. The null character makes measuredText() look for
    // it again.
    m_widestDigit = QChar();
    updateGeometry();
    update();
}

void CountUp::setColor(const QColor &c)
{
    if (c == m_color)
        return;
    m_color = c;
    update();
}

// The final figure with each digit replaced by the widest digit of the font. Its width then
// depends on how many digits there are and not on which ones, so figures passing by during the
// count fit too, as long as they have no more digits than the final one.
QString CountUp::measuredText() const
{
    if (m_widestDigit.isNull()) {
        const QFontMetricsF fm(m_font);
        m_widestDigit = QLatin1Char('0');
        for (char c = '1'; c <= '9'; ++c) {
            if (fm.horizontalAdvance(QLatin1Char(c)) > fm.horizontalAdvance(m_widestDigit))
                m_widestDigit = QLatin1Char(c);
        }
    }
    QString t = format::money(m_value);
    for (QChar &c : t) {
        if (c.isDigit())
            c = m_widestDigit;
    }
    return t + m_suffix;
}

QSize CountUp::sizeHint() const
{
    // Sized for the final text so nothing moves while it counts.
    const QFontMetrics fm(m_font);
    return {fm.horizontalAdvance(measuredText()) + 2, fm.height()};
}

// A width of 0 lets a layout squeeze the figure below the width of its text; paintEvent answers
// that with a smaller font.
QSize CountUp::minimumSizeHint() const
{
    return {0, QFontMetrics(m_font).height()};
}

void CountUp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A number first would make the line left to right; the mark keeps the
    // suffix on the reading side of the number.
    const QString t = (layoutDirection() == Qt::RightToLeft ? QString(QChar(0x200F)) : QString()) + text();
    // The side is already chosen here by direction. Without AlignAbsolute Qt would swap left and
    // right once more in a right-to-left layout.
    const int flags = (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute
                      | Qt::AlignVCenter;
    p.setPen(m_color);
    // Shrinks to fit its room, never grows.
    const auto fitted = [this](qreal need) {
        // Example: a 17 px font that needs 150 in a width of 100 becomes int(11.33) = 11 px. The
        // size stops at 6 px, so the text can still be too wide afterwards.
        QFont f = m_font;
        if (need > width() && need > 0)
            f.setPixelSize(qMax(6, int(f.pixelSize() * width() / need)));
        return f;
    };
    if (running()) {
        // Frames of the count are drawn as they come.
        p.setFont(fitted(QFontMetricsF(m_font).horizontalAdvance(t)));
        p.drawText(rect(), flags, t);
        return;
    }
    // The figure standing is laid out once, for measuring and drawing.
    p.setFont(m_font);
    const qreal need = m_measured.advance(p.font(), layoutDirection(), t);
    if (need <= width()) {
        m_measured.draw(p, rect(), flags, t);
        return;
    }
    // The smaller font is measured again below, because the 6 px floor and glyph widths that do
    // not scale evenly can leave the text wider than its room. Up to half a pixel over is
    // accepted.
    const QFont f = fitted(need);
    p.setFont(f);
    // Too small to read or still too wide: the screen must make room.
    if (m_fitted.advance(f, layoutDirection(), t) > width() + 0.5)
        noteMoneyCut(text());
    else if (pixelsOf(f) < legibleMoneyPx)
        noteMoneySmall(text(), pixelsOf(f));
    m_fitted.draw(p, rect(), flags, t);
}

// ---- Figure -----------------------------------------------------------------------

Figure::Figure(const QString &labelText, const QString &value, bool strong, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Figure"));
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    m_label = label(labelText, t.font(12.5), t.pal.muted, this);
    col->addWidget(m_label);
    const QString shown = shownValue(value);
    m_value = strong ? label(shown, t.font(17, QFont::ExtraBold), t.pal.accent, this)
                     : label(shown, t.font(15, QFont::DemiBold), t.pal.ink, this);
    col->addWidget(m_value);
}

// The mark depends on the direction at the time of the call. In the constructor this works because
// the parent, from which the direction is inherited, is already set by the base class.
QString Figure::shownValue(const QString &value) const
{
    // Values are often digits only: keep them at the start edge.
    return (layoutDirection() == Qt::RightToLeft ? QString(QChar(0x200F)) : QString()) + value;
}

void Figure::setTexts(const QString &labelText, const QString &value)
{
    m_label->setText(labelText);
    m_value->setText(shownValue(value));
}

// ---- TotalsStrip --------------------------------------------------------------------

TotalsStrip::TotalsStrip(const QList<LabelledAmount> &items, const QSet<int> &counts, QWidget *parent)
    : QWidget(parent)
    , m_items(items)
    , m_counts(counts)
{
    setObjectName(QStringLiteral("TotalsStrip"));
    const theme::Theme &t = theme::current();
    // Each item gets a label and a figure here, the last one included. The last item is the grand
    // total and exists twice: this pair serves the wide layout, while m_totalLabel and
    // m_totalAmount serve the narrow one, and place() hides whichever is not in use. An index in
    // `counts` marks a plain number, which gets no currency.
    for (int i = 0; i < items.size(); ++i) {
        m_labels << label(items[i].first, t.font(13), white(0.75), this);
        m_amounts << new CountUp(items[i].second, t.font(17, QFont::ExtraBold), Qt::white,
                                 counts.contains(i) ? QString() : dinar, this);
    }
    // An empty list has no last item to read, so a default one fills the total.
    const LabelledAmount last = items.isEmpty() ? LabelledAmount() : items.last();
    m_totalLabel = label(last.first, t.font(14.5, QFont::DemiBold), white(0.75), this);
    m_totalAmount = new CountUp(last.second, t.font(22, QFont::ExtraBold), Qt::white, dinar, this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Puts new amounts into the existing widgets, so that the figures count on from what they show.
// When the number of items or any label differs it returns false and has changed nothing, as only
// amounts can be replaced here.
bool TotalsStrip::setItems(const QList<LabelledAmount> &items)
{
    if (items.size() != m_items.size())
        return false;
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).first != m_items.at(i).first)
            return false;
    if (items == m_items)
        return true;
    const int w = width();
    // The old height has to be measured while m_items still holds the old amounts.
    const int before = place(w, false);
    m_items = items;
    for (int i = 0; i < items.size(); ++i)
        m_amounts[i]->setValue(items.at(i).second);
    if (!items.isEmpty())
        m_totalAmount->setValue(items.last().second);
    // The surrounding layout is only disturbed when the strip's height really changes.
    if (place(w, false) != before)
        updateGeometry();
    // Other amounts have other widths, so items can shift or change rows without a resize event;
    // the children are placed again here. A strip that has no width yet gets this from its first
    // resize.
    if (w > 0)
        place(w, true);
    return true;
}

// True for the layout where all items flow in lines, the total among them; false for the one with
// the total under a divider, which needs at least one other item to stand above it. The width
// meant is the one inside the padding, so the strip itself turns at 560.
bool TotalsStrip::wraps(qreal innerWidth, int items)
{
    return innerWidth >= 520 || items < 2;
}

// Up to three items share one row and more go in pairs: 3 gives one row of 3, 4 gives 2 and 2.
QList<int> TotalsStrip::narrowRows(int items)
{
    return narrowRows(items, items <= 3 ? items : 2);
}

// Full rows first, then the rest: 5 items at 2 a row give 2, 2, 1. Zero or less for either number
// gives no rows; a row size of 0 would otherwise never bring the loop to its end.
QList<int> TotalsStrip::narrowRows(int items, int perRow)
{
    if (items <= 0 || perRow <= 0)
        return {};
    QList<int> rows;
    for (int left = items; left > 0; left -= perRow)
        rows << qMin(perRow, left);
    return rows;
}

int TotalsStrip::narrowPerRow(qreal innerWidth) const
{
    // As many in a row as the layout takes, fewer where a figure would
    // shrink below the legible size in its share.
    const int others = int(m_items.size()) - 1;
    if (others <= 0)
        return 0;
    const QFontMetricsF fa(theme::current().font(narrowAmountPx, QFont::ExtraBold));
    // Whether each figure fits its column at the smallest legible size. Its width is measured at
    // the normal size and scaled down in proportion, then compared with the column less a gap of
    // 12. Example: an inner width of 300 leaves 88 a figure at three in a row and 138 at two.
    const auto legible = [&](int perRow) {
        const qreal room = innerWidth / perRow - 12;
        for (int i = 0; i < others; ++i) {
            const QString text = format::money(m_items[i].second) + (m_counts.contains(i) ? QString() : dinar);
            if (fa.horizontalAdvance(text) * legibleMoneyPx / narrowAmountPx > room)
                return false;
        }
        return true;
    };
    int perRow = others <= 3 ? others : 2;
    // One in a row is accepted untested, as no roomier arrangement is left.
    while (perRow > 1 && !legible(perRow))
        --perRow;
    return perRow;
}

int TotalsStrip::heightForWidth(int w) const
{
    return place(w, false);
}

QSize TotalsStrip::sizeHint() const
{
    // Until the strip has a width of its own, its height is worked out for 600.
    const int w = width() > 0 ? width() : 600;
    return {w, place(w, false)};
}

void TotalsStrip::resizeEvent(QResizeEvent *)
{
    place(width(), true);
}

// Returns the height the items take at `width`, and with `apply` also sets the children's
// geometry, fonts and visibility. Measuring and placing share this one path, so the height
// promised by heightForWidth() is the height the children fill. The 40 taken off is a padding of
// 20 on each side.
int TotalsStrip::place(int width, bool apply) const
{
    const theme::Theme &t = theme::current();
    const qreal inner = width - 40;
    const int n = int(m_items.size());
    auto *self = const_cast<TotalsStrip *>(this);
    if (wraps(inner, n)) {
        const QFontMetrics fl(t.font(13));
        qreal x = 0, y = 14, rowH = 0;
        for (int i = 0; i < n; ++i) {
            const bool total = i == n - 1;
            const QFont af = t.font(total ? 22 : 17, QFont::ExtraBold);
            const QFontMetrics fa(af);
            // Measured with the final amount and not the one being counted, so the items keep
            // their places while the figures run.
            const QString amountText = format::money(m_items[i].second) + (m_counts.contains(i) ? QString() : dinar);
            const qreal w = std::max(fl.horizontalAdvance(m_items[i].first), fa.horizontalAdvance(amountText)) + 2;
            const qreal h = fl.height() + 2 + fa.height();
            // Example with an inner width of 520 and boxes of 200: they start at 0 and 232, and
            // the third would end at 664, so it opens a new line. The test for x > 0 keeps a box
            // wider than the whole line from leaving an empty line above it.
            if (x > 0 && x + w > inner) {
                x = 0;
                y += rowH + 8;
                rowH = 0;
            }
            if (apply) {
                m_labels[i]->setGeometry(QRectF(startX(this, 20 + x, w), y, w, fl.height()).toRect());
                m_amounts[i]->setGeometry(QRectF(startX(this, 20 + x, w), y + fl.height() + 2, w, fa.height()).toRect());
                m_amounts[i]->setTextFont(af);
                m_labels[i]->show();
                m_amounts[i]->show();
            }
            rowH = std::max(rowH, h);
            x += w + 32;
        }
        // The total already stands as the last item of the flow, so its narrow-layout pair is
        // hidden.
        if (apply) {
            m_totalLabel->hide();
            m_totalAmount->hide();
        }
        return int(std::ceil(y + rowH + 14));
    }
    // Narrow: the others in rows, then the grand total under a divider.
    const QFontMetrics fl(t.font(13));
    const QFontMetrics fa(t.font(narrowAmountPx, QFont::ExtraBold));
    // wraps() has taken the case of fewer than two items, so here at least one item stands beside
    // the total and last() is valid below.
    const int perRow = narrowPerRow(inner);
    const QList<int> rows = narrowRows(n - 1, perRow);
    const qreal share = inner / qMax(1, perRow);
    qreal y = 14;
    int i = 0;
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r]; ++c, ++i) {
            // A column gives up 12 as the gap to its neighbour, except the last of a full row,
            // which reaches the edge: 300 in three columns gives 88, 88 and 100. A shorter last
            // row keeps the gap on all its items.
            const bool lastOfFull = rows[r] == perRow && c == perRow - 1;
            const qreal w = share - (lastOfFull ? 0 : 12);
            if (apply) {
                m_amounts[i]->setTextFont(t.font(narrowAmountPx, QFont::ExtraBold));
                m_labels[i]->setGeometry(QRectF(startX(this, 20 + c * share, w), y, w, fl.height()).toRect());
                m_amounts[i]->setGeometry(QRectF(startX(this, 20 + c * share, w), y + fl.height() + 2, w, fa.height()).toRect());
                m_labels[i]->show();
                m_amounts[i]->show();
            }
        }
        y += fl.height() + 2 + fa.height();
        if (r + 1 < rows.size())
            y += 10;
    }
    y += 10;
    // paintEvent draws the divider at this height. The method is const so that the size hints can
    // call it, hence the property is set through `self`.
    self->setProperty("dividerY", y);
    y += 1 + 10;
    const QFontMetrics ft(t.font(22, QFont::ExtraBold));
    const QFontMetrics ftl(t.font(14.5, QFont::DemiBold));
    const qreal rowH = std::max(ft.height(), ftl.height());
    // The reverse of the wide layout: the last pair is hidden and the separate total pair is shown
    // in its place.
    if (apply) {
        m_labels.last()->hide();
        m_amounts.last()->hide();
        const QString amountText = format::money(m_items.last().second) + dinar;
        // Half the row, or what the label leaves when the figure needs more.
        const qreal room = std::max<qreal>(inner / 2, inner - ftl.horizontalAdvance(m_items.last().first) - 12);
        // Example with an inner width of 300: a label of 60 leaves the figure up to 300 - 60 - 12
        // = 228. A label of 200 would leave only 88, so the figure may take half, 150, and the
        // label keeps at least 138.
        const qreal aw = std::min<qreal>(ft.horizontalAdvance(amountText) + 2, room);
        m_totalAmount->setGeometry(QRectF(startX(this, 20 + inner - aw, aw), y, aw, rowH).toRect());
        m_totalLabel->setGeometry(QRectF(startX(this, 20, inner - aw - 12), y, inner - aw - 12, rowH).toRect());
        m_totalLabel->show();
        m_totalAmount->show();
    }
    return int(std::ceil(y + rowH + 14));
}

void TotalsStrip::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = theme::rr(16);
    p.setPen(Qt::NoPen);
    p.setBrush(t.pal.strong);
    p.drawRoundedRect(QRectF(rect()), r, r);
    // This must be the same test place() makes, or a line would be drawn in the layout that has no
    // divider.
    if (!wraps(width() - 40, int(m_items.size()))) {
        const qreal y = property("dividerY").toReal();
        p.fillRect(QRectF(20, y, width() - 40, 1), white(0.16));
    }
}

// ---- StatGrid -------------------------------------------------------------------------

namespace {

// One card of the grid. The icon and the caption are painted, while the amount is a child widget
// so that it can count. An amount of 0 is muted.
class StatCard : public QWidget
{
public:
    StatCard(const StatItem &item, QWidget *parent)
        : QWidget(parent)
        , m_item(item)
    {
        setObjectName(QStringLiteral("StatCard"));
        const theme::Theme &t = theme::current();
        m_amount = new CountUp(item.amount, t.font(17, QFont::ExtraBold), item.amount != 0 ? t.pal.accent : t.pal.muted,
                               dinar, this);
    }
    // From top to bottom: 12 of padding, the caption row, a gap of 6, the figure and 12 again. The
    // caption row is never lower than the 18 px icon. resizeEvent() repeats the first three to
    // find the figure's top. It is static, as the grid uses one height for all its cards.
    static int cardHeight()
    {
        const theme::Theme &t = theme::current();
        return 12 + std::max(18, QFontMetrics(t.font(13)).height()) + 6 + QFontMetrics(t.font(17, QFont::ExtraBold)).height() + 12;
    }
    CountUp *amount() const { return m_amount; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const theme::Theme &t = theme::current();
        const int top = 12 + std::max(18, QFontMetrics(t.font(13)).height()) + 6;
        m_amount->setGeometry(14, top, width() - 28, QFontMetrics(t.font(17, QFont::ExtraBold)).height());
    }
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &t = theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so that the 1 px border covers whole pixels and is not cut
        // off at the widget's edge.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(t.pal.cardBorder, 1));
        p.setBrush(t.pal.card);
        p.drawRoundedRect(card, t.cardRadius, t.cardRadius);
        const int rowH = std::max(18, QFontMetrics(t.font(13)).height());
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF icon = rtl ? QRectF(width() - 14 - 18, 12, 18, rowH) : QRectF(14, 12, 18, rowH);
        icons::draw(p, icon, m_item.icon, t.pal.warn, 18);
        const QFont f = t.font(13);
        const QFontMetricsF fm(f);
        // The caption starts 24 after the icon's start edge, 18 for the icon and 6 between them,
        // and is cut with an ellipsis at the opposite padding of 14.
        const QRectF text = rtl ? QRectF(14, 12, width() - 28 - 24, rowH) : QRectF(14 + 24, 12, width() - 28 - 24, rowH);
        p.setFont(f);
        p.setPen(t.pal.muted);
        p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
                   fm.elidedText(m_item.label, Qt::ElideRight, text.width()));
    }

private:
    StatItem m_item;
    CountUp *m_amount;
};

} // namespace

StatGrid::StatGrid(const QList<StatItem> &items, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StatGrid"));
    for (const StatItem &item : items)
        m_cards << new StatCard(item, this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Example: 4 cards get 4 columns at a width of 800, 3 at 600 and 2 at 400. Only from 760 on does
// the number follow the cards, between 1 and 5.
int StatGrid::columns(qreal width, int items)
{
    if (width >= 760)
        return qBound(1, items, 5);
    if (width >= 500)
        return 3;
    return 2;
}

// One width per card. Example: 5 cards in 300 make 2 columns, so four cards get (300 - 10) / 2 -
// 0.5 = 144.5 and the odd last one gets the full 300.
QList<qreal> StatGrid::cardWidths(qreal width, int items)
{
    const int cols = columns(width, items);
    // The half pixel taken off keeps the sum of a full row below the width, so that its last card
    // does not fall to the next row in place().
    const qreal w = (width - (cols - 1) * 10) / cols - 0.5;
    QList<qreal> out(items, w);
    if (cols == 2 && items % 2 == 1)
        out.last() = width;
    return out;
}

int StatGrid::heightForWidth(int w) const
{
    return place(w, false);
}

QSize StatGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 600;
    return {w, place(w, false)};
}

void StatGrid::resizeEvent(QResizeEvent *)
{
    place(width(), true);
}

int StatGrid::place(int width, bool apply) const
{
    const int n = int(m_cards.size());
    if (n == 0)
        return 0;
    const QList<qreal> widths = cardWidths(width, n);
    const int h = StatCard::cardHeight();
    qreal x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
        // Rows come from the widths alone, without the column count. In the example of 5 cards in
        // 300, the third would start at 309 and so opens a new row at 0; the fifth fills a row by
        // itself.
        if (x > 0 && x + widths[i] > width + 0.01) {
            x = 0;
            y += h + 10;
        }
        if (apply)
            m_cards[i]->setGeometry(QRectF(startX(this, x, widths[i]), y, widths[i], h).toRect());
        x += widths[i] + 10;
    }
    return int(y + h);
}

// ---- SummaryBox ----------------------------------------------------------------------------

SummaryBox::SummaryBox(const QString &title, const QString &icon, const QList<QPair<QString, QString>> &lines,
                       const LabelledAmount &total, bool strong, QWidget *parent)
    : QWidget(parent)
    , m_strong(strong)
{
    setObjectName(QStringLiteral("SummaryBox"));
    const theme::Theme &t = theme::current();
    // The strong box is painted on a dark fill of its own, so its texts are white in place of the
    // theme's ink and muted colours.
    const QColor main = strong ? QColor(Qt::white) : t.pal.ink;
    const QColor secondary = strong ? white(0.78) : t.pal.muted;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 14, 18, 14);
    col->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    if (!icon.isEmpty()) {
        auto *i = label(icons::glyph(icon), icons::font(icon, 20), strong ? QColor(Qt::white) : t.pal.warn, this);
        head->addWidget(i);
    }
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
        row->addWidget(caption, 1);
        row->addWidget(label(line.second, t.font(15.5, QFont::Bold), main, this));
        col->addLayout(row);
    }
    col->addSpacing(8);
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    // HexArgb writes the alpha too. Without it white at 0.16 would come out as a solid white line.
    divider->setStyleSheet(QStringLiteral("background: %1;").arg((strong ? white(0.16) : t.pal.line).name(QColor::HexArgb)));
    divider->setAttribute(Qt::WA_StyledBackground);
    col->addWidget(divider);
    col->addSpacing(8);
    auto *totalRow = new QHBoxLayout;
    totalRow->setSpacing(12);
    QLabel *totalCaption = label(total.first, t.font(15.5, QFont::ExtraBold), main, this);
    totalCaption->setWordWrap(true);
    totalRow->addWidget(totalCaption, 1);
    // Only the total counts; the lines above it are finished texts.
    totalRow->addWidget(new CountUp(total.second, t.font(strong ? 23 : 19, QFont::ExtraBold),
                                    strong ? QColor(Qt::white) : t.pal.accent, dinar, this));
    col->addLayout(totalRow);
}

void SummaryBox::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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

SummaryHeading::SummaryHeading(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SummaryHeading"));
    const theme::Theme &t = theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 18, 4, 10);
    row->setSpacing(8);
    row->addWidget(label(icons::glyph(QStringLiteral("payments")), icons::font(QStringLiteral("payments"), 20), t.pal.warn, this));
    row->addWidget(label(title, t.font(16, QFont::ExtraBold), t.pal.ink, this), 1);
}

// ---- StatusChip / LockedBanner / TransferredTag ----------------------------------------------

StatusChip::StatusChip(models::SheetStatus status, QWidget *parent)
    : QWidget(parent)
    , m_status(status)
{
    setObjectName(QStringLiteral("StatusChip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor StatusChip::colorOf(models::SheetStatus status)
{
    const Palette &pal = PaletteOf::pal();
    switch (status) {
    case models::SheetStatus::open:
        return pal.accent;
    case models::SheetStatus::ready:
        return pal.warn;
    case models::SheetStatus::transferred:
        return pal.success;
    }
    // Reached only by a value outside the cases above, which then looks like an open sheet.
    return pal.accent;
}

QString StatusChip::text() const
{
    return models::label(m_status);
}

// The padding is 10 at each side and 4 above and below. The font has to be the one paintEvent()
// sets, or the text would not fit the fixed size.
QSize StatusChip::sizeHint() const
{
    const QFontMetrics fm(theme::current().font(13, QFont::Bold));
    return {fm.horizontalAdvance(text()) + 20 + 2, fm.height() + 8};
}

void StatusChip::paintEvent(QPaintEvent *)
{
    const QColor c = colorOf(m_status);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(c, 0.10));
    // The radius stops at half the height: in a chip 24 high, 20 becomes 12 and the ends are half
    // circles.
    const qreal r = std::min<qreal>(theme::rr(20), height() / 2.0);
    p.drawRoundedRect(QRectF(rect()), r, r);
    p.setFont(theme::current().font(13, QFont::Bold));
    p.setPen(c);
    p.drawText(rect(), Qt::AlignCenter, text());
}

LockedBanner::LockedBanner(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setObjectName(QStringLiteral("LockedBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int LockedBanner::heightForWidth(int w) const
{
    const QFontMetrics fm(theme::current().font(14, QFont::DemiBold));
    // The text gets the width less 24 for the margins and 30 for the icon of 20 with its gap of
    // 10: 346 at a width of 400. The floor of 40 leaves some room to wrap in when the banner is
    // very narrow, and 2000 merely gives the measuring enough height.
    const QRect r = fm.boundingRect(QRect(0, 0, qMax(40, w - 24 - 30), 2000), Qt::TextWordWrap, m_text);
    // A single low line still leaves room for the 20 px icon.
    return std::max(20, r.height()) + 24;
}

QSize LockedBanner::sizeHint() const
{
    return {400, heightForWidth(width() > 0 ? width() : 400)};
}

void LockedBanner::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(t.pal.warn, 0.10));
    const qreal r = theme::rr(12);
    p.drawRoundedRect(QRectF(rect()), r, r);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF icon = rtl ? QRectF(width() - 12 - 20, 12, 20, 20) : QRectF(12, 12, 20, 20);
    icons::draw(p, icon, QStringLiteral("lock"), t.pal.warn, 20);
    // The same 30 and 24 as in heightForWidth(). With a narrower area here the text would wrap
    // into more lines than the height was measured for.
    const QRectF text = rtl ? QRectF(12, 12, width() - 24 - 30, height() - 24) : QRectF(42, 12, width() - 24 - 30, height() - 24);
    p.setFont(t.font(14, QFont::DemiBold));
    p.setPen(t.pal.warn);
    p.drawText(text, Qt::AlignVCenter | Qt::TextWordWrap | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, m_text);
}

// Keeps the text asked for and the short form beside it, to fall back on when there is too little
// room. With `shortForm` the two are equal and the tag has a single size.
TransferredTag::TransferredTag(const QString &dayKey, bool shortForm, QWidget *parent)
    : QWidget(parent)
    , m_text(textFor(dayKey, shortForm))
    , m_short(textFor(dayKey, true))
{
    setObjectName(QStringLiteral("TransferredTag"));
    // Never wider than its text; narrower, down to the short form.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString TransferredTag::textFor(const QString &dayKey, bool shortForm)
{
    return shortForm ? QStringLiteral("رُحّل ") + format::dayShort(dayKey)
                     : QStringLiteral("تاريخ الترحيل: ") + format::dayLabel(dayKey);
}

// 10 of padding at each side, the 16 px icon, a gap of 6 and the text. paintEvent() therefore
// begins the text at 10 + 16 + 6 = 32 from the start edge.
QSize TransferredTag::sizeOf(const QString &text)
{
    const QFontMetrics fm(theme::current().font(13.5, QFont::Bold));
    return {20 + 16 + 6 + fm.horizontalAdvance(text) + 2, std::max(16, fm.height()) + 8};
}

QSize TransferredTag::sizeHint() const { return sizeOf(m_text); }

// The bound keeps the minimum from exceeding the preferred size should the short text measure
// wider.
QSize TransferredTag::minimumSizeHint() const { return sizeOf(m_short).boundedTo(sizeHint()); }

// The full text needs the whole width of the size hint; one pixel less gives the short form. A tag
// not on screen may have no real width yet, so it answers with the full text.
QString TransferredTag::text() const
{
    return width() >= sizeHint().width() || !isVisible() ? m_text : m_short;
}

void TransferredTag::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    const QColor c = t.pal.success;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = theme::rr(8);
    p.setPen(QPen(theme::alpha(c, 0.35), 1));
    p.setBrush(theme::alpha(c, 0.14));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF icon = rtl ? QRectF(width() - 10 - 16, 0, 16, height()) : QRectF(10, 0, 16, height());
    icons::draw(p, icon, QStringLiteral("outbox"), c, 16);
    const QRectF text = rtl ? QRectF(10, 0, width() - 20 - 22, height()) : QRectF(32, 0, width() - 20 - 22, height());
    p.setFont(t.font(13.5, QFont::Bold));
    p.setPen(c);
    p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, this->text());
}

} // namespace ui
