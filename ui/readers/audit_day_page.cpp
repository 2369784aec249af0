#include "ui/readers/audit_day_page.h"
#include "ui/readers/audit_bill_row.h"
#include "ui/readers/reader_labels.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "data/store/repo_error.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/spinner.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/wide_add_button.h"
#include "ui/readers/chip.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/readers/audit_parts.h"

#include <QApplication>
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
using models::DayStatus;
using models::ReaderDay;

namespace ui {

using audit_parts::gap;

namespace {

QLabel *plain(const QString &text, qreal size, int weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(size, weight));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return l;
}

} // namespace

// ---- AuditDayPage ---------------------------------------------------------------------------

namespace {

struct HeaderFigures
{
    qint64 count = 0, marked = 0, total = 0;
};

HeaderFigures figuresOf(const QList<Bill> &bills)
{
    HeaderFigures f;
    f.count = bills.size();
    for (const Bill &b : bills) {
        f.marked += b.status != BillStatus::fresh ? 1 : 0;
        f.total += b.amount;
    }
    return f;
}

QWidget *dayHeader(QWidget *page, const ReaderDay &day, const QList<Bill> &bills, QWidget *parent)
{
    const Palette &pal = PaletteOf::pal();
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("DayHeader"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 4);
    col->setSpacing(10);
    const HeaderFigures f = figuresOf(bills);
    col->addWidget(new TotalsStrip({{u"قوائم"_s, f.count}, {u"مدقّقة"_s, f.marked}, {u"المجموع"_s, f.total}}, {0, 1}, box));
    auto *chips = new QWidget(box);
    chips->setObjectName(QStringLiteral("DayChips"));
    auto *flow = new FlowLayout(chips, 8, 6);
    if (day.overrun)
        flow->addWidget(new Chip(u"تجاوزات"_s, pal.danger, chips));
    flow->addWidget(new Chip(u"استلام "_s + models::label(day.pay), pal.accent, chips));
    flow->addWidget(new Chip(models::label(day.status), ReaderDayTile::statusColor(day.status), chips));
    col->addWidget(chips);
    QPointer<QWidget> screen(page);
    if (day.status == DayStatus::sent) {
        auto *guide = plain(u"طابق كل قائمة مع الورقة: علّمها مدقّقة، أو صحّحها — كل تصحيح يُسجَّل ويراه قارئ المقياس. ثم اضغط «تم التدقيق»."_s,
                            13.5, QFont::Normal, pal.muted, box);
        guide->setObjectName(QStringLiteral("DayGuide"));
        guide->setWordWrap(true);
        col->addWidget(guide);
        auto *b = new WideAddButton(u"تم التدقيق"_s, QStringLiteral("verified_outlined"), {}, box);
        b->setObjectName(QStringLiteral("AuditButton"));
        b->setFixedHeight(52);
        // The count of unticked bills follows the ticks in place.
        b->setProperty("unticked", int(f.count - f.marked));
        QObject::connect(b, &QPushButton::clicked, box, [screen, day, b] {
            if (screen)
                AuditDayPage::audit(screen, day, b->property("unticked").toInt());
        });
        col->addWidget(b);
    } else if (day.status == DayStatus::audited) {
        const QString label = day.overrun ? u"إرسال للصندوق — التجاوزات"_s : u"إرسال للصندوق"_s;
        auto *b = new WideAddButton(label, QStringLiteral("outbox_rounded"), {}, box);
        b->setObjectName(QStringLiteral("CashboxButton"));
        b->setFixedHeight(52);
        const QColor c = day.overrun ? pal.danger : pal.success;
        b->setStyleSheet(b->styleSheet() + QStringLiteral(" background: %1;").arg(c.name()));
        QObject::connect(b, &QPushButton::clicked, box, [screen, day] {
            if (screen)
                AuditDayPage::toCashbox(screen, day);
        });
        col->addWidget(b);
    } else {
        col->addWidget(audit_parts::doneCard(models::label(day.status), box));
    }
    return box;
}

using DataPtr = std::shared_ptr<AuditDayPage::Data>;

QWidget *headerHolder(QWidget *page, const AuditDayPage::Data &data, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("HeaderHolder"));
    // Its height is its own: a row below that grows (a tick shows the bill's
    // new tile) is laid out once while the scrolled column still has its old
    // height, and a header that could shrink took that room and got it back
    // in the next pass, moving every row below twice.
    holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *hcol = new QVBoxLayout(holder);
    hcol->setContentsMargins(0, 0, 0, 0);
    hcol->addWidget(dayHeader(page, data.day, data.bills, holder));
    return holder;
}

} // namespace

// What the day page's load keeps of its last read: the bills and the
// store's count of bill writes before it; and the one bill being written by
// the page, with that count before its write.
struct DayRead
{
    struct Writing
    {
        QString billId;
        quint64 from = 0;
    };
    bool done = false;
    quint64 billsAt = 0;
    QList<Bill> bills;
    std::optional<Writing> writing;
};

namespace {

QWidget *dayBody(QWidget *page, DataPtr data, QWidget *parent)
{
    QPointer<QWidget> screen(page);
    // Rows are made from the shared data, which an update in place renews.
    auto *list = new PagedListView(
        int(data->bills.size()) + 1, 1,
        [screen, data](QWidget *parent, int i) -> QWidget * {
            if (i == 0)
                return headerHolder(screen, *data, parent);
            return AuditDayPage::billRow(screen, data->bills.at(i - 1), data->day.status == DayStatus::sent, parent);
        },
        [](QWidget *parent, int) -> QWidget * { return gap(parent, 6); },
        QMargins(16, 12, 16, barRoom(page) + 40), parent);
    list->setObjectName(QStringLiteral("AuditDayList"));
    return new PageBody(list, 900, parent);
}

// The day's bills from the last read with the one bill written since read
// again alone; none when the store's count of bill writes tells of any
// other write since, or the bill left the day or moved in time: the caller
// reads them all.
std::optional<QList<Bill>> rereadOne(const QString &dayId, const DayRead &last, quint64 billsNow)
{
    if (!last.done || !last.writing || last.billsAt != last.writing->from || billsNow != last.writing->from + 1)
        return std::nullopt;
    const QString &id = last.writing->billId;
    qsizetype at = -1;
    for (qsizetype i = 0; i < last.bills.size() && at < 0; ++i)
        if (last.bills.at(i).id == id)
            at = i;
    if (at < 0)
        return std::nullopt;
    const Rows rows = Repo::instance().query(QStringLiteral("SELECT * FROM bills WHERE id = ?"), {id});
    if (rows.size() != 1)
        return std::nullopt;
    const Bill b = Bill::fromMap(rows.first());
    if (b.dayId != dayId || b.takenAt != last.bills.at(at).takenAt)
        return std::nullopt;
    QList<Bill> out = last.bills;
    out[at] = b;
    return out;
}

QList<QString> billIds(const QList<Bill> &bills)
{
    QList<QString> out;
    for (const Bill &b : bills)
        out << b.id;
    return out;
}

} // namespace

QString AuditDayPage::titleFor(const ReaderDay &day, const QString &label)
{
    return label + u" — "_s + format::dayLabel(day.date);
}

QString AuditDayPage::auditMessage(int unticked)
{
    if (unticked > 0)
        return QString::number(unticked) + u" قائمة لم تُعلَّم بعد — تُعدّ مدقّقة كما هي. بعد هذا لا يُعدَّل الكشف."_s;
    return u"كل القوائم مدقّقة. بعد هذا لا يُعدَّل الكشف، ويُتاح لقارئ المقياس طباعته."_s;
}

QString AuditDayPage::cashboxMessage(const ReaderDay &day)
{
    return QString::number(day.sums.count) + u" قائمة بمبلغ "_s + format::moneyInText(day.sums.sums.total()) +
           u" تظهر في «تحويلات الحاسبة» عند أمين الصندوق، ويستلمها من قارئ المقياس."_s;
}

AuditBillRow *AuditDayPage::billRow(QWidget *page, const Bill &bill, bool sent, QWidget *parent)
{
    return new AuditBillRow(page, bill, sent, parent);
}

AuditDayPage::AuditDayPage(const ReaderDay &day, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_day(day)
    , m_label(label)
{
    setObjectName(QStringLiteral("AuditDayPage"));
    setProperty("ownAppBar", true);
    setWindowTitle(titleFor(day, label));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(windowTitle(), this);
    // A reader's name and the day can outrun a phone's width: cut, not clipped.
    auto *title = new ElidedLabel(windowTitle(), m_bar);
    title->setObjectName(QStringLiteral("DayTitle"));
    title->setFont(theme::current().font(20, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg((day.overrun ? QColor(Qt::white) : PaletteOf::pal().ink).name(QColor::HexArgb)));
    m_bar->setTitleWidget(title);
    m_preview = m_bar->addAction(QStringLiteral("visibility_outlined"), u"معاينة"_s, [this] { preview(); });
    m_preview->setObjectName(QStringLiteral("PreviewButton"));
    if (day.overrun)
        audit_parts::violationsBar(m_bar);
    col->addWidget(m_bar);
    QPointer<AuditDayPage> self(this);
    const QString dayId = day.id;
    auto build = [self](QWidget *parent, const Data &data) -> QWidget * {
        auto shared = std::make_shared<Data>(data);
        if (self) {
            self->m_data = shared;
            self->retitle();
        }
        return dayBody(self, shared, parent);
    };
    auto update = [self](QWidget *content, const Data &data) -> bool {
        // Keyed by bill id: the same bills in the same order are updated in
        // their rows, so the focused row and the scroll stay.
        // A load that read one bill again kept the others in their order.
        if (!self || !self->m_data || (!data.reread && billIds(self->m_data->bills) != billIds(data.bills)))
            return false;
        const bool statusMoved = self->m_data->day.status != data.day.status;
        *self->m_data = data;
        self->retitle();
        auto *holder = content->findChild<QWidget *>(QStringLiteral("HeaderHolder"));
        if (!holder)
            return false;
        auto *strip = holder->findChild<TotalsStrip *>();
        if (!statusMoved && strip && strip->amounts().size() == 3) {
            // A tick or a correction moves only the figures.
            const HeaderFigures f = figuresOf(data.bills);
            strip->amounts().at(0)->setValue(f.count);
            strip->amounts().at(1)->setValue(f.marked);
            strip->amounts().at(2)->setValue(f.total);
            strip->grandTotal()->setValue(f.total);
            if (auto *audit = holder->findChild<QPushButton *>(QStringLiteral("AuditButton")))
                audit->setProperty("unticked", int(f.count - f.marked));
        } else {
            // Gone at once: no stale button may stay findable behind the new one.
            QWidget *old = holder->findChild<QWidget *>(QStringLiteral("DayHeader"), Qt::FindDirectChildrenOnly);
            const bool hadKeys = old && old->isAncestorOf(QApplication::focusWidget());
            delete old;
            QWidget *header = dayHeader(self, data.day, data.bills, holder);
            holder->layout()->addWidget(header);
            // The keys were on the step just taken ("تم التدقيق"): they go to
            // the next one ("إرسال للصندوق"), not nowhere, where Tab starts
            // over unseen and Return does nothing.
            if (hadKeys) {
                QPushButton *next = nullptr;
                for (QPushButton *b : header->findChildren<QPushButton *>())
                    if (!next && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus))
                        next = b;
                if (next)
                    next->setFocus(Qt::OtherFocusReason);
                else
                    header->setFocus(Qt::OtherFocusReason);
            }
        }
        // The bill read again alone, unless the day's status moved: it shows
        // or hides every row's buttons.
        const bool every = statusMoved || !data.reread;
        QHash<QString, Bill> byId;
        for (const Bill &b : data.bills)
            if (every || b.id == *data.reread)
                byId.insert(b.id, b);
        for (AuditBillRow *row : content->findChildren<AuditBillRow *>())
            if (const auto b = byId.constFind(row->bill().id); b != byId.constEnd())
                row->setBill(*b, data.day.status == DayStatus::sent);
        return true;
    };
    m_read = std::make_shared<DayRead>();
    std::shared_ptr<DayRead> last = m_read;
    m_builder = RepoBuilder::ofSync<Data>(
        [dayId, last] {
            Repo &repo = Repo::instance();
            Data d;
            d.day = repo.readerDay(dayId);
            const quint64 billsAt = repo.tableGeneration(QStringLiteral("bills"));
            if (std::optional<QList<Bill>> bills = rereadOne(dayId, *last, billsAt)) {
                d.bills = std::move(*bills);
                d.reread = last->writing->billId;
            } else {
                Repo::BillFilter f;
                f.dayId = dayId;
                d.bills = repo.bills(f);
            }
            last->done = true;
            last->billsAt = billsAt;
            last->bills = d.bills;
            last->writing.reset();
            return d;
        },
        build, update, this);
    m_builder->setTables({QStringLiteral("reader_days"), QStringLiteral("bills")});
    col->addWidget(m_builder, 1);
}

void AuditDayPage::writeOne(const QString &billId, const std::function<void()> &write)
{
    // Only for the write's own notification: a reload after it (the page
    // hidden meanwhile, a refusal) reads every bill.
    m_read->writing = DayRead::Writing{billId, Repo::instance().tableGeneration(QStringLiteral("bills"))};
    const auto done = qScopeGuard([read = m_read] { read->writing.reset(); });
    write();
}

QList<AuditBillRow *> AuditDayPage::rows() const
{
    QList<AuditBillRow *> out;
    if (!m_builder->content() || !m_data)
        return out;
    QHash<QString, AuditBillRow *> byId;
    for (AuditBillRow *r : m_builder->content()->findChildren<AuditBillRow *>())
        byId.insert(r->bill().id, r);
    for (const Bill &b : m_data->bills)
        if (AuditBillRow *r = byId.value(b.id))
            out << r;
    return out;
}

void AuditDayPage::retitle()
{
    if (!m_data)
        return;
    const bool sent = m_data->day.status == DayStatus::sent;
    const QString icon = sent ? QStringLiteral("visibility_outlined") : QStringLiteral("print_outlined");
    // At every tick's reload: set only what moved, as a font or a style
    // sheet set again lays the bar out and polishes the button anew.
    const QString glyph = icons::glyph(icon);
    if (m_preview->text() != glyph)
        m_preview->setText(glyph);
    const QFont font = icons::font(icon, 24);
    if (m_preview->font() != font)
        m_preview->setFont(font);
    const QString tip = sent ? u"معاينة"_s : u"معاينة وطباعة"_s;
    if (m_preview->toolTip() != tip)
        m_preview->setToolTip(tip);
    const QString sheet = QStringLiteral("QPushButton { color: white; }");
    if (m_day.overrun && m_preview->styleSheet() != sheet)
        m_preview->setStyleSheet(sheet);
}

std::pair<QString, QString> AuditDayPage::previewWho(const ReaderDay &day, const QString &label)
{
    // The record itself when the reader is listed: a name holding " — "
    // would be cut by the label's reading.
    const QHash<QString, models::Reader> listed = bills_audit_page::readers();
    const auto it = listed.constFind(day.readerId);
    if (it != listed.constEnd())
        return {it->name, it->sealNo};
    return {bills_audit_page::nameOf(label), bills_audit_page::sealOf(label)};
}

void AuditDayPage::preview()
{
    const ReaderDay d = day();
    const auto [name, seal] = previewWho(d, m_label);
    audit_parts::previewDay(this, d, name, seal);
}

QCoro::Task<> AuditDayPage::audit(QWidget *context, ReaderDay day, int unticked)
{
    QPointer<QWidget> screen(context);
    const QString title = u"تم التدقيق"_s;
    const QString message = auditMessage(unticked);
    const bool yes = co_await confirmDialog(context, title, message, title);
    if (!yes || !screen)
        co_return;
    const QString auditor = Repo::instance().setting(QStringLiteral("account_username"));
    const Action act = action([day, auditor] { Repo::instance().auditDay(day, auditor); });
    co_await attempt(screen, act);
}

QCoro::Task<> AuditDayPage::toCashbox(QWidget *context, ReaderDay day)
{
    QPointer<QWidget> screen(context);
    const QString message = cashboxMessage(day);
    const bool yes = co_await confirmDialog(context, u"إرسال"_s, message, u"إرسال للصندوق"_s);
    if (!yes || !screen)
        co_return;
    const Action act = action([day] { Repo::instance().sendDayToCashbox(day); });
    const bool ok = co_await attempt(screen, act);
    if (!ok || !screen)
        co_return;
    showSnack(screen, u"أُرسل الكشف للصندوق"_s);
    // The cash box should see it soon; the run's outcome shows in the sync state.
    Cloud::instance().sync();
}

QCoro::Task<> AuditDayPage::edit(QWidget *context, Bill bill)
{
    QPointer<QWidget> screen(context);
    auto form = std::make_shared<audit_parts::CorrectionForm>();
    FormBuilder build = [form, bill](QWidget *parent, std::function<void()>) -> QWidget * {
        return audit_parts::correctionForm(bill, *form, parent);
    };
    const QString editor = Repo::instance().setting(QStringLiteral("account_username"));
    Action save = action([form, bill, editor] {
        Repo::instance().editBill(bill, form->accountNo(), format::readAmount(form->amountText()).value, editor,
                                  form->type());
    });
    const bool ok = co_await formDialog(context, build, save, u"تصحيح القائمة"_s, u"حفظ التصحيح"_s);
    if (ok && screen)
        showSnack(screen, u"حُفظ التصحيح وسُجّل"_s);
}

} // namespace ui
