/*
 * Builds and paints one bill's row as a card. build() creates the labels, chips and delete button
 * from m_bill and the current palette; the constructor, setBill() and a theme change run it, so
 * child pointers last only until the next rebuild. It ends in placeAmount(), which resizeEvent()
 * runs again to move the amount between two layouts by width, while minimumSizeHint() lets the
 * tile shrink far enough for that move. The delete button leads to askDelete(), a coroutine that
 * asks first and then deletes through the Repo.
 */
#include "ui/readers/bill_tile.h"

#include "core/format.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/motion.h"
#include "ui/readers/chip.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

QLabel *plainLabel(const QString &text, qreal px, int weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Plain text keeps markup characters in a bill's data from being read as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return l;
}

// A fresh bill leaves the switch for the muted colour. With no default case, compilers that check
// enum switches can warn when a status is added.
QColor statusColor(models::BillStatus s)
{
    const Palette &pal = PaletteOf::pal();
    switch (s) {
    case models::BillStatus::posted:
        return pal.accent;
    case models::BillStatus::checked:
        return pal.success;
    case models::BillStatus::fresh:
        break;
    }
    return pal.muted;
}

} // namespace

// Three conditions must hold together: the caller allows edits, the bill has no day, and its
// status is still fresh.
bool BillTile::deletable(const models::Bill &bill, bool editable)
{
    return editable && !bill.dayId && bill.status == models::BillStatus::fresh;
}

QString BillTile::deleteMessage(const models::Bill &bill)
{
    return QStringLiteral("تُحذف القائمة ") + format::isolate(bill.accountNo) + QStringLiteral(" (") + format::moneyIqd(bill.amount) +
           QStringLiteral(").");
}

// Without onTap the tile gets no focus policy or hand cursor. The trailing control is a raw
// pointer that rebuilds use again, so it must not be deleted while the tile can still rebuild.
BillTile::BillTile(const models::Bill &bill, bool editable, QWidget *trailing, std::function<void()> onTap,
                   QWidget *parent)
    : QWidget(parent)
    , m_bill(bill)
    , m_editable(editable)
    , m_trailing(trailing)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("BillTile"));
    setAttribute(Qt::WA_Hover);
    if (m_onTap) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        tapWith(this, [this] {
            if (m_onTap)
                m_onTap();
        });
        new HoverLift(this);
        new Pressable(this);
    }
    build();
    // Colours and fonts are written into the children as they are made, so a new look needs a full
    // rebuild.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { build(); });
}

void BillTile::setBill(const models::Bill &bill)
{
    m_bill = bill;
    build();
}

QString BillTile::timeText() const
{
    // Converted before the day is taken, so day and hour agree: 22:30 UTC at UTC+3 gives 01:30
    // under the next day's label.
    const QDateTime local = m_bill.takenAt.toLocalTime();
    return format::dayLabel(format::dayKey(local.date())) + QLatin1Char(' ') + format::two(local.time().hour()) +
           QLatin1Char(':') + format::two(local.time().minute());
}

void BillTile::build()
{
    // Rebuilt whole on a change of the bill or the look; the trailing
    // control is the caller's and survives.
    const bool hadFocus = m_delete && m_delete->hasFocus();
    // Detached before the sweep below, which would otherwise delete it with the other child
    // widgets.
    if (m_trailing)
        m_trailing->setParent(nullptr);
    // Direct children only: nested widgets die with their parents, and listing them too would
    // delete them twice.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    // A widget refuses a second layout while it has one. The old row and the line below it go with
    // this one.
    delete layout();
    m_chips.clear();
    m_delete = nullptr;

    const Palette &pal = PaletteOf::pal();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 14, 12);
    outer->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    outer->addLayout(row);
    m_row = row;
    m_below = new QHBoxLayout;
    m_below->setContentsMargins(0, 0, 0, 0);
    m_below->addStretch(1);
    outer->addLayout(m_below);
    auto *col = new QVBoxLayout;
    col->setSpacing(6);
    m_account = plainLabel(m_bill.accountNo, 16, QFont::Bold, pal.ink, this);
    m_account->setObjectName(QStringLiteral("BillAccount"));
    // An account number reads left to right, at the start of the row.
    m_account->setLayoutDirection(Qt::LeftToRight);
    m_account->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    m_account->setText(QChar(0x202A) + m_bill.accountNo + QChar(0x202C));
    // The account's own width is ignored, so a long number can't widen the row; the chips set the
    // column's narrowest width, which placeAmount() counts on.
    m_account->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(m_account);

    m_chipRow = new QWidget(this);
    auto *flow = new FlowLayout(m_chipRow, 6, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    m_chips << new Chip(models::billTypeLabel(m_bill.accountType), pal.accent2, m_chipRow);
    m_chips << new Chip(models::label(m_bill.pay), m_bill.pay == models::PayKind::cash ? pal.success : pal.accent,
                        m_chipRow);
    if (m_bill.partial)
        m_chips << new Chip(QStringLiteral("قسط"), partialColor(), m_chipRow);
    if (m_bill.dayId)
        m_chips << new Chip(models::label(m_bill.status), statusColor(m_bill.status), m_chipRow);
    for (Chip *c : m_chips)
        flow->addWidget(c);
    auto *time = plainLabel(timeText(), 12.5, QFont::DemiBold, pal.muted, m_chipRow);
    time->setObjectName(QStringLiteral("BillTime"));
    flow->addWidget(time);
    col->addWidget(m_chipRow);
    row->addLayout(col, 1);

    // A right-to-left mark keeps the dinar suffix on the reading side.
    m_amount = plainLabel(QChar(0x200F) + format::moneyIqd(m_bill.amount), 16, QFont::ExtraBold, pal.ink, this);
    m_amount->setObjectName(QStringLiteral("BillAmount"));
    // placeAmount() and minimumSizeHint() read this minimum as the amount's width.
    m_amount->setMinimumWidth(m_amount->sizeHint().width()); // whole, never shortened
    m_below->addWidget(m_amount); // under the row until the width is known (placeAmount)
    if (m_trailing) {
        m_trailing->setParent(this);
        row->addWidget(m_trailing);
        // Changing a widget's parent hides it, so it has to be shown again after each rebuild.
        m_trailing->show();
    }
    if (deletable(m_bill, m_editable)) {
        m_delete = iconButton(QStringLiteral("delete_outline"), 22, this);
        m_delete->setObjectName(QStringLiteral("BillDelete"));
        m_delete->setToolTip(QStringLiteral("حذف القائمة"));
        m_delete->setAccessibleName(QStringLiteral("حذف القائمة"));
        m_delete->setFocusPolicy(Qt::StrongFocus);
        m_delete->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 2px solid transparent; }"
                                               " QPushButton:focus { border: 2px solid %2; }")
                                    .arg(pal.danger.name(QColor::HexArgb), pal.accent.name(QColor::HexArgb)));
        connect(m_delete, &QPushButton::clicked, this, &BillTile::askDelete);
        row->addWidget(m_delete);
        if (hadFocus)
            m_delete->setFocus();
    }
    placeAmount();
    update();
}

// For example, margins of 30, chips of 80, a gap of 10 and an amount of 120 need 240; a 34-wide
// delete button with its gap makes 284. At 284 the amount stands beside the account, at 283 under
// the row.
void BillTile::placeAmount()
{
    if (!m_amount || !m_row)
        return;
    // Beside the account when the row has room for the account's column at
    // its narrowest, the whole amount and what follows it.
    const QMargins m = layout()->contentsMargins();
    int need = m.left() + m.right() + m_chipRow->minimumSizeHint().width() + m_row->spacing()
               + m_amount->minimumWidth();
    for (QWidget *w : {m_trailing, static_cast<QWidget *>(m_delete)})
        if (w)
            need += m_row->spacing() + w->sizeHint().width();
    const bool beside = width() >= need;
    const bool isBeside = m_row->indexOf(m_amount) >= 0;
    // Nothing moves when the amount already stands in the right layout, which spares needless
    // relayouts during a resize.
    if (beside == isBeside && (beside || m_below->indexOf(m_amount) >= 0))
        return;
    m_row->removeWidget(m_amount);
    m_below->removeWidget(m_amount);
    // Index 1 is just after the account column, ahead of the trailing control and the delete
    // button.
    if (beside)
        m_row->insertWidget(1, m_amount);
    else
        m_below->addWidget(m_amount);
}

// With the amount in the row, the layout's minimum includes it and would stop the tile from
// getting narrow enough to move it down. So its width and gap come off: 284 less 130 gives 154,
// but never less than the margins plus the amount, here 150.
QSize BillTile::minimumSizeHint() const
{
    QSize s = QWidget::minimumSizeHint();
    if (m_amount && m_row && m_row->indexOf(m_amount) >= 0) {
        const QMargins m = layout()->contentsMargins();
        s.setWidth(qMax(s.width() - m_amount->minimumWidth() - m_row->spacing(),
                        m.left() + m.right() + m_amount->minimumWidth()));
    }
    return s;
}

void BillTile::resizeEvent(QResizeEvent *)
{
    placeAmount();
}

void BillTile::askDelete()
{
    // One question at a time: the flag holds from the click until the coroutine ends.
    if (m_busy)
        return;
    m_busy = true;
    QPointer<BillTile> self(this);
    // Copied, since setBill() may replace m_bill while the dialog is open; the bill deleted is the
    // one the question named.
    const models::Bill bill = m_bill;
    // The lambda captures nothing on purpose: parameters are copied into the coroutine frame,
    // while captures would die with the temporary lambda at the first suspension. The QPointer is
    // checked after each wait because the tile may be gone by then.
    [](QPointer<BillTile> self, models::Bill bill) -> QCoro::Task<> {
        // Tasks named before they are awaited (see docs/architecture.md).
        QCoro::Task<bool> asked = confirmDialog(self, QStringLiteral("حذف"), BillTile::deleteMessage(bill),
                                                QStringLiteral("حذف القائمة"), true);
        const bool yes = co_await asked;
        if (yes && self) {
            const Action remove = action([bill] { Repo::instance().deleteBill(bill); });
            QCoro::Task<bool> removing = attempt(self, remove);
            co_await removing;
        }
        if (self)
            self->m_busy = false;
    }(self, bill);
}

void BillTile::paintEvent(QPaintEvent *)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(cardTransform(this));
    const qreal r = theme::rr(16);
    // The half-pixel inset keeps a 1-pixel border on whole pixels: at width 300 the path runs from
    // 0.5 to 299.5 and the pen covers 0 to 300.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(hasFocus() ? pal.accent : pal.cardBorder, hasFocus() ? 2 : 1));
    p.setBrush(pal.card);
    p.drawRoundedRect(box, r, r);
}

} // namespace ui
