/*
 * Shows what is ready to transfer in one scope, with the date, a preview and the transfer itself.
 * The RepoBuilder reads the pending content and passes it to build or update, and both draw it
 * through fill, which also records a key of what it drew so that update can skip a reload that
 * changes nothing. The transfer button carries the content it was drawn from; done asks for
 * confirmation, reads the pending content again and transfers if the two still agree. The chosen
 * date lives in m_date, outside the widgets that fill replaces, and m_busy keeps done from running
 * twice at once.
 */
#include "ui/transfers/new_transfer.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/records/bills.h"
#include "data/store/repo.h"
#include "ui/costs/cost_summary.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/page_body.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/stat_grid.h"
#include "ui/frame/summary_box.h"
#include "ui/frame/summary_heading.h"

#include <QCoro/QCoroSignal>
#include "ui/frame/labels.h"
#include "ui/frame/scroll_body.h"
#include "ui/transfers/closures.h"
#include "ui/transfers/completed_transfers.h"
#include "printing/book_statements.h"
#include "ui/transfers/transfer_page.h"
#include "ui/transfers/transfer_statements.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QDataStream>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ui {

using models::Channel;
using models::TransferScope;
using transfer_page::violations;

namespace {

// Every scope but eOverruns gets overrunCosts, cash and electronic included; fill has texts of its
// own for those two and does not ask here for them.
Channel costChannel(TransferScope s)
{
    return s == TransferScope::eOverruns ? Channel::eOverrunCosts : Channel::overrunCosts;
}

// A dense detail row: bold title over a muted subtitle, an amount at the end.
QWidget *detailRow(const QString &title, bool titleMuted, const QString &subtitle, const QString &trailing,
                   QWidget *parent)
{
    const theme::Theme &t = theme::current();
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("TransferRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 6, 16, 6);
    h->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = label(title, t.font(14.5, QFont::Bold), titleMuted ? "muted" : "ink", row, LabelFit::wrap);
    name->setObjectName(QStringLiteral("RowTitle"));
    texts->addWidget(name);
    auto *sub = label(subtitle, t.font(12.5), "muted", row, LabelFit::wrap);
    sub->setObjectName(QStringLiteral("RowSubtitle"));
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    auto *amount = label(trailing, t.font(14.5, QFont::ExtraBold), "accent", row, LabelFit::wrap);
    amount->setObjectName(QStringLiteral("RowAmount"));
    // Title and subtitle may wrap in the stretching column, but the amount has to stay on one
    // line, so the wrapping set by the label's fit is switched off again.
    amount->setWordWrap(false);
    // Callers pass an empty string for a zero amount; hiding the label also frees its spacing in
    // the row.
    amount->setVisible(!trailing.isEmpty());
    h->addWidget(amount, 0, Qt::AlignVCenter);
    return row;
}

// Lays two widgets side by side from `minWidth` on, else stacked; `firstOnTopWhenStacked`
// chooses which stands on top.
class SwitchRow : public QWidget
{
public:
    // Side by side, a comes first whatever bOnTop says; the flag matters only when stacked, where
    // it puts b above a. Both widgets become children of this row.
    SwitchRow(QWidget *a, QWidget *b, int minWidth, int wideGap, int narrowGap, bool bOnTop, QWidget *parent)
        : QWidget(parent)
        , m_a(a)
        , m_b(b)
        , m_min(minWidth)
        , m_wideGap(wideGap)
        , m_narrowGap(narrowGap)
        , m_bOnTop(bOnTop)
        , m_box(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        m_box->setContentsMargins(0, 0, 0, 0);
        a->setParent(this);
        b->setParent(this);
        // The first call must be forced: m_wide starts as false, so a narrow row would otherwise
        // look already arranged and its box would stay empty.
        arrange(true);
    }
    bool wide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange(false);
    }

private:
    void arrange(bool first)
    {
        // The limit itself counts as wide: with 480, a width of 480 stands side by side and 479 is
        // stacked.
        const bool wide = width() >= m_min;
        // Going from 700 to 600 with a limit of 480 changes nothing here; the box is filled anew
        // just when the width crosses the limit.
        if (!first && wide == m_wide)
            return;
        m_wide = wide;
        // takeAt hands over the layout item, not the widget, so deleting the item leaves m_a and
        // m_b alive as children of this row, ready to be added again.
        while (m_box->count())
            delete m_box->takeAt(0);
        // In the right-to-left layout the first widget added stands on the reading side.
        m_box->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_box->setSpacing(wide ? m_wideGap : m_narrowGap);
        if (!wide && m_bOnTop) {
            m_box->addWidget(m_b, 1);
            m_box->addWidget(m_a, 1);
        } else {
            m_box->addWidget(m_a, 1);
            m_box->addWidget(m_b, 1);
        }
    }
    QWidget *m_a, *m_b;
    int m_min, m_wideGap, m_narrowGap;
    bool m_bOnTop;
    bool m_wide = false;
    QBoxLayout *m_box;
};

QString paymentClass(models::AccountType t)
{
    return models::billTypeLabel(t);
}

} // namespace

// A titled card of detail rows; the hint stands in for no rows.
class TransferSection : public QWidget
{
    Q_OBJECT

public:
    // Takes over the rows, which may come without a parent, and deletes them with itself. The row
    // count is fixed here and does not follow later changes.
    TransferSection(const QString &title, const QString &hint, const QList<QWidget *> &rows,
                    QWidget *parent = nullptr);
    int rowCount() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rows;
};

TransferSection::TransferSection(const QString &title, const QString &hint, const QList<QWidget *> &rows,
                                 QWidget *parent)
    : QWidget(parent)
    , m_rows(int(rows.size()))
{
    setObjectName(QStringLiteral("TransferSection"));
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 14, 0, 10);
    col->setSpacing(0);
    auto *head = label(title, t.font(16, QFont::ExtraBold), "ink", this, LabelFit::wrap);
    head->setObjectName(QStringLiteral("SectionTitle"));
    head->setContentsMargins(16, 0, 16, 10);
    col->addWidget(head);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(t.pal.line.name()));
    col->addWidget(rule);
    // The hint is built just for an empty list, so a section shows either the hint or its rows.
    if (rows.isEmpty()) {
        // The margin sits on a box: a label's own margins give way to its style sheet.
        auto *box = new QWidget(this);
        auto *boxCol = new QVBoxLayout(box);
        boxCol->setContentsMargins(20, 20, 20, 20);
        auto *h = label(hint, t.font(13.5), "muted", box, LabelFit::wrap);
        h->setObjectName(QStringLiteral("SectionHint"));
        boxCol->addWidget(h);
        col->addWidget(box);
    }
    for (QWidget *r : rows) {
        // fill makes the rows before the section exists, so they get their parent, and with it
        // their owner, here.
        r->setParent(this);
        col->addWidget(r);
    }
}

// Draws the card's ground behind the child widgets. The palette is looked up at each paint,
// whereas the rule under the title keeps the colour it got in the constructor.
void TransferSection::paintEvent(QPaintEvent *)
{
    const Palette &pal = theme::current().pal;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal r = theme::rr(theme::current().cardRadius);
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    p.fillPath(path, pal.card);
    p.setPen(QPen(pal.cardBorder, 1));
    p.drawPath(path);
}

NewTransfer::NewTransfer(TransferScope scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_date(format::todayKey())
{
    setObjectName(QStringLiteral("NewTransfer"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_builder = RepoBuilder::ofSync<reports::TransferContent>(
        [scope] { return reports::pendingContent(scope); },
        [this](QWidget *parent, const reports::TransferContent &c) { return build(parent, c); },
        [this](QWidget *content, const reports::TransferContent &c) { return update(content, c); }, this);
    // What is ready: the ready sheets with their rows, lists and costs, every listed reader.
    m_builder->setTables({QStringLiteral("sheets"), QStringLiteral("reader_rows"), QStringLiteral("payments"), QStringLiteral("costs"), QStringLiteral("transfers"), QStringLiteral("readers"), QStringLiteral("settings")});
    col->addWidget(m_builder);
}

void NewTransfer::setDate(const QString &dayKey)
{
    if (dayKey == m_date)
        return;
    // Stored before the field is told: if setValue reports the change back through the field's
    // callback, that second call ends at the comparison above. Without a field yet, the date is
    // still kept and fill hands it to the next one.
    m_date = dayKey;
    if (auto *field = findChild<DateField *>(QStringLiteral("TransferDate")))
        field->setValue(dayKey);
}

// The days must come in ascending order, since the range is made from the first and the last
// alone. Three days give the count 3 and the span between the outer two, even when days between
// them are not ready.
QString NewTransfer::readyDaysText(const QStringList &days)
{
    if (days.isEmpty())
        return u"لا توجد أيام مجهّزة"_s;
    if (days.size() == 1)
        return u"يوم مجهّز: "_s + format::dayShort(days.first());
    return QString::number(days.size()) + u" أيام مجهّزة: "_s + format::rangeLabel(days.first(), days.last());
}

// Names the cash total and the costs total apart, without adding them up. done passes the figures
// of the content the button was drawn from, so the question matches the screen.
QString NewTransfer::confirmText(TransferScope scope, const QString &date, qint64 cashTotal, qint64 costsTotal)
{
    return u"يُرحّل كشف "_s + format::dayLabel(date) + u": "_s + models::heading(scope) + u" "_s
           + format::moneyIqd(cashTotal) + u" و"_s + models::costsHeading(scope) + u" "_s + format::moneyIqd(costsTotal)
           + u"."_s + QLatin1Char('\n') + u"بعدها ينتقل إلى الترحيل المكتمل ولا يمكن تعديله."_s;
}

QString NewTransfer::changedText()
{
    return u"تغيّر ما جُهّز للترحيل أثناء التأكيد — راجع المبالغ ثم رحّل من جديد"_s;
}

// Builds the scroll area once; later reloads go through update, which swaps what the column holds
// and leaves the area itself in place.
QWidget *NewTransfer::build(QWidget *parent, const reports::TransferContent &content)
{
    auto *scroll = scrollingArea(parent, QStringLiteral("NewTransferScroll"), ScrollGround::clear);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("NewTransferColumn"));
    column->setAutoFillBackground(false);
    fill(column, content);
    scroll->setWidget(new PageBody(column, 1100));
    return scroll;
}

bool NewTransfer::update(QWidget *content, const reports::TransferContent &data)
{
    auto *scroll = qobject_cast<QScrollArea *>(content);
    // Found by the name build gave it, so the two names have to stay the same. If either part is
    // missing, update returns false and touches nothing.
    auto *column = content->findChild<QWidget *>(QStringLiteral("NewTransferColumn"));
    if (!scroll || !column)
        return false;
    // Most notifications that reach the tab (a row saved on an open sheet,
    // a cost being entered) leave what is ready as it was.
    if (keyOf(data) == m_shownKey)
        return true;
    // Read before the refill, because fill empties the column and the position could be lost. If
    // the new content is shorter, the scroll bar limits the restored value to its range.
    const int at = scroll->verticalScrollBar()->value();
    fill(column, data);
    scroll->verticalScrollBar()->setValue(at);
    return true;
}

// Writes the content into a byte string that can be compared in one step. Whatever fill comes to
// show must also be written here, or a change in it alone would leave the old figures on screen.
QByteArray NewTransfer::keyOf(const reports::TransferContent &content)
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    const auto sums = [&out](const models::LoadSums &s) {
        out << s.home << s.commercial << s.agricultural << s.government << s.industrial << s.highCommercial;
    };
    // The count goes ahead of the entries so that the border between one list and the next is part
    // of the key.
    out << qint32(content.sheets.size());
    for (const models::Sheet &s : content.sheets) {
        // The sheets have no rows of their own in the tab, but their dates feed the ready days and
        // their figures stand for what was made ready, so a changed sheet changes the key.
        out << s.id << s.date << qint32(s.status) << s.rowCount << s.total;
        sums(s.readerSums);
        sums(s.listSums);
    }
    out << qint32(content.readerTotals.size());
    for (const models::ReaderTotal &r : content.readerTotals) {
        // A reader without an id is written as a null string, which QDataStream keeps distinct
        // from an empty one.
        out << r.readerId.value_or(QString()) << r.name << r.sealNo << r.receipts;
        sums(r.sums);
    }
    out << qint32(content.payments.size());
    for (const models::Payment &p : content.payments)
        out << p.id << p.ownerName << p.accountNo << qint32(p.accountType) << p.amount;
    out << qint32(content.costs.size());
    for (const models::Cost &c : content.costs) {
        out << c.id << c.date << qint32(c.type) << c.accountNo << c.name << c.amount << c.meterSize << c.meterSwap;
        // Part and amount are written together, so moving 500 from one part to another changes the
        // key even though the cost's amount stays the same.
        for (auto it = c.parts.cbegin(); it != c.parts.cend(); ++it)
            out << qint32(it.key()) << it.value();
    }
    return key;
}

void NewTransfer::fill(QWidget *column, const reports::TransferContent &content)
{
    // Recorded on each fill, for the first build as well as for a reload, so that the next update
    // compares with what is really on screen.
    m_shownKey = keyOf(content);
    // The column is refilled in place on a reload; the scroll area stays.
    if (QLayout *old = column->layout()) {
        while (QLayoutItem *item = old->takeAt(0)) {
            // The stretch at the end of the column is an item without a widget, so there may be
            // nothing to hide.
            if (QWidget *w = item->widget()) {
                // deleteLater waits for the event loop, which spares a widget whose own signal may
                // still be running; hiding it at once keeps it from showing among the new ones
                // until then.
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        // The old layout has to go before the new one is made, as Qt does not install a second
        // layout on a widget that still has one.
        delete old;
    }
    const theme::Theme &t = theme::current();
    const TransferScope scope = m_scope;
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(20, 16, 20, barRoom(this) + 40);
    col->setSpacing(16);
    // Decides three places together: the readers' box, their line in the whole transfer and their
    // rows further down. Without a ready reader sheet all three are left out, and the section
    // shows its hint.
    const bool readers = transfer_page::readerSheetReady(scope, content);
    const bool nothing = transfer_page::nothingReady(content);

    // 1. The date and the ready days.
    auto *dateCard = new Card(16, column);
    dateCard->setObjectName(QStringLiteral("DateCard"));
    // The field starts from m_date, so a date picked earlier survives the refill.
    auto *field = new DateField(u"تاريخ كشف الترحيل"_s, m_date, [this](const QString &d) { setDate(d); });
    field->setObjectName(QStringLiteral("TransferDate"));
    auto *days = label(readyDaysText(transfer_page::readyDays(content)), t.font(14), "muted", nullptr, LabelFit::wrap);
    days->setObjectName(QStringLiteral("ReadyDays"));
    days->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
    // From 480 px on, the field and the ready days share a line; below that the field stands on
    // top.
    dateCard->column()->addWidget(new SwitchRow(field, days, 480, 16, 10, false, dateCard));
    col->addWidget(dateCard);

    // 2. The readers' totals.
    if (readers) {
        // Adds up the readers' sums kind by kind. Home and commercial get a line each; the other
        // kinds have none, and the box's total is taken from the content, not from these lines.
        models::LoadSums sums;
        qint64 receipts = 0;
        for (const models::ReaderTotal &r : content.readerTotals) {
            sums = sums + r.sums;
            receipts += r.receipts;
        }
        auto *box = new SummaryBox(u"الإجمالي النهائي لجميع القارئين"_s, QStringLiteral("groups"),
                                   {{u"مجموع المنزلي"_s, format::moneyIqd(sums.home)},
                                    {u"مجموع التجاري"_s, format::moneyIqd(sums.commercial)},
                                    {u"عدد القوائم"_s, QString::number(receipts)}},
                                   {u"المبلغ الكلي"_s, content.readersTotal()}, false, column);
        box->setObjectName(QStringLiteral("ReadersBox"));
        col->addWidget(box);
    }

    // 3, 4. The costs by kind and by part.
    const QString emptyCosts = scope == TransferScope::cash         ? u"حدّد الكلف وجهّزها من خانة «الكلف»"_s
                               : scope == TransferScope::electronic ? u"حدّد الكلف وجهّزها من «الكلف الإلكترونية»"_s
                                                                    : u"جهّز الأيام من «"_s + models::label(costChannel(scope)) + u"»"_s;
    // The card is added even without costs, so that its hint can say where to make them ready; the
    // totals below it appear just when there are costs.
    col->addWidget(new CostKindsCard(content.costs,
                                     violations(scope) ? u"الكلف في الأيام المجهّزة"_s : u"الكلف المجهّزة للترحيل"_s,
                                     emptyCosts, true, column));
    if (!content.costs.isEmpty()) {
        col->addWidget(new SummaryHeading(u"المجاميع المالية للكلف"_s, column));
        col->addWidget(new StatGrid(cost_summary::costFieldStats(content.costs), column));
    }

    // 5. The whole transfer.
    QList<QPair<QString, QString>> lines{{u"المبلغ الكلي لجميع الكلف"_s, format::moneyIqd(content.costsTotal())}};
    if (readers)
        lines.append({u"الإجمالي النهائي لجميع القارئين"_s, format::moneyIqd(content.readersTotal())});
    lines.append({u"قوائم الصندوق ("_s + QString::number(content.payments.size()) + u" قائمة)"_s,
                  format::moneyIqd(content.listsTotal())});
    // The total is cashTotal plus costsTotal, the same two figures confirmText names before the
    // transfer.
    auto *whole = new SummaryBox(u"مجموع الترحيل الكلي"_s, QStringLiteral("account_balance_wallet"), lines,
                                 {u"مجموع الترحيل الكلي"_s, content.cashTotal() + content.costsTotal()}, true, column);
    whole->setObjectName(QStringLiteral("WholeBox"));
    col->addWidget(whole);

    // 6. Preview and transfer.
    auto *previewButton = new QPushButton(u"معاينة وطباعة قبل الترحيل"_s);
    previewButton->setObjectName(QStringLiteral("PreviewTransfer"));
    previewButton->setProperty("kind", QStringLiteral("outlined"));
    previewButton->setIcon(icons::icon(QStringLiteral("print"), t.pal.accent, 20));
    auto *doneButton = new QPushButton(u"تم الترحيل"_s);
    doneButton->setObjectName(QStringLiteral("DoneTransfer"));
    doneButton->setIcon(icons::icon(QStringLiteral("task_alt"), Qt::white, 20));
    for (QPushButton *b : {previewButton, doneButton}) {
        b->setMinimumHeight(52);
        b->setFont(t.font(15, QFont::Bold));
        b->setCursor(Qt::PointingHandCursor);
        // With nothing ready, both the preview and the transfer are switched off; the next refill
        // decides anew.
        b->setEnabled(!nothing);
    }
    connect(previewButton, &QPushButton::clicked, this, [this] { preview(); });
    // Captures a copy of the content, which ties the button to the figures drawn with it. A reload
    // that changes them makes a new button with its own copy.
    connect(doneButton, &QPushButton::clicked, this, [this, content] { done(content); });
    // Below 520 px the transfer button stands above the preview; side by side, the preview comes
    // first.
    auto *buttons = new SwitchRow(previewButton, doneButton, 520, 12, 10, true, column);
    buttons->setObjectName(QStringLiteral("TransferButtons"));
    col->addWidget(buttons);

    // 7. The readers one by one.
    QList<QWidget *> readerRows;
    if (readers)
        for (const models::ReaderTotal &r : content.readerTotals) {
            // The seal number is always there, the rest just when not zero: home 5000, commercial
            // 0 and 3 receipts give the seal, the home sum and the count of 3.
            QStringList parts{u"ختم "_s + r.sealNo};
            if (r.sums.home != 0)
                parts << u"منزلي "_s + format::money(r.sums.home);
            if (r.sums.commercial != 0)
                parts << u"تجاري "_s + format::money(r.sums.commercial);
            if (r.receipts != 0)
                parts << QString::number(r.receipts) + u" قائمة"_s;
            const qint64 total = r.sums.total();
            // A reader with a total of zero stays in the list, with a muted name and no amount.
            readerRows << detailRow(r.name, total == 0, parts.join(u"  •  "_s),
                                    total == 0 ? QString() : format::moneyIqd(total), nullptr);
        }
    auto *readersSection = new TransferSection(
        u"تفاصيل قارئي المقياس للأيام المجهّزة"_s,
        u"جهّز الأيام من «"_s + models::label(models::readersChannel(scope)) + u"»"_s, readerRows, column);
    readersSection->setObjectName(QStringLiteral("ReadersSection"));
    col->addWidget(readersSection);

    // 8. The cash-box lists one by one.
    QList<QWidget *> paymentRows;
    // A payment without an owner's name takes its account number as title; the number is in the
    // subtitle either way.
    for (const models::Payment &p : content.payments)
        paymentRows << detailRow(p.ownerName.isEmpty() ? u"حساب "_s + p.accountNo : p.ownerName, false,
                                 u"حساب "_s + p.accountNo + u"  •  "_s + paymentClass(p.accountType),
                                 p.amount == 0 ? QString() : format::moneyIqd(p.amount), nullptr);
    // The electronic scope names its channel directly; the other scopes ask paymentsChannel.
    const Channel listsChannel =
        scope == TransferScope::electronic ? Channel::ePayments : models::paymentsChannel(scope);
    auto *paymentsSection = new TransferSection(u"تفاصيل قوائم الصندوق في الأيام المجهّزة"_s,
                                                u"جهّز الأيام من «"_s + models::label(listsChannel) + u"»"_s,
                                                paymentRows, column);
    paymentsSection->setObjectName(QStringLiteral("PaymentsSection"));
    col->addWidget(paymentsSection);
    // Takes up spare height, so that short content keeps its size at the top instead of being
    // stretched over the area.
    col->addStretch(1);
}

// The content comes by value because the coroutine outlives the click: a reload during the
// question may delete the button and the copy its handler holds, while this one lasts until the
// end.
QCoro::Task<> NewTransfer::done(reports::TransferContent shown)
{
    // A second press while the question is open (or the transfer runs) does nothing.
    if (m_busy)
        co_return;
    // Set before the first await, so a press that arrives while the question is open already finds
    // it.
    m_busy = true;
    // The tab may be destroyed during either await. The pointer then turns null, and the coroutine
    // leaves without touching a member.
    QPointer<NewTransfer> self(this);
    const TransferScope scope = m_scope;
    // Fixed here, so the day named in the question is the day used for the transfer, even if
    // m_date changes in between.
    const QString date = m_date;
    // Texts named before the await (GCC 12 mishandles temporaries in co_await expressions).
    const QString label = u"تم الترحيل"_s;
    const QString message = confirmText(scope, date, shown.cashTotal(), shown.costsTotal());
    const bool yes = co_await confirmDialog(this, label, message, label);
    if (!self)
        co_return;
    if (!yes) {
        // Saying no must release the flag too, or the button would do nothing from then on.
        m_busy = false;
        co_return;
    }
    // What was confirmed must be what moves: a synchronisation may have pulled
    // rows made ready or released elsewhere while the question was open. The
    // read and the transfer run without a pause between them.
    QString transferId;
    // (The action is named before the await: GCC 12 destroys a lambda built
    // inside a co_await expression twice.)
    const Action act = action([&] {
        // If 3 sheets were confirmed and one was released meanwhile, the fresh content differs
        // from the shown one: the throw skips the transfer and transferId stays empty.
        if (!transfer_page::sameContent(reports::pendingContent(scope), shown)) {
            throw RepoError(changedText());
        }
        transferId = Repo::instance().transfer(scope, date);
    });
    const bool ok = co_await attempt(this, act);
    if (!self)
        co_return;
    // Released after a failure as well as after success, so a failed transfer can be tried again.
    m_busy = false;
    if (!ok)
        co_return;
    showSnack(this, u"تم الترحيل — تجده في الترحيل المكتمل"_s);
    // Comes last and just after success, with the id the store returned; no member is used after
    // it, so a receiver may replace this tab.
    Q_EMIT transferred(transferId);
}

// Changes nothing in the store, so it neither checks nor sets m_busy.
QCoro::Task<> NewTransfer::preview()
{
    const TransferScope scope = m_scope;
    const QString date = m_date;
    // The builder holds copies of scope and date, not the tab, and reads the pending content
    // whenever it is called, so the statement can differ from the figures drawn earlier.
    const statements::Builder build = [scope, date] { return reports::pendingTransferReport(scope, date); };
    co_await statements::open(this, build);
}

} // namespace ui

#include "new_transfer.moc"
