/*
 * Lays out two tables over the same rows, one for the four ordinary classes and one for the two
 * high-load classes, followed by a card with the grand total. The constructor calls table() once
 * for each, which builds the lines and records them in m_lines for lines() to return. Totals come
 * from the caller's sums and are not added up from the rows.
 */
#include "ui/home/load_table.h"

#include "core/format.h"
#include "core/theme.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/motion.h"
#include "ui/home/rtl_mark.h"

#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ui {

namespace {

// Zero is shown as a dash; the foot later turns its dashes back into digits.
QString cell(qint64 amount) { return amount == 0 ? QStringLiteral("—") : format::money(amount); }

void colour(QLabel *l, const QColor &c)
{
    // The colour is written with its alpha, so translucent theme colours survive the style sheet.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexArgb)));
}

// The closing cell covers this table's classes only: home 100, commercial 50 and industrial 30
// give 150 here, and the 30 appears in the high-load table.
QStringList ordinaryCells(const QString &label, const models::LoadSums &s)
{
    return {label, cell(s.home), cell(s.commercial), cell(s.agricultural), cell(s.government),
            cell(s.home + s.commercial + s.agricultural + s.government)};
}

// Needs the same number of cells as the high-load header, four, or the columns would not line up.
QStringList highCells(const QString &label, const models::LoadSums &s)
{
    return {label, cell(s.industrial), cell(s.highCommercial), cell(s.industrial + s.highCommercial)};
}

// A card clipped to its rounded shape.
class TableCard : public QWidget
{
public:
    explicit TableCard(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("LoadTableCard"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const theme::Theme &t = theme::current();
        const qreal r = theme::rr(t.cardRadius);
        p.setPen(QPen(t.pal.cardBorder, 1));
        p.setBrush(t.pal.card);
        // Inset by half the pen's width so that the border is not cut at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }
};

// Makes a one-pixel separator, indented equally on both sides; the colour is the theme's line
// colour at the given opacity.
QFrame *rule(QWidget *parent, int indent, qreal opacity)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setContentsMargins(0, 0, 0, 0);
    const QColor c = theme::alpha(theme::current().pal.line, opacity);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(c.name(QColor::HexArgb)));
    if (indent == 0)
        return line;
    // The indent needs a holder whose layout insets the line: at 16, a card 600 wide shows a line
    // of 568.
    auto *holder = new QFrame(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(indent, 0, indent, 0);
    row->addWidget(line);
    holder->setFixedHeight(1);
    return holder;
}

} // namespace

// ---- LoadTable -----------------------------------------------------------------------

LoadTable::LoadTable(const QList<Row> &rows, const models::LoadSums &total, const QString &labelHeader,
                     std::function<void(int)> onTap, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LoadTable"));
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(table(false, rows, total, labelHeader, onTap));

    auto *heading = new QWidget(this);
    auto *hrow = new QHBoxLayout(heading);
    hrow->setContentsMargins(4, 16, 4, 8);
    hrow->setSpacing(8);
    auto *bolt = new IconLabel(QStringLiteral("bolt"), 20, heading);
    bolt->setTone("warn");
    hrow->addWidget(bolt);
    auto *title = new QLabel(QStringLiteral("جدول الأحمال العالية"), heading);
    title->setTextFormat(Qt::PlainText);
    title->setFont(t.font(16, QFont::ExtraBold));
    colour(title, t.pal.ink);
    hrow->addWidget(title, 1);
    col->addWidget(heading);

    col->addWidget(table(true, rows, total, labelHeader, onTap));

    auto *grand = new QFrame(this);
    grand->setObjectName(QStringLiteral("LoadGrandTotal"));
    const qreal r = theme::rr(12);
    // The selector names this frame, so the labels inside it do not inherit the background and
    // rounding.
    grand->setStyleSheet(QStringLiteral("QFrame#LoadGrandTotal { background: %1; border-radius: %2px; }")
                             .arg(theme::alpha(t.pal.soft, 0.35).name(QColor::HexArgb))
                             .arg(r));
    auto *grow = new QHBoxLayout(grand);
    grow->setContentsMargins(16, 12, 16, 12);
    auto *glabel = new QLabel(QStringLiteral("المجموع الكلي (العادي والأحمال العالية)"), grand);
    glabel->setTextFormat(Qt::PlainText);
    glabel->setWordWrap(true);
    glabel->setFont(t.font(15, QFont::ExtraBold));
    colour(glabel, t.pal.ink);
    grow->addWidget(glabel, 1);
    // The direction mark is added even when the total is 0, which grandTotalText() relies on when
    // it drops the first character.
    m_grand = new QLabel(rlm + format::moneyIqd(total.home + total.commercial + total.agricultural
                                                + total.government + total.industrial + total.highCommercial),
                         grand);
    m_grand->setTextFormat(Qt::PlainText);
    m_grand->setFont(t.font(16, QFont::ExtraBold));
    colour(m_grand, t.pal.accent);
    grow->addWidget(m_grand);
    col->addSpacing(12);
    col->addWidget(grand);
}

// Builds one card and appends its lines to the matching list: header first, then the rows, then
// the foot, so row i is found at i + 1. The card owns the lines; the list only points to them.
QWidget *LoadTable::table(bool high, const QList<Row> &rows, const models::LoadSums &total,
                          const QString &labelHeader, const std::function<void(int)> &onTap)
{
    auto *card = new TableCard(this);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QList<LoadLine *> &lines = m_lines[high ? 1 : 0];
    const QStringList head = high ? QStringList{labelHeader, QStringLiteral("صناعي"), QStringLiteral("تجاري"),
                                                QStringLiteral("الكلي")}
                                  : QStringList{labelHeader,          QStringLiteral("المنزلي"),
                                                QStringLiteral("التجاري"), QStringLiteral("الزراعي"),
                                                QStringLiteral("الحكومي"), QStringLiteral("الكلي")};
    lines << new LoadLine(head, {.head = true}, card);
    col->addWidget(lines.last());
    col->addWidget(rule(card, 0, 1));
    for (int i = 0; i < rows.size(); ++i) {
        const models::LoadSums &s = rows[i].second;
        // Fading looks at this table's classes alone. A row with home 5000 and no high loads is
        // normal in the first table and faded in the second.
        const qint64 own = high ? s.industrial + s.highCommercial
                                : s.home + s.commercial + s.agricultural + s.government;
        auto *line = new LoadLine(high ? highCells(rows[i].first, s) : ordinaryCells(rows[i].first, s),
                                  {.faded = own == 0}, card);
        // The handler is copied because onTap is a reference that ends with the constructor. The
        // index is the row's place in the caller's list, the same in both tables.
        if (onTap)
            line->setOnTap([onTap, i] { onTap(i); });
        lines << line;
        col->addWidget(line);
        col->addWidget(rule(card, 16, 0.5));
    }
    QStringList foot = high ? highCells(QStringLiteral("المجموع"), total)
                            : ordinaryCells(QStringLiteral("المجموع"), total);
    // In the foot an empty column reads 0 instead of a dash. The label cell passes through the
    // loop unchanged, as it is not a dash.
    for (QString &c : foot)
        if (c == QStringLiteral("—"))
            c = QStringLiteral("0");
    lines << new LoadLine(foot, {.foot = true}, card);
    col->addWidget(lines.last());
    return card;
}

// Any index other than 0 selects the high-load table.
QList<LoadLine *> LoadTable::lines(int table) const { return m_lines[table == 0 ? 0 : 1]; }

QString LoadTable::grandTotalText() const { return m_grand->text().mid(1); }

} // namespace ui
