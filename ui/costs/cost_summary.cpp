/*
 * Turns a list of costs into totals for display and paints one of those summaries as a card. The
 * functions in cost_summary only compute: one sums fixed parts across the costs, one groups the
 * costs by kind label, and one maps a type's group to an icon name. CostKindsCard runs the
 * grouping once while it is constructed and lays out a row per kind from the stored result, so a
 * card is a snapshot and a changed list needs a new card.
 */
#include "ui/costs/cost_summary.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/records/cost_types.h"
#include "ui/frame/labels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

using models::CostPart;

namespace cost_summary {

// Each field sums its parts over the whole list, so a field may cover several parts. With
// closeHome 5000 on one cost and closeCommercial 7000 on another, the closing field shows 12000.
QList<StatItem> costFieldStats(const QList<models::Cost> &costs)
{
    struct Field
    {
        const char *label;
        QList<CostPart> parts;
        const char *icon;
    };
    // Built on the first call and kept. The labels are Arabic UTF-8 and the icon names plain
    // ASCII, hence the two different conversions below.
    static const Field fields[] = {
        {"قيمة المقياس", {CostPart::meter}, "electric_meter"},
        {"أجور العمل", {CostPart::labor}, "handyman"},
        {"أجور الكشف", {CostPart::inspection}, "fact_check"},
        {"إبدال الاسم", {CostPart::rename}, "badge"},
        {"الغلق", {CostPart::closeHome, CostPart::closeCommercial}, "lock"},
    };
    QList<StatItem> out;
    for (const Field &f : fields) {
        qint64 sum = 0;
        for (const models::Cost &c : costs)
            for (CostPart p : f.parts)
                sum += c.part(p);
        out.append({QString::fromUtf8(f.label), sum, QString::fromLatin1(f.icon)});
    }
    return out;
}

// Walks the catalogue for the order and, for each new label, scans all costs. Both sides go
// through kindOf, so a cost meets its kind by label and not by type code. Two costs of 3000 and
// 4000 under one label give count 2 and total 7000.
QList<CostKind> costKinds(const QList<models::Cost> &costs, bool mergeClosing)
{
    const auto kindOf = [mergeClosing](const models::CostType &t) { return mergeClosing ? t.countLabel() : t.label; };
    QList<CostKind> out;
    for (const models::CostType &t : models::costTypes()) {
        const QString label = kindOf(t);
        // Several types can share a label once closings are merged. Without this skip the second
        // of them would scan the costs again and add the same row twice.
        if (std::any_of(out.cbegin(), out.cend(), [&](const CostKind &k) { return k.label == label; }))
            continue;
        CostKind kind{label, 0, 0};
        for (const models::Cost &c : costs) {
            if (kindOf(models::CostType::of(c.type)) != label)
                continue;
            ++kind.count;
            kind.total += c.amount;
        }
        // A catalogue kind that no cost uses gets no row, so an empty list of costs gives an empty
        // result.
        if (kind.count > 0)
            out.append(kind);
    }
    return out;
}

QString groupIcon(models::CostGroup group)
{
    switch (group) {
    case models::CostGroup::meter:
        return QStringLiteral("electric_meter");
    case models::CostGroup::smart:
        return QStringLiteral("memory");
    case models::CostGroup::service:
        break;
    }
    return QStringLiteral("description");
}

} // namespace cost_summary

namespace {

// The count of a kind on the accent colour at 9 %.
class CountBadge : public QWidget
{
public:
    CountBadge(int count, QWidget *parent)
        : QWidget(parent)
        , m_text(QString::number(count))
    {
        setFixedHeight(30);
        // Ten pixels of air on each side, but at least 40 wide: a 15 px number gets 40, a 35 px
        // number gets 55.
        setMinimumWidth(qMax(40, fontMetrics().horizontalAdvance(m_text) + 20));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &p = PaletteOf::pal();
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(theme::alpha(p.accent, 0.09));
        // Capped at half the height, here 15, where the ends become full half circles.
        const qreal r = qMin<qreal>(theme::rr(20), height() / 2.0);
        g.drawRoundedRect(QRectF(rect()), r, r);
        g.setPen(p.accent);
        g.setFont(theme::current().font(14, QFont::Bold));
        g.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

QFrame *rule(QWidget *parent, int indent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setContentsMargins(indent, 0, indent, 0);
    // HexArgb keeps the alpha of the line colour, which the default name() drops. The one indent
    // argument fills both margins.
    line->setStyleSheet(QStringLiteral("background: %1; margin-left: %2px; margin-right: %2px;")
                            .arg(PaletteOf::pal().line.name(QColor::HexArgb))
                            .arg(indent));
    return line;
}

} // namespace

CostKindsCard::CostKindsCard(const QList<models::Cost> &costs, const QString &title, const QString &emptyText,
                             bool mergeClosing, QWidget *parent)
    : QWidget(parent)
    , m_kinds(cost_summary::costKinds(costs, mergeClosing))
{
    setObjectName(QStringLiteral("CostKindsCard"));
    const Palette &p = PaletteOf::pal();
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 14, 18, 14);
    col->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->addWidget(label(title, t.font(16, QFont::Bold), p.ink, this), 1);
    // Counts the costs themselves, not the kinds listed below.
    if (!costs.isEmpty())
        head->addWidget(label(QString::number(costs.size()) + QStringLiteral(" كلفة"), t.font(13), p.muted, this));
    col->addLayout(head);
    col->addWidget(rule(this, 0));

    if (m_kinds.isEmpty())
        col->addWidget(label(emptyText, t.font(14), p.muted, this));
    for (int i = 0; i < m_kinds.size(); ++i) {
        const cost_summary::CostKind &k = m_kinds.at(i);
        // The line goes before every row but the first, so none trails the last row.
        if (i > 0)
            col->addWidget(rule(this, 16));
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new CountBadge(k.count, this));
        QLabel *name = label(k.label, t.font(14.5, 600), p.ink, this);
        name->setObjectName(QStringLiteral("kind"));
        name->setWordWrap(true);
        row->addWidget(name, 1);
        QLabel *sum = label(format::money(k.total) + QStringLiteral(" د.ع"), t.font(14.5, QFont::Bold), p.accent, this);
        sum->setLayoutDirection(Qt::LeftToRight);
        row->addWidget(sum);
        col->addLayout(row);
    }
}

void CostKindsCard::paintEvent(QPaintEvent *)
{
    const Palette &p = PaletteOf::pal();
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(p.cardBorder, 1));
    g.setBrush(p.card);
    const qreal r = theme::current().cardRadius;
    // A 1 px pen is centred on its path; the half pixel inset keeps the whole border inside the
    // widget.
    g.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

} // namespace ui
