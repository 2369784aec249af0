#pragma once

#include "printing/report.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <QCoro/QCoroTask>

class QPainter;

namespace reports {

// The four names of the letterhead. They are deployment configuration with
// no built-in value: the build's cache variables, or what a test hands in.
struct ClientTexts
{
    QString authority;      // the government body the firm reports to
    QString authorityLatin;
    QString firm;           // the firm whose branches use the program
    QString firmLatin;

    static ClientTexts configured();
};

// One line of text as it is drawn: the text (cut with "…" when it still
// does not fit) and the pixel size it is drawn at.
struct FittedLine
{
    QString text;
    double size = 0;
};

// The layout of one report on A4 pages of 1240 x 1754 pixels (150 dpi).
// Pagination is pure; painting draws one page on a QImage and needs no
// screen, so both run on any thread.
class ReportPage
{
public:
    using Page = QList<Block>;

    ReportPage(Report report, QImage logo, ClientTexts client = ClientTexts::configured());

    static constexpr double width = 1240;
    static constexpr double height = 1754;
    static constexpr double margin = 56;
    static constexpr double printable = width - 2 * margin; // 1128
    static constexpr double footerTop = height - margin - 26; // 1672
    static constexpr double breakLimit = footerTop - 10;      // 1662
    static constexpr double signatureTop = footerTop - 132;   // 1540

    static double heightOf(Kind kind);
    static double bodyTop(int pageNumber);
    // Where the bands of page `pageNumber` of this report start: page 1's
    // introduction lines beyond the first push them down.
    double top(int pageNumber) const;
    static constexpr double introLineHeight = 38;

    // The bands of every page, page 1 first; never empty.
    QList<Page> paginate() const;
    // Page `i` of `n` (from 1), printed at `printedAt`.
    QImage paint(const Page &blocks, int i, int n, const QDateTime &printedAt) const;
    // The same page drawn on `p` in page pixels (width x height), over a
    // white ground the caller lays (a PDF writer's painter, say).
    void paintOn(QPainter &p, const Page &blocks, int i, int n, const QDateTime &printedAt) const;
    // paint() encoded as PNG; throws RepoError when the encoder fails.
    QByteArray render(const Page &blocks, int i, int n, const QDateTime &printedAt) const;
    // A painted page as compact PNG (see page_images::encode).
    static QByteArray encode(const QImage &image);

    // The texts of the letterhead's Arabic box, the salutation and the
    // running head's branch, as the report's branch and governorate give them.
    QStringList arabicBox() const;
    QStringList latinBox() const;
    QString salutation() const;
    QString runningHeadBranch() const;
    // Page 1's introduction: the intro line, then the info pairs, as many on
    // a line as fit at the smallest fitted size, the rest on further lines.
    QStringList introLines() const;

    // The column widths of a table, first column first, together exactly the
    // printable width: each its flex's share, but a column of figures takes
    // room from the columns of words (which can be cut) until its widest
    // figure fits at the legible size (figures are never cut).
    static QList<double> columnWidths(const ReportTable &table);
    // The column rectangles of widths between `top` and `top + h`, first
    // column at the right margin.
    static QList<QRectF> cells(const QList<double> &widths, double top, double h);
    // The smallest share of a row's size a figure is drawn at while the
    // other columns still have room to give.
    static constexpr double legibleFigure = 0.82;
    // Left edges of the signature boxes for `k` captions, with their width.
    static QList<QRectF> signatureBoxes(int k);
    // How one line is drawn in `boxWidth`: fitted text shrinks by 0.94, 0.88,
    // … 0.64 of `size` until it fits; what still does not fit is cut.
    static FittedLine fitLine(const QString &text, double boxWidth, double size, bool bold, bool fit,
                              double spacing = 0);

    const Report &report() const { return m_report; }

    // Colours of the printed page.
    static constexpr QRgb textColor = 0xFF1B2B3D;
    static constexpr QRgb accent = 0xFF336699;
    static constexpr QRgb grey = 0xFF5E6E80;
    static constexpr QRgb headerFill = 0xFFC6DDF3;
    static constexpr QRgb totalsFill = 0xFFEEF4FA;
    static constexpr QRgb grid = 0xFFB9C9DA;

private:
    struct TextStyle
    {
        Qt::Alignment align = Qt::AlignRight;
        bool bold = false;
        QRgb color = textColor;
        bool fit = false;
        double spacing = 0;
    };
    void text(QPainter &p, const QString &line, const QRectF &rect, double size, const TextStyle &style) const;
    void box(QPainter &p, const QRectF &rect, const QStringList &lines, double size) const;
    void letterhead(QPainter &p) const;
    void runningHead(QPainter &p) const;
    void block(QPainter &p, const Block &band, const QRectF &rect) const;
    void signatures(QPainter &p) const;
    void footer(QPainter &p, int i, int n, const QDateTime &printedAt) const;

    Report m_report;
    QImage m_logo;
    ClientTexts m_client;
};

// The road of every document: pages as PNG images, the PDF of them, and the
// one logo shared by reports and account cards.
class ReportPrinter
{
public:
    // Every page of the report as PNG, page 1 first. Pages paint on a worker
    // thread in page order; a failure (logo, painting, encoding) throws
    // RepoError and yields no pages.
    static QCoro::Task<QList<QByteArray>> pages(Report report);
    // Synchronous form of pages(), for benchmarks and workers.
    static QList<QByteArray> pagesNow(const Report &report, const QImage &logo,
                                      const ClientTexts &client = ClientTexts::configured());

    // The decoded logo, loaded on first use and kept for the run; the first
    // call also registers the bundled fonts. Call it on the UI thread, before
    // painting. Throws RepoError when the asset does not decode.
    static QImage loadLogo();
    static QImage logo() { return loadLogo(); }

    // One A4 page per image, each image over the whole page. Throws
    // RepoError when an image does not decode or the writer fails.
    static QCoro::Task<QByteArray> pdfOf(QList<QByteArray> images);
    static QByteArray pdfNow(const QList<QByteArray> &images);

    // Tests point the logo at another file (empty: the built-in asset) and
    // forget the decoded one.
    static void setLogoPathForTests(const QString &path);
    static void setClientTextsForTests(const std::optional<ClientTexts> &client);
};

} // namespace reports
