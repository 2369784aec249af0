/*
 * Shows a bill for checking and hands back the entry the user agrees to. confirmBill() puts a
 * ConfirmSheet in a scrolling overlay and suspends until that overlay finishes; save() validates
 * the fields, and a valid entry travels through the saved signal, which closes the overlay. The
 * sheet owns the state of its switches: their callbacks change a member first and then push the
 * new value back to the control. Changes of the amount reach two slots, one that may move
 * full/part and one that redraws the words, the note and the pulse.
 */
#include "ui/readers/confirm_sheet.h"
#include "ui/readers/full_or_part.h"
#include "ui/readers/pay_capsule.h"
#include "ui/readers/pulse.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/amount_field.h"
#include "ui/frame/amounts.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/labels.h"
#include "ui/frame/more_arrow.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/segments.h"
#include "ui/frame/widgets.h"
#include "ui/readers/load_type_picker.h"

#include <QAction>
#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <QVariantAnimation>

namespace ui {

using models::AccountType;
using models::BillEntry;
using models::BillRead;
using models::PayKind;

namespace {

QLabel *plain(const QString &text, qreal px, int weight, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(px, weight));
    return l;
}

void colour(QLabel *l, const QColor &c)
{
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colorName(c)));
}

} // namespace

// ---- ConfirmSheet ---------------------------------------------------------------------------

std::optional<qint64> ConfirmSheet::intOf(const QString &text)
{
    const format::AmountRead read = format::readAmount(text);
    if (!read.ok())
        return std::nullopt;
    return read.value;
}

// The initialisers read m_reading and m_options, not the parameters, which have been moved from by
// then. This relies on the declaration order in the class: those two come first, and m_struck
// comes before m_partial, which uses it.
ConfirmSheet::ConfirmSheet(std::optional<BillRead> reading, bill_scanner::ConfirmOptions options, QWidget *parent)
    : QWidget(parent)
    , m_reading(std::move(reading))
    , m_options(std::move(options))
    , m_amountMissing(m_reading && !m_reading->total && !m_options.paid)
    , m_struck(m_reading && m_reading->struck)
    , m_partial(m_struck || m_options.paid.has_value())
    , m_pay(m_options.pay.value_or(PayKind::cash))
    , m_pinned(m_options.payPinned)
    , m_type(m_reading && m_reading->type ? *m_reading->type : m_options.rememberedType.value_or(AccountType::home))
{
    setObjectName(QStringLiteral("ConfirmSheet"));
    const Palette &pal = PaletteOf::pal();
    // The stored choice overrides the one derived above: a struck slip starts as part, but a
    // correction stored as full opens as full.
    if (m_options.stored)
        m_partial = m_options.stored->partial;

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(22, 0, 22, 0);
    col->setSpacing(12);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *title = plain(heading(), 20, QFont::Black, this);
    title->setObjectName(QStringLiteral("SheetHeading"));
    colour(title, pal.ink);
    head->addWidget(title);
    if (m_options.overrun) {
        m_badge = plain(QStringLiteral("المتجاوزين"), 13, QFont::Bold, this);
        m_badge->setObjectName(QStringLiteral("OverrunBadge"));
        m_badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 10px; padding: 3px 10px;")
                                   .arg(colorName(pal.danger)));
        head->addWidget(m_badge);
    }
    head->addStretch(1);
    col->addLayout(head);

    if (m_options.pay) {
        std::function<void()> onPin;
        // Without a handler in the options onPin stays empty, and the capsule is given no pin
        // action.
        if (m_options.onPin)
            onPin = [this] {
                // The flag flips before the handler runs, so the handler receives the state after
                // the press: the current kind when it is now pinned, none when it was just
                // released.
                m_pinned = !m_pinned;
                m_payCapsule->set(m_pay, m_pinned);
                m_options.onPin(m_pinned ? std::optional<PayKind>(m_pay) : std::nullopt);
            };
        m_payCapsule = new PayCapsule(
            m_pay, m_pinned,
            [this](PayKind k) {
                m_pay = k;
                // A pin belongs to the kind it was set on. Picking a kind while pinned therefore
                // releases the pin and reports none, so the old kind does not remain stored as the
                // pinned one.
                if (m_pinned) {
                    m_pinned = false;
                    if (m_options.onPin)
                        m_options.onPin(std::nullopt);
                }
                m_payCapsule->set(m_pay, m_pinned);
            },
            std::move(onPin), this);
        col->addWidget(m_payCapsule);
    }

    // Adds the caption to the column but not the edit itself; the caller finishes setting up the
    // edit and must add it. The minimum height follows the font size: 20 gives 48.
    const auto field = [&](const QString &label, qreal px) {
        auto *caption = plain(label, 13, QFont::DemiBold, this);
        colour(caption, pal.muted);
        col->addWidget(caption);
        auto *edit = new QLineEdit(this);
        edit->setLayoutDirection(Qt::LeftToRight);
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->setAccessibleName(label);
        edit->setMinimumHeight(int(px * 2.4));
        QFont f = theme::current().font(px, QFont::Bold);
        edit->setFont(f);
        latinDigits(edit);
        return edit;
    };

    m_account = field(QStringLiteral("رقم الحساب"), 20);
    m_account->setObjectName(QStringLiteral("AccountField"));
    QFont af = m_account->font();
    af.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    m_account->setFont(af);
    m_account->addAction(new QAction(icons::icon(QStringLiteral("pin"), pal.muted, 20), QString(), m_account),
                         QLineEdit::LeadingPosition);
    if (m_reading)
        m_account->setText(m_reading->account);
    col->addWidget(m_account);

    // An amount field like every other: grouped as typed, refused as it
    // stands, its caption and suffix its own; larger here, the sheet's one
    // figure.
    auto *amountRow = new QWidget;
    auto *ar = new QHBoxLayout(amountRow);
    ar->setContentsMargins(0, 0, 0, 0);
    ar->setSpacing(0);
    m_amount = new AmountField(QStringLiteral("المبلغ المستلم"), false, {}, amountRow);
    m_amount->edit()->setFont(theme::current().font(22, QFont::Bold));
    m_amount->edit()->setMinimumHeight(52);
    // The suffix label gets the same 52 as the edit's minimum height, so that the two match at
    // this larger size.
    if (auto *suffix = m_amount->edit()->findChild<QLabel *>(QStringLiteral("AmountSuffix")))
        suffix->setFixedHeight(52);
    ar->addWidget(m_amount, 1);
    m_pulse = new Pulse(amountRow, this);
    col->addWidget(m_pulse);

    // The prefill is picked by priority: the stored amount, then the paid amount, then the total
    // that was read. With stored 15000, paid 10000 and a total of 25000 the field opens on 15000;
    // with none of them it stays empty.
    std::optional<qint64> start = m_options.paid ? m_options.paid : (m_reading ? m_reading->total : std::nullopt);
    if (m_options.stored)
        start = m_options.stored->amount;
    if (start)
        m_amount->setText(QString::number(*start));
    // Only what the user types moves full/part: the prefill is no edit.
    connect(m_amount, &AmountField::changed, this, &ConfirmSheet::amountEdited);
    connect(m_amount->edit(), &QLineEdit::textChanged, this, &ConfirmSheet::refreshAmount);

    m_words = plain(QString(), 15, QFont::DemiBold, this);
    m_words->setObjectName(QStringLiteral("AmountWords"));
    m_words->setWordWrap(true);
    colour(m_words, pal.accent);
    col->addWidget(m_words);
    m_note = plain(QString(), 14, QFont::DemiBold, this);
    m_note->setObjectName(QStringLiteral("AmountNote"));
    m_note->setWordWrap(true);
    colour(m_note, pal.danger);
    col->addWidget(m_note);

    // Using this switch marks full/part as chosen by hand, and from then on amountEdited() leaves
    // it alone, whatever amount is typed.
    m_fullOrPart = new FullOrPart(m_partial, [this](bool partial) {
        m_partial = partial;
        m_partialChosen = true;
        m_fullOrPart->setPartial(partial);
    }, this);
    col->addWidget(m_fullOrPart);

    auto *typeCaption = plain(QStringLiteral("نوع الحساب"), 13, QFont::DemiBold, this);
    colour(typeCaption, pal.muted);
    col->addWidget(typeCaption);
    m_picker = new LoadTypePicker(m_type, [this](AccountType t) {
        m_type = t;
        m_picker->setType(t);
    }, this);
    col->addWidget(m_picker);

    m_errorLabel = plain(QString(), 14, QFont::Bold, this);
    m_errorLabel->setObjectName(QStringLiteral("SheetError"));
    m_errorLabel->setWordWrap(true);
    colour(m_errorLabel, pal.danger);
    m_errorLabel->hide();
    col->addWidget(m_errorLabel);

    m_save = new QPushButton(QStringLiteral("حفظ القائمة"), this);
    m_save->setObjectName(QStringLiteral("SaveBill"));
    m_save->setIcon(icons::icon(QStringLiteral("check"), Qt::white, 22));
    m_save->setMinimumHeight(56);
    m_save->setDefault(true);
    m_save->setStyleSheet(QStringLiteral("text-align: center;"));
    m_save->setCursor(Qt::PointingHandCursor);
    // A refused save returns none, so nothing is emitted and the sheet stays open with the error
    // showing.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (const auto entry = save())
            Q_EMIT saved(*entry);
    });
    col->addWidget(m_save);

    // Keyboard order: account, amount, full/part, type, save; the pay
    // switch follows the save button round the cycle.
    QList<QWidget *> order{m_account, m_amount->edit(), m_fullOrPart};
    order << m_picker->segments()->button(models::name(AccountType::home))
          << m_picker->segments()->button(models::name(AccountType::commercial)) << m_picker->moreArrow();
    for (int i = 0; i < 3; ++i)
        order << m_picker->chip(i);
    order << m_picker->tickRow(0) << m_picker->tickRow(1) << m_save;
    if (m_payCapsule) {
        order << m_payCapsule->halves();
        if (m_payCapsule->pinButton())
            order << m_payCapsule->pinButton();
    }
    // The pairs are linked from front to back, since each call places the second widget straight
    // after the first; linking them in another order would break the chain.
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    // The prefill was set before the slots were connected, so the words, note and pulse have to be
    // brought up to date once by hand.
    refreshAmount();
}

QString ConfirmSheet::heading() const
{
    if (m_options.title)
        return *m_options.title;
    return m_reading ? QStringLiteral("تأكيد القائمة") : QStringLiteral("إدخال قائمة");
}

QString ConfirmSheet::account() const { return m_account->text(); }
QString ConfirmSheet::amountText() const { return m_amount->text(); }

// When the slip gave no amount, the focus goes to the field that has to be typed; otherwise it
// starts at the account number.
QWidget *ConfirmSheet::firstFocus() const
{
    return m_amountMissing ? static_cast<QWidget *>(m_amount->edit()) : static_cast<QWidget *>(m_account);
}

// Derives full/part from the typed amount until the user picks it. With a total of 25000, typing
// 10000 gives part, while 25000 or 30000 gives full. It needs a total to compare with and never
// overrides a struck slip; empty or refused text leaves the last state in place.
void ConfirmSheet::amountEdited()
{
    if (m_partialChosen || m_struck || !m_reading || !m_reading->total)
        return;
    const std::optional<qint64> n = intOf(m_amount->text());
    if (!n)
        return;
    m_partial = *n < *m_reading->total;
    m_fullOrPart->setPartial(m_partial);
}

// Redraws everything that depends on the amount, for each change of the text, whether typed or set
// by code. Words appear for a positive amount alone.
void ConfirmSheet::refreshAmount()
{
    const std::optional<qint64> n = intOf(m_amount->text());
    const QString words = n && *n > 0 ? bill_reader::amountInWords(*n) : QString();
    m_words->setText(words);
    m_words->setVisible(!words.isEmpty());
    QString note;
    // The note needs an amount the slip failed to give, and it stays until a positive one is
    // entered. Testing the amount as well as the words keeps it away should a positive amount have
    // no wording.
    if (words.isEmpty() && !(n && *n > 0) && m_amountMissing)
        note = m_struck ? QStringLiteral("المبلغ مشطوب في القسيمة — قسط: اكتب المبلغ الواصل فعلاً")
                        : QStringLiteral("المبلغ غير واضح في القسيمة — اكتب المبلغ المستلم بيدك");
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    // The pulse stops as soon as the text reads as a number, even 0, whereas the note above waits
    // for a positive one.
    m_pulse->setActive(m_amountMissing && !n);
}

// Passing none clears the message and hides the label, so the column closes up instead of keeping
// an empty line.
void ConfirmSheet::setError(const std::optional<QString> &error)
{
    m_error = error;
    m_errorLabel->setText(error.value_or(QString()));
    m_errorLabel->setVisible(error.has_value());
}

// Checks the account first, then the amount, and stops at the first failure, so one message shows
// at a time. The sheet's fields are left as they are; just the error state changes.
std::optional<BillEntry> ConfirmSheet::save()
{
    // The length is checked on the normalised digits, not on the text as shown, and the same
    // normalised string goes into the entry. Lengths of 11, 12 and 13 pass.
    const QString account = format::digitsOnly(format::latinDigits(m_account->text()));
    const std::optional<qint64> amount = intOf(m_amount->text());
    if (account.size() < 11 || account.size() > 13) {
        setError(QStringLiteral("رقم الحساب غير صحيح"));
        return std::nullopt;
    }
    // Text that breaks the amount rule gets that rule's own reason. This must come before the next
    // check, which would otherwise answer with the general request for an amount, because intOf()
    // gives none for refused text too.
    if (const QString why = format::readAmount(m_amount->text()).error; !why.isEmpty()) {
        setError(why);
        return std::nullopt;
    }
    // Catches what the rule does not refuse but cannot be saved: an empty field or a zero.
    if (!amount || *amount <= 0) {
        setError(QStringLiteral("اكتب المبلغ المستلم"));
        return std::nullopt;
    }
    // Removes the message of an earlier refused attempt before the entry is returned.
    setError(std::nullopt);
    BillEntry e;
    e.accountNo = account;
    e.amount = *amount;
    // The printed total is recorded only when it covers the amount. For a total of 25000, an
    // amount of 10000 carries it along; an amount of 30000 leaves the field at its default.
    if (m_reading && m_reading->total && *amount <= *m_reading->total)
        e.printedTotal = m_reading->total;
    // Taken from the switch, not recomputed from the amount, so a choice made by hand survives.
    e.partial = m_partial;
    e.accountType = m_type;
    e.pay = m_pay;
    return e;
}

// ---- the sheet ------------------------------------------------------------------------------

namespace bill_scanner {

namespace {

// Holds the saved entry between the sheet's saved signal and the overlay's finished signal, which
// passes on just a bool.
class SheetDialog : public OverlayDialog
{
public:
    SheetDialog(QWidget *window, ConfirmSheet *sheet)
        : OverlayDialog(window, Kind::Sheet, QString())
        , m_sheet(sheet)
    {
        setObjectName(QStringLiteral("ConfirmBillSheet"));
    }
    ConfirmSheet *m_sheet;
    std::optional<BillEntry> m_entry;
};

// Keeps the scroll area as tall as its content, within a share of the window. It is a child of the
// scroll area, so it goes when that goes.
class SheetFit : public QObject
{
public:
    SheetFit(QScrollArea *scroll, QWidget *holder, QWidget *sheet, QWidget *window)
        : QObject(scroll)
        , m_scroll(scroll)
        , m_holder(holder)
        , m_window(window)
    {
        sheet->installEventFilter(this);
        window->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Two events matter: a layout request from the sheet, when its content changes, and a
        // resize of the window, which moves the cap. The fit waits for the next turn of the event
        // loop, so that the layouts have dealt with the event first; with this object as context
        // the call is dropped if it is destroyed meanwhile.
        if ((watched != m_window && event->type() == QEvent::LayoutRequest) ||
            (watched == m_window && event->type() == QEvent::Resize))
            QTimer::singleShot(0, this, [this] { fit(); });
        // The filter just observes; returning true would keep the event from the widget.
        return false;
    }

private:
    void fit()
    {
        const int w = m_scroll->viewport()->width();
        // Wrapped labels grow taller as the width shrinks, so the height is asked for the actual
        // viewport width. Before there is a width, the size hint has to do.
        const int need = m_holder->hasHeightForWidth() && w > 0 ? m_holder->heightForWidth(w)
                                                                 : m_holder->sizeHint().height();
        // In a window 800 high the cap is 680: content of 500 gets 500, content of 900 gets 680
        // and scrolls.
        const int h = qMin(need, int(m_window->height() * 0.85));
        if (h != m_scroll->minimumHeight())
            m_scroll->setMinimumHeight(h);
    }
    QScrollArea *m_scroll;
    QWidget *m_holder;
    QWidget *m_window;
};

} // namespace

// Prefers a visible sheet. If none is visible it falls back to the last one found, and the result
// is null when there is no window or no sheet, so callers must check it.
ConfirmSheet *openSheet(QWidget *context)
{
    QWidget *host = overlayWindow(context);
    if (!host)
        return nullptr;
    const auto sheets = host->findChildren<ConfirmSheet *>();
    for (ConfirmSheet *s : sheets)
        if (s->isVisible())
            return s;
    return sheets.isEmpty() ? nullptr : sheets.last();
}

// The reading and options are taken by value because the coroutine outlives the call that starts
// it. The context is used only before the suspension, so it may go away while the sheet is open.
QCoro::Task<std::optional<BillEntry>> confirmBill(QWidget *context, std::optional<BillRead> reading,
                                                  ConfirmOptions options)
{
    QWidget *window = overlayWindow(context);
    if (!window)
        co_return std::nullopt;
    // Created without a parent; adding it to the holder's layout below gives it one.
    auto *sheet = new ConfirmSheet(std::move(reading), std::move(options));
    auto *dlg = new SheetDialog(window, sheet);
    if (auto *t = dlg->panel()->findChild<QLabel *>(QStringLiteral("OverlayTitle")))
        t->hide(); // the sheet draws its own heading, with the badge
    auto *scroll = scrollingArea(dlg->panel(), QStringLiteral("SheetScroll"), ScrollGround::clear);
    // Wide windows get a column, not a sheet stretched across them.
    auto *holder = new QWidget;
    auto *hl = new QHBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 20);
    sheet->setMaximumWidth(560);
    hl->addStretch(1);
    // With stretches of 1, 100 and 1 the sheet takes nearly the whole width until it reaches 560,
    // after which the sides share the rest: 1000 leaves about 220 on each.
    hl->addWidget(sheet, 100);
    hl->addStretch(1);
    setScrollContent(scroll, holder);
    dlg->body()->addWidget(scroll);
    // The sheet takes its content's height, up to most of the window, and
    // follows it as lines come and go (the amount's words, a refusal, the
    // picker's sections): it scrolls only when it cannot grow.
    new SheetFit(scroll, holder, sheet, window);
    dlg->setDefaultButton(sheet->saveButton());
    QPointer<SheetDialog> guard(dlg);
    QObject::connect(sheet, &ConfirmSheet::saved, dlg, [dlg](const BillEntry &e) {
        // The entry must be in place before finish(), because the finished handler below copies it
        // from the dialog.
        dlg->m_entry = e;
        dlg->finish(true);
    });
    dlg->present();
    sheet->firstFocus()->setFocus(Qt::OtherFocusReason);
    // The finish signal carries the answer; the entry is kept apart before it.
    auto result = std::make_shared<std::optional<BillEntry>>();
    // Connected before the wait begins: Qt calls slots in the order they were connected, so the
    // result is filled before the coroutine resumes. The shared pointer lets it be read afterwards
    // without touching the dialog. A dismissal leaves it at none.
    QObject::connect(dlg, &OverlayDialog::finished, dlg, [dlg, result](bool ok) {
        if (ok)
            *result = dlg->m_entry;
    });
    co_await async::awaitSignal(dlg, &OverlayDialog::finished);
    co_return *result;
}

} // namespace bill_scanner

} // namespace ui
