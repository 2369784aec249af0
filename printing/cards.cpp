/*
 * Draws account cards onto A4 page images and returns them as PNG bytes. The asynchronous
 * cardPages fetches the logo and starts a worker, where the other overload splits the sheets with
 * plan() and renders each page in turn. page() places cards with cardRect(), card() asks
 * layoutOf() for the pieces, and text() measures a line with para() before drawing it. Geometry
 * stays in millimetres until the moment of drawing, and text is measured at the resolution it is
 * drawn with, or widths and cuts would not match.
 */
#include "printing/cards.h"

#include "build_config.h"
#include "core/theme.h"
#include "data/store/repo_error.h"
#include "printing/report_printer.h"
#include "printing/worker.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace cards {

namespace {

const QColor ink(0xFF1B2B3D);
const QColor grey(0xFF5E6E80);
const QColor accent(0xFF336699);
const QColor headRight(0xFF15263B);
const QColor headLeft(0xFF1F3A5C);
const QColor fieldFill(0xFFF2F5F9);
const QColor fieldLine(0xFFD8E0EA);
const QColor footColor(0xFF8A96A6);
const QColor cardLine(0xFFB9C4D2);

constexpr int dotsPerMeter = 11811; // 300 dpi

// The painter itself is not scaled, so shapes pass through px() exactly once. text() and draw()
// take millimetres and convert on their own; a rectangle already in pixels would be scaled twice
// there.
double px(double mm) { return mm * pxPerMm; }
QRectF px(const QRectF &mm) { return {px(mm.x()), px(mm.y()), px(mm.width()), px(mm.height())}; }

// The resolution has to be set before a painter opens, because point-sized fonts scale by it. The
// fill is needed too, as a new QImage holds uninitialised memory.
QImage blankPage()
{
    QImage image(pageWidth, pageHeight, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    return image;
}

// Measures at 300 dpi when the caller has no device of its own.
const QPaintDevice *measuring(const QPaintDevice *device)
{
    if (device)
        return device;
    // Only the resolution matters for measuring, so a few pixels are enough. The image is made
    // once and shared by later calls.
    static const QImage scratch = [] {
        QImage i(8, 8, QImage::Format_ARGB32_Premultiplied);
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return &scratch;
}

QFont fontOf(double sizeMm, bool bold, double spacingMm)
{
    // The reports' font, so cards and statements read alike on every machine.
    static const bool loaded = [] {
        theme::loadFonts();
        return true;
    }();
    Q_UNUSED(loaded);
    QFont font(QStringLiteral("Tajawal"));
    // Point sizes, since pixel sizes are whole numbers.
    font.setPointSizeF(sizeMm * 72.0 / 25.4);
    font.setWeight(bold ? QFont::ExtraBold : QFont::Normal);
    // Qt scales absolute spacing with the device's resolution, like a point size.
    if (spacingMm != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacingMm * 72.0 / 25.4);
    return font;
}

// Throws when encoding fails, which ends the whole run in cardPages instead of leaving a gap among
// the pages.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("card page could not be encoded");
    return bytes;
}

void draw(QPainter &painter, const Para &p, const QRectF &rectMm)
{
    const QRectF r = px(rectMm);
    // Centres a strip of the font's height in the rectangle. A font taller than the rectangle
    // gives a negative offset and sticks out equally above and below.
    const QRectF line(r.left(), r.top() + (r.height() - p.height) / 2, r.width(), p.height);
    painter.save();
    painter.setFont(p.font);
    painter.setPen(p.color);
    painter.setLayoutDirection(p.ltr ? Qt::LeftToRight : Qt::RightToLeft);
    // AlignAbsolute stops Qt from swapping left and right under a right-to-left layout, so align
    // means the physical side for both directions.
    painter.drawText(line, int(Qt::AlignAbsolute | p.align | Qt::AlignVCenter | Qt::TextSingleLine), p.text);
    painter.restore();
}

} // namespace

// Each sheet starts a new page: sheets of 23 and 5 cards give pages of 10, 10, 3 and 5.
QList<PagePlan> plan(const QList<CardSheet> &sheets)
{
    QList<PagePlan> pages;
    for (const CardSheet &sheet : sheets) {
        for (qsizetype i = 0; i < sheet.cards.size(); i += perPage)
            pages << PagePlan{sheet.title, sheet.cards.mid(i, perPage), 0, 0};
    }
    // A second pass, since the total is known only after every sheet is split. Numbers run on
    // across sheets, so the example above reads 1 to 4 of 4.
    for (qsizetype i = 0; i < pages.size(); ++i) {
        pages[i].number = int(i) + 1;
        pages[i].count = int(pages.size());
    }
    return pages;
}

QString headTitle(const QString &title) { return u"بطاقات حسابات "_s + title; }

QString headLine(int number, int count)
{
    return u"سرّي • عند مسؤول البرنامج فقط • صفحة "_s + QString::number(number) + u" من "_s + QString::number(count);
}

// Even cards stand in the right column, odd ones in the left. Card 9 is in row 4 at the left, from
// 236 to 290 mm, which still fits the 297 mm page; both outer margins are 16.4 mm.
QRectF cardRect(int j)
{
    const int row = j / 2;
    const double left = j % 2 == 0 ? 108.0 : 16.4;
    return {left, 12.0 + 56.0 * row, 85.6, 54.0};
}

Para para(const QString &text, bool bold, const QColor &color, double size, Qt::Alignment align, bool ltr,
          double spacing, std::optional<double> width, const QPaintDevice *device)
{
    Para p;
    p.font = fontOf(size, bold, spacing);
    p.color = color;
    p.align = align;
    p.ltr = ltr;
    QFontMetricsF metrics(p.font, measuring(device));
    p.naturalWidth = metrics.horizontalAdvance(text);
    p.height = metrics.height();
    p.text = text;
    // Width is compared in pixels. After a cut, naturalWidth still holds the width of the whole
    // text, and only p.text is shortened.
    if (width && p.naturalWidth > px(*width)) {
        p.overflow = true;
        p.text = metrics.elidedText(text, Qt::ElideRight, px(*width));
    }
    return p;
}

Para text(QPainter &painter, const QString &line, const QRectF &rect, double size, const TextStyle &style)
{
    const QPaintDevice *device = painter.device();
    Para p = para(line, style.bold, style.color, size, style.align, style.ltr, style.spacing, rect.width(), device);
    if (style.fit) {
        // Every try measures the full line again, not the cut one. The bound is 0.59 because
        // repeated subtraction may land slightly below 0.60, and that last step must still run; if
        // it overflows too, its cut text is drawn.
        for (double f = 0.92; p.overflow && f > 0.59; f -= 0.08) {
            p = para(line, style.bold, style.color, size * f, style.align, style.ltr, style.spacing, rect.width(),
                     device);
            p.factor = f;
        }
    }
    draw(painter, p, rect);
    return p;
}

// The chip is as wide as its role text plus 2.3 mm on either side, so a longer role narrows the
// title. A role of 12 mm on a card at 16.4 gives a chip from 19.4 to 36 and a title from 38 to 88.
CardLayout layoutOf(const AccountCard &card, const QRectF &rect, const QPaintDevice *device)
{
    const double L = rect.left(), R = rect.right(), T = rect.top(), B = rect.bottom();
    CardLayout l;
    l.header = QRectF(L, T, rect.width(), 13);
    l.logo = QRectF(R - 3 - 9, T + 2, 9, 9);
    // Size and weight must equal those card() draws the role with, or the chip would not fit its
    // text.
    const Para role = para(card.role, true, Qt::white, 2.6, Qt::AlignHCenter, false, 0, std::nullopt, device);
    const double chipWidth = role.naturalWidth / pxPerMm + 4.6;
    l.chip = QRectF(L + 3, T + 6.5 - 3, chipWidth, 6);
    l.title = QRectF(QPointF(l.chip.right() + 2, T + 2), QPointF(l.logo.left() - 2, T + 7));
    l.subtitle = l.title.translated(0, 4.4);
    l.body = QRectF(QPointF(L + 3, T + 15), QPointF(R - 3, B - 2));
    const QRectF nameRow(l.body.left(), T + 15, l.body.width(), 6);
    // With a seal the name gives up the left 26 mm of the row, where the left-aligned seal text
    // stands.
    if (card.seal) {
        l.seal = nameRow;
        l.name = QRectF(QPointF(l.body.left() + 26, nameRow.top()), nameRow.bottomRight());
    } else {
        l.name = nameRow;
    }
    l.userField = QRectF(l.body.left(), T + 23, l.body.width(), 9);
    l.codeField = QRectF(l.body.left(), T + 33.5, l.body.width(), 9);
    auto labelOf = [&](const QRectF &f) {
        return QRectF(QPointF(l.body.right() - 24, f.top()), QPointF(l.body.right() - 2.5, f.bottom()));
    };
    auto valueOf = [&](const QRectF &f) {
        return QRectF(QPointF(l.body.left() + 2.5, f.top()), QPointF(l.body.right() - 25.5, f.bottom()));
    };
    l.userLabel = labelOf(l.userField);
    l.codeLabel = labelOf(l.codeField);
    l.userValue = valueOf(l.userField);
    l.codeValue = valueOf(l.codeField);
    l.foot = QRectF(QPointF(l.body.left(), B - 6), QPointF(l.body.right(), B - 2));
    return l;
}

void card(QPainter &painter, const AccountCard &c, const QRectF &rectMm, const QImage &logo)
{
    const CardLayout l = layoutOf(c, rectMm, painter.device());
    const QRectF rect = px(rectMm);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath outline;
    outline.addRoundedRect(rect, px(3.2), px(3.2));
    // The clip is set before any fill so that the square header and background take the card's
    // rounded corners.
    painter.setClipPath(outline);
    painter.fillRect(rect, Qt::white);

    const QRectF header = px(l.header);
    QLinearGradient gradient(header.topRight(), header.topLeft());
    gradient.setColorAt(0, headRight);
    gradient.setColorAt(1, headLeft);
    painter.fillRect(header, gradient);
    painter.drawImage(px(l.logo), logo);

    painter.setPen(Qt::NoPen);
    painter.setBrush(c.color);
    painter.drawRoundedRect(px(l.chip), px(3), px(3));
    text(painter, c.role, l.chip, 2.6, {.align = Qt::AlignHCenter, .bold = true, .color = Qt::white});
    text(painter, QStringLiteral("Varnod"), l.title, 3.4, {.bold = true, .color = Qt::white});
    QColor subtitle(Qt::white);
    subtitle.setAlphaF(0.75);
    text(painter, c.place, l.subtitle, 2.4, {.color = subtitle, .fit = true});

    if (c.seal)
        text(painter, u"رقم الختم  "_s + *c.seal, l.seal, 3, {.align = Qt::AlignLeft, .bold = true, .color = accent});
    text(painter, c.name, l.name, 3.8, {.bold = true, .fit = true});

    const struct
    {
        QRectF field, label, value;
        QString caption;
        std::optional<QString> text;
    } fields[] = {
        {l.userField, l.userLabel, l.userValue, u"اسم المستخدم"_s, c.username},
        {l.codeField, l.codeLabel, l.codeValue, u"الرمز"_s, c.code},
    };
    for (const auto &f : fields) {
        painter.setBrush(fieldFill);
        painter.setPen(QPen(fieldLine, px(0.25)));
        painter.drawRoundedRect(px(f.field), px(2), px(2));
        text(painter, f.caption, f.label, 2.8, {.color = grey});
        // Without a code the box and its caption are still drawn and only the value stays blank.
        if (f.text)
            text(painter, *f.text, f.value, 4.8,
                 {.align = Qt::AlignLeft, .bold = true, .ltr = true, .spacing = 0.4});
    }

    // Both foot lines share one rectangle and stay apart by alignment alone, this one right and
    // the address left.
    text(painter, u"سرّي — لا تُطلع أحداً على الرمز"_s, l.foot, 2.2, {.color = footColor});
    text(painter, siteAddress(), l.foot, 2.2, {.align = Qt::AlignLeft, .color = footColor, .ltr = true});

    // The border comes last and unclipped: half of its 0.3 mm stroke lies outside the outline,
    // where the clip would cut it off.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(cardLine, px(0.3)));
    painter.drawRoundedRect(rect, px(3.2), px(3.2));
    painter.restore();
}

QByteArray page(const QString &title, const QList<AccountCard> &list, int number, int count, const QImage &logo)
{
    QImage image = blankPage();
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF head(QPointF(16.4, 4), QPointF(193.6, 10));
        text(painter, headTitle(title), head, 3.6, {.bold = true});
        text(painter, headLine(number, count), head, 2.6, {.align = Qt::AlignLeft, .color = grey});
        // Cards beyond perPage are not drawn; plan() never puts more on a page.
        for (qsizetype j = 0; j < list.size() && j < perPage; ++j)
            card(painter, list[j], cardRect(int(j)), logo);
    }
    return png(image);
}

QList<QByteArray> cardPages(const QList<CardSheet> &sheets, const QImage &logo)
{
    QList<QByteArray> pages;
    for (const PagePlan &p : plan(sheets))
        pages << page(p.title, p.cards, p.number, p.count, logo);
    return pages;
}

// Takes the sheets by value, since a coroutine can outlive a caller's reference. The logo is
// fetched before the worker starts, so a failure there means no page is drawn.
QCoro::Task<QList<QByteArray>> cardPages(QList<CardSheet> sheets)
{
    const QImage logo = reports::ReportPrinter::logo();
    QFuture<worker::Outcome<QList<QByteArray>>> future = worker::start<QList<QByteArray>>(
        [sheets = std::move(sheets), logo] { return cardPages(sheets, logo); },
        u"تعذّر تجهيز صفحات البطاقات"_s);
    worker::Outcome<QList<QByteArray>> out = co_await future;
    co_return worker::valueOf(out);
}

QString siteAddress() { return QString::fromUtf8(build_config::siteAddress); }

} // namespace cards
