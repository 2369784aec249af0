#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QPainter;

// One sign-in account on a card of bank-card size (85.6 × 54 mm).
struct AccountCard
{
    QString role;  // the chip's label
    QColor color;  // the chip's fill
    QString name;
    QString place;
    std::optional<QString> seal; // meter readers only
    QString username;
    std::optional<QString> code; // none on record: the field stays blank
};

// A group of cards, printed after "بطاقات حسابات ".
struct CardSheet
{
    QString title;
    QList<AccountCard> cards;
};

// Sheets of account cards, ten to an A4 page at 300 dpi (2480 × 3508).
// Lengths are millimetres; font sizes are millimetres drawn as point sizes.
namespace cards {

constexpr int pageWidth = 2480;
constexpr int pageHeight = 3508;
constexpr int perPage = 10;
// Pixels per millimetre at 300 dpi.
constexpr double pxPerMm = 300.0 / 25.4;

// One page of the run: its sheet's title and cards, its number and the count.
struct PagePlan
{
    QString title;
    QList<AccountCard> cards;
    int number = 0;
    int count = 0;
};
// Every sheet's cards in runs of ten, sheet after sheet; no page for a sheet
// without cards.
QList<PagePlan> plan(const QList<CardSheet> &sheets);

// The head band's two texts: the title (right) and the page line (left).
QString headTitle(const QString &title);
QString headLine(int number, int count);

// Card j's rectangle on its page, in mm: the first at the top right, then
// right to left and down.
QRectF cardRect(int j);

// Where a card's pieces stand, in mm.
struct CardLayout
{
    QRectF header, logo, chip, title, subtitle, body;
    QRectF seal; // empty without a seal
    QRectF name;
    QRectF userField, codeField;           // the filled boxes
    QRectF userLabel, codeLabel;           // their labels
    QRectF userValue, codeValue;           // their values
    QRectF foot;
};
CardLayout layoutOf(const AccountCard &card, const QRectF &rect, const QPaintDevice *device);

// A laid-out line: the text as drawn (cut with "…" when too long), its font
// and whether the whole text overflowed the width.
struct Para
{
    QString text;
    QFont font;
    QColor color;
    Qt::Alignment align = Qt::AlignRight;
    bool ltr = false;
    bool overflow = false;
    double naturalWidth = 0; // px
    double height = 0;       // px
    double factor = 1;       // of the asked size
};
// `size` and `spacing` in mm; `width` in mm, none: unbounded.
Para para(const QString &text, bool bold, const QColor &color, double size, Qt::Alignment align = Qt::AlignRight,
          bool ltr = false, double spacing = 0, std::optional<double> width = std::nullopt,
          const QPaintDevice *device = nullptr);
struct TextStyle
{
    Qt::Alignment align = Qt::AlignRight;
    bool bold = false;
    QColor color = QColor(0xFF1B2B3D);
    bool fit = false;
    bool ltr = false;
    double spacing = 0;
};
// Draws one line in `rect` (mm), vertically centred; a fitted line shrinks to
// 0.92, 0.84, 0.76, 0.68 and 0.60 of its size before it is cut. Returns what
// it drew.
Para text(QPainter &painter, const QString &text, const QRectF &rect, double size, const TextStyle &style = {});

void card(QPainter &painter, const AccountCard &card, const QRectF &rect, const QImage &logo);
// One page of at most ten cards, as PNG.
QByteArray page(const QString &title, const QList<AccountCard> &cards, int number, int count, const QImage &logo);
// Every page, drawn one after another.
QList<QByteArray> cardPages(const QList<CardSheet> &sheets, const QImage &logo);
// The same with the reports' logo, drawn on a worker. Fails with RepoError
// (the logo, a page that cannot be made); never gives a part of the pages.
QCoro::Task<QList<QByteArray>> cardPages(QList<CardSheet> sheets);

// The web address printed on every card (deployment configuration).
QString siteAddress();

} // namespace cards
