/*
 * Shows one bill as a focusable row and turns ticks, clicks and keys into writes to the store or
 * the correction form. A bill enters through setBill, which redraws the tile if needed and sets
 * the box silently. A press on the box or Space goes through the box's toggled signal to tick,
 * which writes by way of the day page when there is one. The page's reload then hands the stored
 * bill back through setBill, so m_bill holds what was last loaded, not what was just pressed.
 */
#include "ui/readers/audit_bill_row.h"
#include "ui/readers/audit_day_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "data/store/repo_error.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/readers/chip.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/readers/audit_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using models::Bill;
using models::BillStatus;

namespace ui {

// ---- AuditBillRow ---------------------------------------------------------------------------

AuditBillRow::AuditBillRow(QWidget *page, const Bill &bill, bool sent, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_bill(bill)
    , m_sent(sent)
{
    setObjectName(QStringLiteral("AuditBillRow"));
    markPressable(this);
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(6);
    m_tileBox = new QVBoxLayout;
    m_tileBox->setContentsMargins(0, 0, 0, 0);
    row->addLayout(m_tileBox, 1);
    m_edit = iconButton(QStringLiteral("edit_outlined"), 22, this);
    m_edit->setObjectName(QStringLiteral("CorrectButton"));
    // The button and the box take no focus, so the keys stay with the row and reach keyPressEvent.
    m_edit->setToolTip(u"تصحيح"_s);
    m_edit->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_edit);
    m_check = new QCheckBox(this);
    m_check->setObjectName(QStringLiteral("TickBox"));
    m_check->setFocusPolicy(Qt::NoFocus);
    m_check->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_check);
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (m_page && m_sent)
            AuditDayPage::edit(m_page, m_bill);
    });
    connect(m_check, &QCheckBox::toggled, this, &AuditBillRow::tick);
    setBill(bill, sent);
}

void AuditBillRow::rebuildTile()
{
    // The old tile is hidden at once because deleteLater leaves it alive until control returns to
    // the event loop; otherwise both tiles could show together.
    if (m_tile) {
        m_tile->hide();
        m_tile->deleteLater();
    }
    m_tile = audit_parts::billTile(m_bill, this);
    m_tileBox->addWidget(m_tile);
}

void AuditBillRow::setBill(const Bill &bill, bool sent)
{
    // Compared before m_bill is overwritten below. A null m_tile makes this false, so the
    // constructor's call builds the first tile.
    const bool same = m_tile && bill.accountNo == m_bill.accountNo && bill.amount == m_bill.amount &&
                      bill.accountType == m_bill.accountType && bill.status == m_bill.status &&
                      bill.partial == m_bill.partial && bill.pay == m_bill.pay;
    m_bill = bill;
    m_sent = sent;
    if (!same)
        rebuildTile();
    m_edit->setVisible(sent);
    m_check->setVisible(sent);
    // Without the blocker, setChecked would emit toggled and tick would write a loaded value back
    // to the store.
    const QSignalBlocker quiet(m_check);
    m_check->setChecked(bill.status != BillStatus::fresh);
}

void AuditBillRow::tick(bool checked)
{
    // A copy, since a reload during the write may replace m_bill.
    const Bill b = m_bill;
    QPointer<AuditBillRow> self(this);
    // The lambda captures nothing: parameters live in the coroutine's frame, while captures would
    // die with the temporary lambda at the first suspension.
    [](QPointer<AuditBillRow> self, Bill b, bool checked) -> QCoro::Task<> {
        QWidget *screen = self && self->m_page ? self->m_page.data() : static_cast<QWidget *>(self.data());
        QPointer<AuditDayPage> day = self ? qobject_cast<AuditDayPage *>(self->m_page.data()) : nullptr;
        const Action act = action([b, checked, day] {
            const auto write = [&] { Repo::instance().setBillChecked(b, checked); };
            if (day)
                day->writeOne(b.id, write);
            else
                write();
        });
        const bool ok = co_await attempt(screen, act);
        // A refusal notifies nobody: the box shows the stored value again.
        if (!ok && self) {
            const QSignalBlocker quiet(self->m_check);
            self->m_check->setChecked(self->m_bill.status != BillStatus::fresh);
        }
    }(self, b, checked);
}

void AuditBillRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        QWidget *list = parentWidget();
        QList<AuditBillRow *> rows;
        for (QWidget *w = list; w; w = w->parentWidget())
            if (auto *page = qobject_cast<AuditDayPage *>(w)) {
                rows = page->rows();
                break;
            }
        // With three rows, Down on the last gives at = 2 and next = 3, so focus stays. A row not
        // found gives at = -1, and Down would then reach row 0 but for the check on at.
        const int at = int(rows.indexOf(this));
        const int next = at + (event->key() == Qt::Key_Down ? 1 : -1);
        if (at >= 0 && next >= 0 && next < rows.size())
            rows.at(next)->setFocus(Qt::TabFocusReason);
        event->accept();
        return;
    }
    case Qt::Key_Space:
        // Auto-repeat is ignored, or holding Space would flip the box and write again and again.
        if (m_sent && !event->isAutoRepeat())
            m_check->toggle();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_sent && m_page)
            AuditDayPage::edit(m_page, m_bill);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AuditBillRow::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(PaletteOf::pal().accent, 2));
    p.setBrush(Qt::NoBrush);
    const qreal r = theme::current().cardRadius;
    // A 2-wide pen reaches 1 to each side of its line, so the inset of 1 keeps the ring within the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
}

void AuditBillRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void AuditBillRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace ui
