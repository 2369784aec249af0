/*
 * Lays a Report out on A4 pages, paints them and codes them as PNG and PDF. paginate() cuts the
 * tables into bands and fixes each table's column widths; paintOn() later stacks those bands with
 * the same heightOf() and top(), so both must measure alike. ReportPrinter::pages() fetches the
 * logo and client texts first and hands copies to a worker, where pagesNow() paints and encodes
 * batches on Qt's thread pool. pdfOf() then joins the finished PNGs in another worker. The logo
 * slot and the test overrides are shared by all callers.
 */
#include "printing/report_printer.h"

#include "core/names.h"

#include "build_config.h"
#include "core/format.h"
#include "core/theme.h"
#include "data/store/repo_error.h"
#include "printing/page_images.h"
#include "printing/worker.h"

#include <QBuffer>
#include <QHash>
#include <QFontMetricsF>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cmath>
#include <utility>

namespace reports {

namespace {

constexpr double W = ReportPage::width;
constexpr double H = ReportPage::height;
constexpr double M = ReportPage::margin;
constexpr double A = ReportPage::printable;

const QString &ellipsis()
{
    static const QString e = QStringLiteral("…");
    return e;
}

// Every statement is set in the bundled Tajawal, whatever font the screens
// use, so a statement reads the same on every machine.
QFont makeFont(double pixelSize, bool bold, double spacing)
{
    QFont font(QStringLiteral("Tajawal"));
    // 20 px at 96 dpi is 15 pt, and the dpi set by setPageDpi() turns it back into 20 px.
    font.setPointSizeF(pixelSize * 72.0 / 96.0);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setKerning(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    if (spacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing * 72.0 / 96.0);
    return font;
}

// A page asks for a few dozen fonts thousands of times; each thread keeps
// the ones it made.
QFont reportFont(double pixelSize, bool bold, double spacing)
{
    thread_local QHash<QString, QFont> fonts;
    // The key holds everything that makeFont() uses, such as "20.000b0" for bold 20 px without
    // spacing. A new font property must join the key, or the first font made would be returned for
    // every variant.
    const QString key = QString::number(pixelSize, 'f', 3) + (bold ? u'b' : u'r') + QString::number(spacing);
    auto it = fonts.constFind(key);
    if (it == fonts.constEnd())
        it = fonts.insert(key, makeFont(pixelSize, bold, spacing));
    return *it;
}

// Pages are drawn at 96 logical dpi, so a font's point size maps to pixels
// the same way on every thread and device.
void setPageDpi(QImage &image)
{
    // 96 dots an inch are 3779.53 a metre, set as 3780.
    const int dpm = qRound(96 / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
}

// Text is measured against an image with the pages' dpi, so a line that fits here also fits when
// painted. It is built once and only read, from whichever thread measures.
const QImage &metricsDevice()
{
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        setPageDpi(img);
        return img;
    }();
    return device;
}

double advance(const QString &text, const QFont &font)
{
    QFontMetricsF fm(font, &metricsDevice());
    return fm.horizontalAdvance(text);
}

// A worker hands back a value, never an exception: QtConcurrent would
// rethrow it as an unrelated type.
template <typename T>
struct Outcome
{
    T value;
    // Empty when the page succeeded; otherwise pagesNow() throws it on as a RepoError.
    QString error;
};

QString logoPathOverride;
std::optional<ClientTexts> clientOverride;
// The logo once read; a null image means that loadLogo() has still to read it.
QImage logoSlot;

} // namespace

ClientTexts ClientTexts::configured()
{
    // The override replaces the texts as a whole: a field left empty in it stays empty and is not
    // filled from the build configuration.
    if (clientOverride)
        return *clientOverride;
    return {QString::fromUtf8(build_config::orgParent), QString::fromUtf8(build_config::orgParentLatin),
            QString::fromUtf8(build_config::orgName), QString::fromUtf8(build_config::orgNameLatin)};
}

ReportPage::ReportPage(Report report, QImage logo, ClientTexts client)
    : m_report(std::move(report)), m_logo(std::move(logo)), m_client(std::move(client))
{
}

// Used both to break pages and to paint them, so a new height moves the breaks along with the
// drawing. A new Kind needs its height here, or it would take no room.
double ReportPage::heightOf(Kind kind)
{
    switch (kind) {
    case Kind::caption:
    case Kind::header:
    case Kind::totals:
        return 46;
    case Kind::row:
    case Kind::empty:
        return 42;
    case Kind::gap:
        return 20;
    }
    return 0;
}

// Page 1 keeps 156 for the letterhead boxes and 244 for the slogan, salutation, subject, one
// introduction line and closing. Later pages keep 58: the running head's line lies at 44, leaving
// 14 above the first band.
double ReportPage::bodyTop(int pageNumber) { return pageNumber <= 1 ? M + 156 + 244 : M + 58; }

double ReportPage::top(int pageNumber) const
{
    if (pageNumber > 1)
        return bodyTop(pageNumber);
    // bodyTop() already has room for one introduction line, so only further ones push the tables
    // down: three lines add two line heights. The max keeps an empty introduction from pulling
    // them up.
    return bodyTop(1) + std::max<qsizetype>(0, introLines().size() - 1) * introLineHeight;
}

QList<ReportPage::Page> ReportPage::paginate() const
{
    // There is a first page even without tables, so a report always has its letterhead.
    QList<Page> pages{Page()};
    double y = top(1);
    auto put = [&](Block band) {
        const double h = heightOf(band.kind);
        // A band ending exactly on the limit stays. A gap never opens a page, so blank space after
        // a table that fills the page makes no new one.
        if (band.kind != Kind::gap && y + h > breakLimit) {
            pages.append(Page());
            y = top(int(pages.size()));
            if (band.kind == Kind::row || band.kind == Kind::totals) {
                // Rows and totals continued on a new page get their header again. On page 2 the
                // header takes M + 58 to M + 104 and the moved row, 42 high, ends at M + 146.
                pages.last().append(Block{Kind::header, band.table, {}, band.widths});
                y += heightOf(Kind::header);
            }
        }
        pages.last().append(std::move(band));
        y += h;
    };
    for (const ReportTable &t : m_report.tables) {
        // One copy of the table and one list of widths are shared by all its bands, so a table
        // split over pages keeps the same columns on each.
        const auto table = std::make_shared<const ReportTable>(t);
        const auto widths = std::make_shared<const QList<double>>(columnWidths(t));
        if (table->caption)
            put({Kind::caption, table, {}, widths});
        put({Kind::header, table, {}, widths});
        if (table->rows.isEmpty())
            put({Kind::empty, table, {}, widths});
        for (const QStringList &row : table->rows)
            put({Kind::row, table, row, widths});
        if (table->totals)
            put({Kind::totals, table, *table->totals, widths});
        put({Kind::gap, table, {}, widths});
    }
    // Signatures stand at a fixed height on the last page. If the bands, with the gap after the
    // last table, reach below that height, a page without bands is added to carry them.
    if (!m_report.signatures.isEmpty() && y > signatureTop)
        pages.append(Page());
    return pages;
}

namespace {
// A cell's text sits 6 px inside its lines on either side.
constexpr double cellPadding = 12;
constexpr double rowSize = 20;
// What a column of words keeps of its share when it gives room to figures.
constexpr double wordsKeep = 0.45;
} // namespace

// Starts from the flex shares, then moves width from columns of words to columns whose figures do
// not fit, first for figures at full size, then at the legible size. The total stays the same, as
// whatever one column gains the others give up.
QList<double> ReportPage::columnWidths(const ReportTable &table)
{
    double flexes = 0;
    for (const ReportColumn &c : table.columns)
        flexes += c.flex;
    QList<double> widths;
    for (const ReportColumn &c : table.columns)
        widths.append(flexes > 0 ? c.flex * A / flexes : 0);
    if (widths.isEmpty())
        return widths;

    // Each column's widest figure at the row's size; a column that holds a
    // word can give room instead.
    const qsizetype n = widths.size();
    QList<double> widest(n, 0);
    QList<bool> words(n, false);
    auto measure = [&](const QStringList &cells, const QFont &font) {
        // Cells beyond the last column are not printed, so they are not measured either.
        for (qsizetype i = 0; i < std::min(n, cells.size()); ++i) {
            const QString &cell = cells[i];
            if (cell.isEmpty())
                continue;
            if (format::holdsMoney(cell))
                widest[i] = std::max(widest[i], advance(cell, font));
            else
                words[i] = true;
        }
    };
    // Rows are measured in regular type and totals in bold, at rowSize, just as block() draws
    // them. A change of size or weight there has to be made here too.
    const QFont rowFont = reportFont(rowSize, false, 0);
    for (const QStringList &row : table.rows)
        measure(row, rowFont);
    if (table.totals)
        measure(*table.totals, reportFont(rowSize, true, 0));

    // Room enough for every figure at its full size if the words can give
    // it, else at the legible size; what they cannot give even then, the
    // figures shrink for (never cut).
    for (const double scale : {1.0, legibleFigure}) {
        // A little over the measure: the fitting steps below it by 1 %, and
        // type does not scale exactly with its size.
        auto needed = [&](qsizetype i) { return widest[i] > 0 ? widest[i] * scale * 1.04 + cellPadding : 0.0; };
        // A figure 100 wide needs 100 × 1.04 + 12 = 116 at full size. In a column of 90 it is
        // short by 26, while a column of words 200 wide can give 200 × 0.55 = 110; they end at 116
        // and 174, still 290 together.
        double short_ = 0, room = 0;
        for (qsizetype i = 0; i < n; ++i) {
            // A short column only receives, even if it holds words as well. One that fits gives
            // room if it has words or is empty; a column of figures alone keeps its width.
            if (needed(i) > widths[i])
                short_ += needed(i) - widths[i];
            else if (words[i] || widest[i] == 0)
                room += widths[i] * (1 - wordsKeep);
        }
        if (short_ <= 0)
            return widths;
        // At full size it is all or nothing: if the words cannot cover the whole need, the smaller
        // scale is tried. There a part is accepted.
        if (room <= 0 || (short_ > room && scale == 1.0))
            continue;
        // When the room falls short it is shared in proportion to need: with 20 to give, columns
        // short by 30 and 10 get 15 and 5.
        const double given = std::min(short_, room);
        QList<double> out = widths;
        for (qsizetype i = 0; i < n; ++i) {
            if (needed(i) > widths[i])
                out[i] += (needed(i) - widths[i]) * given / short_;
            else if (words[i] || widest[i] == 0)
                out[i] -= widths[i] * (1 - wordsKeep) * given / room;
        }
        return out;
    }
    // Reached when no column can give anything; fitLine() then shrinks the figures to fit.
    return widths;
}

QList<QRectF> ReportPage::cells(const QList<double> &widths, double top, double h)
{
    QList<QRectF> out;
    // Runs from the right margin leftwards, so the first column is the rightmost.
    double x = W - M;
    for (double w : widths) {
        out.append(QRectF(x - w, top, w, h));
        x -= w;
    }
    return out;
}

QList<QRectF> ReportPage::signatureBoxes(int k)
{
    QList<QRectF> out;
    if (k <= 0)
        return out;
    // A single box takes half the width at the right margin, and its own branch avoids dividing by
    // k - 1 = 0. Several boxes are at most 330 wide, and the step `s` puts the last one's left
    // edge exactly A from the right margin. When A / k is under 330 the boxes touch.
    const double b = k == 1 ? A / 2 : std::min(A / k, 330.0);
    const double s = k == 1 ? 0 : (A - b) / (k - 1);
    for (int j = 0; j < k; ++j) {
        const double right = W - M - j * s;
        out.append(QRectF(right - b, signatureTop, b, 60));
    }
    return out;
}

FittedLine ReportPage::fitLine(const QString &text, double boxWidth, double size, bool bold, bool fit,
                               double spacing)
{
    double drawn = size;
    QFont font = reportFont(drawn, bold, spacing);
    if (fit) {
        // 0.94, 0.88, … 0.64 of the size; counted in steps so the last one is exact.
        for (int step = 0; advance(text, font) > boxWidth && step < 6; ++step) {
            // From 20 px the steps are 18.8, 17.6, 16.4, 15.2, 14 and 12.8.
            drawn = size * (0.94 - 0.06 * step);
            font = reportFont(drawn, bold, spacing);
        }
    }
    if (advance(text, font) <= boxWidth)
        return {text, drawn};
    if (format::holdsMoney(text)) {
        // A figure is never cut, on paper either: it takes the size that
        // holds it whole.
        for (int step = 0; step < 4 && advance(text, font) > boxWidth; ++step) {
            // Scales by the ratio of box to text, less 1 %: a figure 250 wide in a box of 200 goes
            // from 20 to 15.84. Width does not follow size exactly, hence up to four rounds. This
            // also applies when `fit` is off.
            drawn *= 0.99 * boxWidth / advance(text, font);
            font = reportFont(drawn, bold, spacing);
        }
        return {text, drawn};
    }
    QFontMetricsF fm(font, &metricsDevice());
    QString cut = fm.elidedText(text, Qt::ElideRight, boxWidth);
    // If the shortened text does not end in the mark, the mark alone is drawn, so a cut line
    // always shows that it was cut.
    if (!cut.endsWith(ellipsis()))
        cut = ellipsis();
    return {cut, drawn};
}

void ReportPage::text(QPainter &p, const QString &line, const QRectF &rect, double size,
                      const TextStyle &style) const
{
    if (line.isEmpty() || rect.width() <= 0)
        return;
    const FittedLine fitted = fitLine(line, rect.width(), size, style.bold, style.fit, style.spacing);
    // Uses the size that fitLine() settled on, with the same weight and spacing; anything else
    // would make its measurement meaningless.
    p.setFont(reportFont(fitted.size, style.bold, style.spacing));
    p.setPen(QColor::fromRgba(style.color));
    // The text direction is right to left, for which Qt would swap left and right alignment;
    // AlignAbsolute keeps them as the callers name them.
    QTextOption option(style.align | Qt::AlignVCenter | Qt::AlignAbsolute);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    p.drawText(rect, fitted.text, option);
}

void ReportPage::box(QPainter &p, const QRectF &rect, const QStringList &lines, double size) const
{
    p.setPen(QPen(QColor::fromRgba(accent), 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect, 20, 20);
    const QRectF inner = rect.adjusted(12, 12, -12, -12);
    if (lines.isEmpty())
        return;
    // Each line gets an equal strip: a box 156 high has 132 inside its padding, so four lines get
    // 33 each. An empty line keeps its strip and leaves a blank.
    const double strip = inner.height() / lines.size();
    for (int k = 0; k < lines.size(); ++k)
        text(p, lines[k], QRectF(inner.left(), inner.top() + k * strip, inner.width(), strip), size,
             {Qt::AlignHCenter, true, textColor, true, 0});
}

QStringList ReportPage::arabicBox() const
{
    // Either part of a line may be missing (a firm not configured, a branch
    // without a governorate); names::slashed then drops the slash too.
    const QString firm = names::slashed(
        m_client.firm, m_report.governorate.isEmpty() ? QString() : QStringLiteral("فرع ") + m_report.governorate);
    const QString department = names::slashed(
        QStringLiteral("قسم مبيعات الطاقة"),
        m_report.branch.isEmpty() ? QString() : QStringLiteral("فرع مبيعات ") + m_report.branch);
    return {QStringLiteral("جمهورية العراق"), m_client.authority, firm, department};
}

QStringList ReportPage::latinBox() const
{
    return {QStringLiteral("Republic of Iraq"), m_client.authorityLatin, m_client.firmLatin,
            QStringLiteral("Department of power Sales")};
}

QString ReportPage::salutation() const
{
    return m_report.branch.isEmpty()
               ? QStringLiteral("السيد مسؤول المبيعات المحترم...")
               : QStringLiteral("السيد مسؤول مبيعات ") + m_report.branch + QStringLiteral(" المحترم...");
}

QString ReportPage::runningHeadBranch() const
{
    return m_report.branch.isEmpty() ? QStringLiteral("قسم مبيعات الطاقة")
                                     : QStringLiteral("فرع مبيعات ") + m_report.branch;
}

namespace {
// The introduction's place on page 1 and its type.
constexpr double introWidth = A - 28;
constexpr double introSize = 20;
// The smallest size fitLine shrinks a line to.
constexpr double introSmallest = introSize * 0.64;
const QString &pairGap()
{
    static const QString g = QStringLiteral("     •     ");
    return g;
}
} // namespace

// Both top() and letterhead() call this, and the lines reserved must be the lines drawn, so the
// result may depend on nothing but the report. An intro text comes first, followed by the pairs.
QStringList ReportPage::introLines() const
{
    QStringList lines;
    if (!m_report.intro.isEmpty())
        lines.append(m_report.intro);
    // Pairs are packed as if already shrunk to 20 × 0.64 = 12.8 px, fitLine()'s last step, so a
    // joined line can be made to fit without being cut. If those steps change, introSmallest must
    // follow.
    const QFont smallest = reportFont(introSmallest, true, 0);
    QString line;
    for (const InfoPair &pair : m_report.info) {
        const QString text = pair.first + QStringLiteral(": ") + pair.second;
        if (line.isEmpty()) {
            line = text;
        } else if (const QString longer = line + pairGap() + text; advance(longer, smallest) <= introWidth) {
            line = longer;
        } else {
            // The pair does not fit any more and starts the next line. A pair too long by itself
            // still gets a line of its own.
            lines.append(line);
            line = text;
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

void ReportPage::letterhead(QPainter &p) const
{
    // The two boxes take 73 % of the printable width, leaving 27 % between them for the logo and
    // the authority's names.
    const double d = 0.365 * A;
    box(p, QRectF(W - M - d, M, d, 156), arabicBox(), 17);
    box(p, QRectF(M, M, d, 156), latinBox(), 16);

    const double midLeft = M + d, midRight = W - M - d;
    const double mid = (midLeft + midRight) / 2;
    if (!m_logo.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QRectF square(mid - 52, M - 2, 104, 104);
        // The whole image scaled into the square, its proportions kept.
        QSizeF fitted = QSizeF(m_logo.size()).scaled(square.size(), Qt::KeepAspectRatio);
        // Centred in the square: a logo of 400 × 200 is drawn 104 × 52, with 26 px free above and
        // below.
        p.drawImage(QRectF(square.center().x() - fitted.width() / 2, square.center().y() - fitted.height() / 2,
                           fitted.width(), fitted.height()),
                    m_logo);
    }
    text(p, m_client.authority, QRectF(midLeft, 156, midRight - midLeft, 36), 26,
         {Qt::AlignHCenter, true, textColor, true, 0});
    text(p, m_client.authorityLatin.toUpper(), QRectF(midLeft + 8, 192, midRight - midLeft - 16, 20), 12,
         {Qt::AlignHCenter, true, accent, true, 1.6});

    const QRectF slogan(M + 0.3 * A, 222, 0.4 * A, 40);
    p.setPen(QPen(QColor::fromRgba(accent), 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(slogan, 10, 10);
    text(p, QStringLiteral("بترشيد استهلاك الكهرباء نضمن استمرارها"), slogan.adjusted(8, 8, -8, -8), 18,
         {Qt::AlignHCenter, true, accent, true, 0});

    // The dashes are drawn one by one, 10 px long with 6 px between, and the last is clipped at
    // the right margin. Flat caps keep them from growing by half the pen's width at each end.
    p.setPen(QPen(QColor::fromRgba(textColor), 1.6, Qt::SolidLine, Qt::FlatCap));
    for (double x = M; x < W - M; x += 16)
        p.drawLine(QPointF(x, 276), QPointF(std::min(x + 10, W - M), 276));

    text(p, salutation(), QRectF(M, 284, A, 46), 27, {Qt::AlignRight, true, textColor, true, 0});
    text(p, QStringLiteral("م / ") + m_report.title, QRectF(M, 330, A, 40), 25,
         {Qt::AlignHCenter, true, textColor, true, 0});
    // From here on positions depend on the number of lines: the closing words are placed back from
    // top(1), so they move down together with the tables.
    const QStringList intro = introLines();
    for (qsizetype k = 0; k < intro.size(); ++k)
        text(p, intro[k], QRectF(M + 14, 370 + k * introLineHeight, introWidth, introLineHeight), introSize,
             {Qt::AlignRight, true, textColor, true, 0});
    text(p, QStringLiteral("مـــع التقدير..."), QRectF(M, top(1) - 48, A, 38), 22,
         {Qt::AlignHCenter, true, textColor, false, 0});
}

void ReportPage::runningHead(QPainter &p) const
{
    const QRectF rect(M, M, A, 38);
    // Branch and title share one rectangle, set against its opposite edges.
    text(p, runningHeadBranch(), rect, 17, {Qt::AlignRight, true, textColor, false, 0});
    text(p, m_report.title, rect, 17, {Qt::AlignLeft, true, accent, false, 0});
    p.setPen(QPen(QColor::fromRgba(accent), 2));
    p.drawLine(QPointF(M, M + 44), QPointF(W - M, M + 44));
}

void ReportPage::block(QPainter &p, const Block &band, const QRectF &rect) const
{
    const QPen gridPen(QColor::fromRgba(grid), 1.2);
    switch (band.kind) {
    case Kind::gap:
        return;
    case Kind::caption:
        text(p, band.table ? band.table->caption.value_or(QString()) : QString(), rect.adjusted(4, 4, -4, -4), 20,
             {Qt::AlignRight, true, accent, false, 0});
        return;
    case Kind::empty:
        p.setPen(gridPen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect);
        text(p, QStringLiteral("لا توجد قيود"), rect, 18, {Qt::AlignHCenter, false, grey, false, 0});
        return;
    case Kind::header:
    case Kind::row:
    case Kind::totals:
        break;
    }
    if (!band.table)
        return;
    // The fill goes first, so that the grid lines and the text lie on top of it.
    if (band.kind == Kind::header)
        p.fillRect(rect, QColor::fromRgba(headerFill));
    else if (band.kind == Kind::totals)
        p.fillRect(rect, QColor::fromRgba(totalsFill));
    // Bands from paginate() bring their widths along; one made without them has its table measured
    // again here.
    const QList<QRectF> columns =
        cells(band.widths ? *band.widths : columnWidths(*band.table), rect.top(), rect.height());
    const bool strong = band.kind != Kind::row;
    for (int i = 0; i < columns.size(); ++i) {
        p.setPen(gridPen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(columns[i]);
        const ReportColumn &column = band.table->columns[i];
        // value() gives an empty text past the end, so a row with too few cells still gets its
        // full grid.
        const QString cell = band.kind == Kind::header ? column.label : band.cells.value(i);
        const Qt::Alignment align =
            band.kind == Kind::header || column.centered ? Qt::AlignHCenter : Qt::AlignRight;
        // The 6 px on either side make up the cellPadding that columnWidths() allows for. Header
        // and totals are bold and may shrink step by step; in a plain row long words are cut at
        // rowSize and only figures shrink.
        text(p, cell, columns[i].adjusted(cellPadding / 2, 6, -cellPadding / 2, -6),
             band.kind == Kind::header ? 18 : rowSize, {align, strong, textColor, strong, 0});
    }
}

void ReportPage::signatures(QPainter &p) const
{
    // Only the left edge and width of each box are used; its height of 60 equals the two strips
    // drawn here, 36 and 24.
    const QList<QRectF> boxes = signatureBoxes(int(m_report.signatures.size()));
    for (int j = 0; j < boxes.size(); ++j) {
        const QRectF &b = boxes[j];
        text(p, m_report.signatures[j], QRectF(b.left(), signatureTop, b.width(), 36), 21,
             {Qt::AlignHCenter, true, textColor, true, 0});
        text(p, QStringLiteral("الختم والتوقيع"), QRectF(b.left(), signatureTop + 36, b.width(), 24), 14,
             {Qt::AlignHCenter, false, grey, false, 0});
    }
}

void ReportPage::footer(QPainter &p, int i, int n, const QDateTime &printedAt) const
{
    const QRectF band(M, footerTop, A, 26);
    text(p, QStringLiteral("صفحة ") + QString::number(i) + QStringLiteral(" من ") + QString::number(n), band, 14,
         {Qt::AlignHCenter, false, grey, false, 0});
    text(p, QStringLiteral("طُبع ") + format::timeStamp(printedAt), band, 12, {Qt::AlignLeft, false, grey, false, 0});
}

QImage ReportPage::paint(const Page &blocks, int i, int n, const QDateTime &printedAt) const
{
    // Rounded up, so a fractional page size loses no strip at the right or bottom edge.
    QImage image(int(std::ceil(W)), int(std::ceil(H)), QImage::Format_RGB32);
    setPageDpi(image);
    image.fill(Qt::white);
    QPainter p(&image);
    paintOn(p, blocks, i, n, printedAt);
    p.end();
    return image;
}

// `i` counts from 1: page 1 gets the letterhead, the others the running head, and page `n` the
// signatures. Bands are stacked without a check against the limit, so `blocks` must come from
// paginate() for the same report.
void ReportPage::paintOn(QPainter &p, const Page &blocks, int i, int n, const QDateTime &printedAt) const
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (i == 1)
        letterhead(p);
    else
        runningHead(p);
    double y = top(i);
    for (const Block &band : blocks) {
        const double h = heightOf(band.kind);
        block(p, band, QRectF(M, y, A, h));
        y += h;
    }
    if (i == n && !m_report.signatures.isEmpty())
        signatures(p);
    footer(p, i, n, printedAt);
}

QByteArray ReportPage::render(const Page &blocks, int i, int n, const QDateTime &printedAt) const
{
    return encode(paint(blocks, i, n, printedAt));
}

// ---- ReportPrinter -------------------------------------------------------------------

QImage ReportPrinter::loadLogo()
{
    // The fonts register on the UI thread too, before any page is painted.
    static const int fonts = theme::loadFonts();
    Q_UNUSED(fonts);
    if (!logoSlot.isNull())
        return logoSlot;
    const QString path =
        logoPathOverride.isEmpty() ? QStringLiteral(":/assets/branding/logo.png") : logoPathOverride;
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        throw RepoError(QStringLiteral("تعذّر قراءة شعار الكشف: ") + reader.errorString());
    // Stored only after a good read, so after a failure the next call tries again.
    logoSlot = image;
    return logoSlot;
}

void ReportPrinter::setLogoPathForTests(const QString &path)
{
    logoPathOverride = path;
    // Without emptying the slot, a logo read earlier would be returned in place of the new path's.
    // An empty path brings back the built-in logo.
    logoSlot = QImage();
}

void ReportPrinter::setClientTextsForTests(const std::optional<ClientTexts> &client) { clientOverride = client; }

QByteArray ReportPage::encode(const QImage &image) { return page_images::encode(image); }

QList<QByteArray> ReportPrinter::pagesNow(const Report &report, const QImage &logo, const ClientTexts &client)
{
    // The tasks below hold references to `layout` and `pages`, so neither may change or go out of
    // scope while one is running.
    const ReportPage layout(report, logo, client);
    const QList<ReportPage::Page> pages = layout.paginate();
    // Each page paints on an image of its own with a painter of its own, so
    // pages paint and encode on several cores at once; each carries the time
    // its turn came, in page order.
    QList<QByteArray> out;
    out.reserve(pages.size());
    constexpr int batch = 8; // at most this many painted pages in memory at once
    // 20 pages run as batches of 8, 8 and 4; a batch starts only when the one before it is
    // finished.
    for (int first = 0; first < pages.size(); first += batch) {
        QList<std::pair<int, QDateTime>> turns;
        // The times are taken here rather than in the tasks, whose order of running is not fixed.
        for (int i = first; i < std::min<int>(first + batch, int(pages.size())); ++i)
            turns.append({i, format::localNow()});
        const int n = int(pages.size());
        // One task a page on the shared pool, awaited in page order; a task
        // not yet started when its turn to be awaited comes runs here. (Not
        // QtConcurrent::blockingMapped: it alone needs Qt Concurrent's
        // library, which every start would load and relocate for it.)
        QList<QFuture<Outcome<QByteArray>>> running;
        for (const std::pair<int, QDateTime> &turn : turns)
            running.append(QtConcurrent::run([&layout, &pages, n, turn] {
                Outcome<QByteArray> o;
                try {
                    o.value = ReportPage::encode(layout.paint(pages[turn.first], turn.first + 1, n, turn.second));
                } catch (const RepoError &e) {
                    o.error = e.message();
                } catch (const std::exception &e) {
                    o.error = QString::fromUtf8(e.what());
                }
                return o;
            }));
        // Every result is collected before any error is thrown. Throwing inside this loop would
        // destroy `layout` and `pages` while other tasks of the batch might still be painting from
        // them.
        QList<Outcome<QByteArray>> encoded;
        for (QFuture<Outcome<QByteArray>> &f : running)
            encoded.append(f.result());
        // If several pages failed, the error of the earliest one is reported and no pages are
        // returned.
        for (Outcome<QByteArray> &o : encoded) {
            if (!o.error.isEmpty())
                throw RepoError(o.error);
            out.append(std::move(o.value));
        }
    }
    return out;
}

QCoro::Task<QList<QByteArray>> ReportPrinter::pages(Report report)
{
    const QImage logo = loadLogo(); // on the UI thread: the slot is shared
    const ClientTexts client = ClientTexts::configured();
    // The worker gets its own report, logo and texts, so a later change to the shared slot or
    // override does not reach a job already under way.
    QFuture<worker::Outcome<QList<QByteArray>>> future = worker::start<QList<QByteArray>>(
        [report = std::move(report), logo, client]() { return pagesNow(report, logo, client); },
        QStringLiteral("تعذّر تجهيز الكشف"));
    worker::Outcome<QList<QByteArray>> out = co_await future;
    co_return worker::valueOf(out);
}

QByteArray ReportPrinter::pdfNow(const QList<QByteArray> &images) { return page_images::pdf(images); }

QCoro::Task<QByteArray> ReportPrinter::pdfOf(QList<QByteArray> images)
{
    // Runs in a worker because a PNG that cannot be embedded as it is has to be decoded and coded
    // again, which would hold up the calling thread.
    QFuture<worker::Outcome<QByteArray>> future = worker::start<QByteArray>(
        [images = std::move(images)]() { return pdfNow(images); }, QStringLiteral("تعذّر إنشاء ملف PDF"));
    worker::Outcome<QByteArray> out = co_await future;
    co_return worker::valueOf(out);
}

} // namespace reports
