/*
 * Shows one cost as a pressable card in a wide or a narrow layout and reports what the user does
 * through three callbacks. The constructor builds the widgets once for the chosen layout; fill()
 * then writes the current cost into them, and setCost() runs it again only when something shown
 * has changed. The tile changes no record itself: selecting, opening and deleting go to onSelect,
 * onOpen and onDelete, which may be unset. Mouse and keyboard lead to the same callbacks under the
 * same conditions.
 */
#include "ui/costs/cost_tile.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/records/cost_types.h"
#include "ui/costs/cost_labels.h"
#include "ui/costs/cost_summary.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/labels.h"
#include "ui/frame/status_chip.h"
#include "ui/frame/transferred_tag.h"
#include <QPushButton> // ui/frame/dialogs.h holds QPointer<QPushButton> inline
#include "ui/frame/dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace ui {

using models::Cost;

namespace {

using cost_labels::colour;

const QString kDot = QStringLiteral("  •  ");

// A wrapping text of a tile that remembers its height at the widths it was
// asked: a column that lays its tiles out again (a new cost at the top) asks
// every tile's texts their height for their width several times over, and a
// label lays its text out anew at each question.
class WrappedText : public QLabel
{
public:
    // Plain text keeps characters such as < in a record from being read as markup.
    explicit WrappedText(const QFont &font, QWidget *parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setFont(font);
        setWordWrap(true);
    }
    // QLabel::setText is not virtual, so a new text is noticed here by comparing it with the one
    // the heights were measured for. A known width returns its stored height; any other is
    // measured and added.
    int heightForWidth(int width) const override
    {
        const QString shown = text();
        if (shown != m_text) {
            m_text = shown;
            m_heights.clear();
        }
        for (const QPair<int, int> &h : std::as_const(m_heights))
            if (h.first == width)
                return h.second;
        const int height = QLabel::heightForWidth(width);
        // Holds four widths and drops the one measured first. After 300, 310, 320 and 330, asking
        // for 340 forgets 300, even if 300 was asked again in between.
        if (m_heights.size() >= 4)
            m_heights.removeFirst();
        m_heights.append({width, height});
        return height;
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // Another font or style measures the text anew.
        m_heights.clear();
        QLabel::changeEvent(event);
    }

private:
    // Mutable because heightForWidth() is const and still fills the cache.
    mutable QString m_text;
    mutable QList<QPair<int, int>> m_heights;
};

// A cut line shows its whole text as a tooltip.
void setFull(ElidedLabel *label, const QString &text)
{
    label->setText(text);
    label->setToolTip(text);
}

// The round badge of a cost type's group, painted (a style sheet per tile
// costs more than the tile).
class GroupBadge : public QWidget
{
public:
    explicit GroupBadge(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(44, 44);
    }
    void setIcon(const QString &icon)
    {
        m_icon = icon;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &p = PaletteOf::pal();
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(theme::alpha(p.accent, 0.12));
        g.drawEllipse(QRectF(rect()));
        // The inset of 11 on each side of the 44 px badge leaves a 22 px square, the size passed
        // for the icon.
        icons::draw(g, QRectF(rect()).adjusted(11, 11, -11, -11), m_icon, p.accent, 22);
    }

private:
    QString m_icon;
};

} // namespace

// A type labelled X with meter size 40 reads "X (40)"; without a size the label stands alone.
QString CostTile::typeLine(const Cost &cost)
{
    QString line = models::CostType::of(cost.type).label;
    if (!cost.meterSize.isEmpty())
        line += QStringLiteral(" (") + cost.meterSize + QLatin1Char(')');
    return line;
}

// Parts that are 0 are left out, and a breakdown appears only from two parts on. Meter 20000 with
// labour 5000 gives two entries joined by the dot; meter 20000 alone gives an empty string, and
// fill() then hides the line.
QString CostTile::partsLine(const Cost &cost)
{
    QStringList parts;
    for (models::CostPart p : models::costParts())
        if (const qint64 a = cost.part(p))
            parts << models::label(p) + QLatin1Char(' ') + format::money(a);
    return parts.size() >= 2 ? parts.join(kDot) : QString();
}

// The wide form starts with the type because the wide tile has no type label of its own. The
// narrow one shows the type in m_type and shortens the date and the account here.
QString CostTile::detailLine(const Cost &cost, bool wide)
{
    QStringList items;
    if (wide) {
        items << typeLine(cost) << format::dayLabel(cost.date);
        if (!cost.accountNo.isEmpty())
            items << u"حساب "_s + cost.accountNo;
    } else {
        items << format::dayShort(cost.date);
        if (!cost.accountNo.isEmpty())
            items << cost.accountNo;
    }
    if (cost.meterSwap)
        items << u"إبدال مقياس"_s;
    return items.join(kDot);
}

// `wide` is fixed for the tile's life, since it decides which widgets exist and of which class.
// Every widget that fill() touches must be made before the call at the end.
CostTile::CostTile(const Cost &cost, std::optional<bool> selected, bool wide, QWidget *parent)
    : QWidget(parent)
    , m_cost(cost)
    , m_selected(selected)
    , m_wide(wide)
{
    setObjectName(QStringLiteral("CostTile"));
    markPressable(this);
    setFocusPolicy(Qt::TabFocus);
    const theme::Theme &t = theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(wide ? 14 : 10, 12, wide ? 18 : 12, 12);
    row->setSpacing(wide ? 12 : 8);

    m_check = new QCheckBox(this);
    m_check->setObjectName(QStringLiteral("select"));
    m_check->setAccessibleName(u"تحديد"_s);
    // clicked comes from the user only. toggled would also fire on the setChecked() in fill() and
    // report the tile's own refresh as a choice.
    connect(m_check, &QCheckBox::clicked, this, [this](bool on) {
        if (onSelect)
            onSelect(on);
    });
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    // Stands in for the checkbox as a small start margin; fill() shows exactly one of the two.
    m_gap = new QWidget(this);
    m_gap->setFixedWidth(12);
    row->addWidget(m_gap);

    m_badge = new GroupBadge(this);
    m_badge->setObjectName(QStringLiteral("badge"));
    // The narrow tile keeps its badge hidden rather than doing without, as fill() sets the icon in
    // both layouts.
    if (wide)
        row->addWidget(m_badge, 0, Qt::AlignVCenter);
    else
        m_badge->hide();

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_name = wide ? label({}, t.font(17, QFont::Bold), nullptr, this) : new ElidedLabel(this);
    m_name->setObjectName(QStringLiteral("name"));
    if (!wide)
        m_name->setFont(t.font(15.5, QFont::Bold));
    texts->addWidget(m_name);
    if (!wide) {
        m_type = new ElidedLabel(this);
        m_type->setFont(t.font(12.5, QFont::DemiBold));
        m_type->setObjectName(QStringLiteral("type"));
        texts->addWidget(m_type);
    } else {
        m_type = nullptr;
    }
    // The cast gives both branches a common type; pointers to two different subclasses of QLabel
    // have none by themselves.
    m_detail = wide ? static_cast<QLabel *>(new WrappedText(t.font(13), this)) : new ElidedLabel(this);
    m_detail->setObjectName(QStringLiteral("detail"));
    if (!wide)
        m_detail->setFont(t.font(12));
    texts->addWidget(m_detail);
    m_parts = new WrappedText(t.font(wide ? 12.5 : 11.5), this);
    m_parts->setObjectName(QStringLiteral("parts"));
    // Room for two lines at most: a line spacing of 16 gives 34 px. Further lines are cut.
    if (!wide)
        m_parts->setMaximumHeight(m_parts->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(m_parts);
    row->addLayout(texts, 1);

    m_amount = label({}, t.font(wide ? 17 : 16, QFont::Bold), nullptr, this);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_amount->setLayoutDirection(Qt::LeftToRight);
    m_stateSlot = new QHBoxLayout;
    m_stateSlot->setContentsMargins(0, 0, 0, 0);
    if (wide) {
        row->addLayout(m_stateSlot);
        row->addWidget(m_amount, 0, Qt::AlignVCenter);
    } else {
        auto *end = new QVBoxLayout;
        end->setSpacing(6);
        // AlignAbsolute keeps the amount at the left edge in a right-to-left layout too, where a
        // bare AlignLeft would be mirrored.
        end->addWidget(m_amount, 0, Qt::AlignLeft | Qt::AlignAbsolute);
        end->addLayout(m_stateSlot);
        row->addLayout(end);
    }
    fill();
}

namespace {

// Everything a tile shows of a cost.
bool sameCost(const Cost &a, const Cost &b)
{
    // A field the tile comes to show or act on must be added here. Otherwise setCost() takes a
    // record that differs only in that field for the old one and leaves both the display and
    // m_cost as they were.
    return a.id == b.id && a.meterSwap == b.meterSwap && a.sheetId == b.sheetId && a.date == b.date
           && a.type == b.type && a.accountNo == b.accountNo && a.name == b.name && a.amount == b.amount
           && a.meterSize == b.meterSize && a.parts == b.parts && a.transferId == b.transferId
           && a.transferDate == b.transferDate && a.ready == b.ready && a.scope == b.scope;
}

} // namespace

// An absent `selected` differs from false: going from one to the other refills the tile and swaps
// the checkbox with the gap.
void CostTile::setCost(const Cost &cost, std::optional<bool> selected)
{
    // A reload of 2,000 costs offers each tile its cost again: the unchanged
    // ones neither lay out nor repaint.
    if (selected == m_selected && sameCost(cost, m_cost))
        return;
    m_cost = cost;
    m_selected = selected;
    fill();
}

// Runs once from the constructor and again from setCost(), so it must set both sides of each
// condition and not rely on a fresh widget.
void CostTile::fill()
{
    const theme::Theme &t = theme::current();
    const Cost &c = m_cost;
    m_check->setVisible(m_selected.has_value());
    m_check->setChecked(m_selected.value_or(false));
    m_gap->setVisible(!m_selected.has_value());

    const models::CostType &type = models::CostType::of(c.type);
    static_cast<GroupBadge *>(m_badge)->setIcon(cost_summary::groupIcon(type.group));

    const QString name = c.name.isEmpty() ? u"بدون اسم"_s : c.name;
    // The actual class tells the layouts apart: the narrow tile has an ElidedLabel, which also
    // gets the full text as its tooltip.
    if (auto *e = dynamic_cast<ElidedLabel *>(m_name))
        setFull(e, name);
    else
        m_name->setText(name);
    colour(m_name, c.name.isEmpty() ? t.pal.muted : t.pal.ink);
    if (m_type) {
        setFull(static_cast<ElidedLabel *>(m_type), typeLine(c));
        colour(m_type, t.pal.accent);
    }
    if (auto *e = dynamic_cast<ElidedLabel *>(m_detail))
        setFull(e, detailLine(c, m_wide));
    else
        m_detail->setText(detailLine(c, m_wide));
    colour(m_detail, t.pal.muted);
    const QString parts = partsLine(c);
    m_parts->setText(parts);
    m_parts->setVisible(!parts.isEmpty());
    colour(m_parts, t.pal.muted);
    m_amount->setText(format::moneyIqd(c.amount));
    colour(m_amount, t.pal.accent);

    // The state slot: transferred tag, ready chip or the delete button.
    if (m_state) {
        // The old widget is hidden at once, as deleteLater() waits for the event loop, and that
        // delay lets a delete button whose click led here finish its signal. Clearing m_delete
        // with it keeps the Delete key from acting for a button that is gone.
        m_stateSlot->removeWidget(m_state);
        m_state->hide();
        m_state->deleteLater();
        m_state = nullptr;
        m_delete = nullptr;
    }
    // Transferred wins over ready, and only a cost that is neither gets a delete button. A
    // transfer without a date, or with an empty one, falls back to the plain status chip.
    if (c.transferId) {
        if (c.transferDate && !c.transferDate->isEmpty())
            m_state = new TransferredTag(*c.transferDate, !m_wide, this);
        else
            m_state = new StatusChip(models::SheetStatus::transferred, this);
    } else if (c.ready) {
        m_state = new StatusChip(models::SheetStatus::ready, this);
    } else {
        m_delete = iconButton(QStringLiteral("delete_outline"), 22, this);
        m_delete->setObjectName(QStringLiteral("delete"));
        m_delete->setToolTip(u"حذف"_s);
        m_delete->setAccessibleName(u"حذف"_s);
        m_delete->setStyleSheet(m_delete->styleSheet() +
                                QStringLiteral(" color: %1;").arg(t.pal.danger.name(QColor::HexArgb)));
        connect(m_delete, &QPushButton::clicked, this, [this] {
            if (onDelete)
                onDelete();
        });
        // Both pointers name the same button: m_state for the exchange above, m_delete for the key
        // handler and deleteButton().
        m_state = m_delete;
    }
    m_stateSlot->addWidget(m_state, 0, Qt::AlignVCenter);
    // The hand appears under the same condition by which a click or Enter opens the cost.
    setCursor(c.editable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void CostTile::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(hasFocus() ? t.pal.accent : t.pal.cardBorder, hasFocus() ? 2 : 1));
    g.setBrush(t.pal.card);
    // The inset of 1 is half the 2 px focus pen, so the thicker border stays inside the widget as
    // well.
    g.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), t.cardRadius, t.cardRadius);
}

void CostTile::mouseReleaseEvent(QMouseEvent *e)
{
    // Qt sends the release to the widget that took the press, even when the pointer has left it.
    // The position test lets the user slide off the tile to cancel.
    if (rect().contains(e->position().toPoint()) && m_cost.editable() && onOpen)
        onOpen();
}

// The handled keys return without the base class, so they count as used even when the cost cannot
// be opened, selected or deleted, and do not travel on to the parent.
void CostTile::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_cost.editable() && onOpen)
            onOpen();
        return;
    case Qt::Key_Space:
        // Reports the opposite of the current state and leaves the tile as it is; the checkbox
        // follows when setCost() brings the new value. A tile without a selection ignores Space.
        if (m_selected && onSelect)
            onSelect(!*m_selected);
        return;
    case Qt::Key_Delete:
        if (m_delete && onDelete)
            onDelete();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

} // namespace ui
