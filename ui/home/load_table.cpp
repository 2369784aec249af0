#include "ui/home/load_table.h"

#include "core/format.h"
#include "core/theme.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/figure.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/motion.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ui {

namespace {

const QChar rlm(0x200F);

QString cell(qint64 amount) { return amount == 0 ? QStringLiteral("—") : format::money(amount); }

void colour(QLabel *l, const QColor &c)
{
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexArgb)));
}

QStringList ordinaryCells(const QString &label, const models::LoadSums &s)
{
    return {label, cell(s.home), cell(s.commercial), cell(s.agricultural), cell(s.government),
            cell(s.home + s.commercial + s.agricultural + s.government)};
}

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
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }
};

QFrame *rule(QWidget *parent, int indent, qreal opacity)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setContentsMargins(0, 0, 0, 0);
    const QColor c = theme::alpha(theme::current().pal.line, opacity);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(c.name(QColor::HexArgb)));
    if (indent == 0)
        return line;
    auto *holder = new QFrame(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(indent, 0, indent, 0);
    row->addWidget(line);
    holder->setFixedHeight(1);
    return holder;
}

} // namespace

// ---- LoadLine ------------------------------------------------------------------------

LoadLine::LoadLine(const QStringList &cells, Flags flags, QWidget *parent)
    : QWidget(parent)
    , m_flags(flags)
{
    setObjectName(QStringLiteral("LoadLine"));
    tapWith(this, [this] { tap(); }, [this] { return bool(m_tap); });
    const theme::Theme &t = theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    const QFont font = flags.head ? t.font(13.5, QFont::ExtraBold)
                                  : t.font(15, flags.foot ? QFont::ExtraBold : QFont::DemiBold);
    const QColor text = flags.head ? t.pal.muted : flags.faded ? theme::alpha(t.pal.muted, 0.6) : t.pal.ink;
    for (int i = 0; i < cells.size(); ++i) {
        // A long name gives way with an ellipsis; amounts keep their room.
        QLabel *l = i == 0 ? new ElidedLabel(this) : new QLabel(this);
        l->setTextFormat(Qt::PlainText);
        // Amounts are digits: keep them in the line's own direction.
        l->setText(i == 0 ? cells[i] : rlm + cells[i]);
        l->setFont(font);
        l->setMinimumWidth(0);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setAlignment(Qt::AlignVCenter | (i == 0 ? Qt::AlignLeading : Qt::AlignHCenter));
        const bool last = i == cells.size() - 1 && !flags.head;
        colour(l, last ? t.pal.accent : text);
        row->addWidget(l, 1);
        m_cells << l;
    }
}

QStringList LoadLine::texts() const
{
    QStringList out;
    for (const QLabel *l : m_cells)
        out << (l->text().startsWith(rlm) ? l->text().mid(1) : l->text());
    return out;
}

void LoadLine::setOnTap(std::function<void()> tap)
{
    m_tap = std::move(tap);
    setCursor(m_tap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_tap ? Qt::StrongFocus : Qt::NoFocus);
}

void LoadLine::tap()
{
    if (m_tap)
        m_tap();
}

void LoadLine::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    QPainter p(this);
    if (m_flags.foot) {
        // The foot closes its card: its lower corners follow the card's.
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = theme::rr(t.cardRadius);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 0, -1, -1), r, r);
        path.addRect(QRectF(1, 0, width() - 2, qMin<qreal>(height() / 2.0, r + 1)));
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path.simplified(), theme::alpha(t.pal.soft, 0.35));
    }
    if (m_tap && (m_hover || hasFocus()))
        p.fillRect(rect(), theme::alpha(t.pal.soft, hasFocus() ? 0.6 : 0.4));
}

void LoadLine::enterEvent(QEnterEvent *)
{
    m_hover = true;
    if (m_tap)
        update();
}

void LoadLine::leaveEvent(QEvent *)
{
    m_hover = false;
    if (m_tap)
        update();
}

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
        const qint64 own = high ? s.industrial + s.highCommercial
                                : s.home + s.commercial + s.agricultural + s.government;
        auto *line = new LoadLine(high ? highCells(rows[i].first, s) : ordinaryCells(rows[i].first, s),
                                  {.faded = own == 0}, card);
        if (onTap)
            line->setOnTap([onTap, i] { onTap(i); });
        lines << line;
        col->addWidget(line);
        col->addWidget(rule(card, 16, 0.5));
    }
    QStringList foot = high ? highCells(QStringLiteral("المجموع"), total)
                            : ordinaryCells(QStringLiteral("المجموع"), total);
    for (QString &c : foot)
        if (c == QStringLiteral("—"))
            c = QStringLiteral("0");
    lines << new LoadLine(foot, {.foot = true}, card);
    col->addWidget(lines.last());
    return card;
}

QList<LoadLine *> LoadTable::lines(int table) const { return m_lines[table == 0 ? 0 : 1]; }

QString LoadTable::grandTotalText() const { return m_grand->text().mid(1); }

// ---- LoadCard ------------------------------------------------------------------------

LoadCard::LoadCard(const QString &title, const models::LoadSums &sums, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LoadCard"));
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    titleLabel->setFont(t.font(15.5, QFont::ExtraBold));
    colour(titleLabel, t.pal.ink);
    row->addWidget(titleLabel, 1);
    const qint64 whole = sums.home + sums.commercial + sums.agricultural + sums.government + sums.industrial
                         + sums.highCommercial;
    m_total = new QLabel(whole == 0 ? QStringLiteral("—") : rlm + format::moneyIqd(whole), this);
    m_total->setTextFormat(Qt::PlainText);
    m_total->setFont(t.font(16, QFont::ExtraBold));
    colour(m_total, whole == 0 ? t.pal.muted : t.pal.accent);
    row->addWidget(m_total);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing);
    }
    col->addLayout(row);
    if (whole == 0)
        return;
    col->addSpacing(8);
    auto *run = new QWidget(this);
    auto *flow = new FlowLayout(run, 18, 6);
    const QList<QPair<QString, qint64>> figures = {
        {QStringLiteral("المنزلي"), sums.home},
        {QStringLiteral("التجاري"), sums.commercial},
        {QStringLiteral("الزراعي"), sums.agricultural},
        {QStringLiteral("الحكومي"), sums.government},
        {QStringLiteral("أحمال عالية — صناعي"), sums.industrial},
        {QStringLiteral("أحمال عالية — تجاري"), sums.highCommercial},
    };
    for (const auto &[label, amount] : figures) {
        if (amount == 0)
            continue;
        flow->addWidget(new Figure(label, format::money(amount), false, run));
        m_figureLabels << label;
    }
    col->addWidget(run);
}

QString LoadCard::totalText() const
{
    const QString text = m_total->text();
    return text.startsWith(rlm) ? text.mid(1) : text;
}

void LoadCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme &t = theme::current();
    const qreal r = theme::rr(t.cardRadius);
    p.setPen(QPen(t.pal.cardBorder, 1));
    p.setBrush(t.pal.card);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

} // namespace ui
