/*
 * Runs the dialog that adds or edits one payment of a sheet. editList loads the active cashiers
 * where the channel takes one, and listFormSetup turns them into the choices, the preselection and
 * the title, or into a refusal. ListForm then holds the input until the save action reads it
 * through the getters and passes it to savePayment. Throughout, a given payment means an edit and
 * a missing one means an addition. Inside the form m_high decides which account classes are
 * offered, and setHigh moves m_type along with it.
 */
#include "ui/sheets/list_editor.h"

#include "core/format.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/sheets/sheet_parts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using models::AccountType;
using models::Channel;

namespace ui {

namespace sheets_page {

// Excludes two channels by name, so a channel added later asks for a cashier unless it is listed
// here. Both editList and ListForm rely on this test, which keeps the loading and the field in
// step.
bool takesCashier(Channel channel)
{
    return channel != Channel::overrunCosts && channel != Channel::eOverrunCosts;
}

ListFormSetup listFormSetup(const models::Sheet &sheet, const std::optional<models::Payment> &payment,
                            const QList<models::Reader> &activeCashiers)
{
    ListFormSetup out;
    const bool cashierAsked = takesCashier(sheet.channel);
    if (cashierAsked)
        out.choices = activeCashiers;
    // Only an addition is refused. An existing payment can still be edited when no active cashier
    // is left.
    if (cashierAsked && out.choices.isEmpty() && !payment) {
        out.refusal = QStringLiteral("أضف أمناء الصندوق أولاً من «قارئو المقياس»");
        return out;
    }
    if (payment && payment->cashierId) {
        bool listed = false;
        for (const models::Reader &r : out.choices)
            listed = listed || r.id == *payment->cashierId;
        if (!listed) {
            // The list keeps a cashier who was deactivated or removed since.
            models::Reader kept;
            kept.id = *payment->cashierId;
            kept.name = payment->cashierName;
            kept.active = false;
            kept.role = models::PersonRole::cashier;
            // Put first in the list, where the loop below finds it by id and preselects it like
            // any other choice.
            out.choices.prepend(kept);
        }
    }
    // A new list preselects a cashier only when there is exactly one; with two or more the user
    // has to pick. An edit takes the payment's own cashier, and stays without one if the payment
    // has none, even when there is a single choice.
    if (!payment) {
        if (out.choices.size() == 1)
            out.cashier = out.choices.first();
    } else if (payment->cashierId) {
        for (const models::Reader &r : out.choices)
            if (r.id == *payment->cashierId)
                out.cashier = r;
    }
    if (payment)
        out.title = QStringLiteral("تعديل القائمة");
    else if (sheet.channel == Channel::cash)
        out.title = QStringLiteral("إضافة قائمة إلى الصندوق");
    else
        out.title = QStringLiteral("إضافة قائمة");
    return out;
}

// The order matters: setHigh takes the first class as the default, and chooseClass matches the
// chips to this list by position.
QList<AccountType> classesOf(bool high)
{
    if (high)
        return {AccountType::industrial, AccountType::commercialHigh};
    return {AccountType::home, AccountType::commercial, AccountType::agricultural, AccountType::government};
}

// These words name the classes of classesOf in the same order but are written out by hand, so a
// change there needs one here.
QString groupSubtitle(bool high)
{
    return high ? QStringLiteral("صناعي، تجاري") : QStringLiteral("منزلي، تجاري، زراعي، حكومي");
}

QCoro::Task<> editList(QWidget *context, const models::Sheet &sheetRef, const std::optional<models::Payment> &paymentRef)
{
    // Copies before the first suspension: the caller's objects may go.
    const models::Sheet sheet = sheetRef;
    const std::optional<models::Payment> payment = paymentRef;
    // The context widget can be destroyed while the coroutine is suspended; this pointer then
    // turns null.
    QPointer<QWidget> screen(context);
    // Lives in the coroutine's frame, so the load action may fill it by reference while editList
    // waits.
    QList<models::Reader> cashiers;
    if (takesCashier(sheet.channel)) {
        // A named action: GCC 12 destroys temporaries of a co_await twice.
        const Action load = action([&cashiers] { cashiers = Repo::instance().cashiers(true); });
        const bool ok = co_await attempt(context, load);
        if (!ok)
            co_return;
    }
    // Checked after the wait and before the screen is used for a snack or a dialog.
    if (!screen)
        co_return;
    const ListFormSetup setup = listFormSetup(sheet, payment, cashiers);
    if (setup.refusal) {
        showSnack(screen, *setup.refusal, true);
        co_return;
    }
    // The save action is made before the form exists, so both lambdas share this holder: the
    // builder fills it and the action reads it. The QPointer inside turns null if the form is
    // deleted.
    auto form = std::make_shared<QPointer<ListForm>>();
    FormBuilder build = [form, sheet, payment, setup](QWidget *parent, std::function<void()>) -> QWidget * {
        auto *f = new ListForm(sheet, payment, setup, parent);
        *form = f;
        return f;
    };
    const QString sheetId = sheet.id;
    const QString paymentId = payment ? payment->id : QString();
    Action save = action([form, sheetId, paymentId] {
        if (!*form)
            return;
        // The fields are read when the action runs and not earlier, so the values saved are those
        // last entered.
        const ListForm *f = *form;
        Repo::instance().savePayment(sheetId, paymentId, f->accountNo(), f->accountType(), f->amount(), f->cashier(),
                                     f->ownerName());
    });
    co_await formDialog(screen, build, save, setup.title);
}

} // namespace sheets_page

// ---- ListForm -------------------------------------------------------------------------------

namespace {

// A rounded background whose colour can change while it is shown, as the high-load card needs when
// its box is toggled.
class TintCard : public QWidget
{
public:
    explicit TintCard(QWidget *parent)
        : QWidget(parent)
    {
    }
    void setTint(const QColor &c)
    {
        m_tint = c;
        // Storing the colour draws nothing by itself; this schedules the repaint.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_tint);
        p.drawRoundedRect(QRectF(rect()), theme::rr(14), theme::rr(14));
    }

private:
    QColor m_tint;
};

QLabel *caption(const QString &text, QWidget *parent)
{
    return plainLabel(text, 13, QFont::DemiBold, PaletteOf::pal().muted, parent);
}

} // namespace

// The group follows from the stored account type, so an edit opens with the chips that include its
// class. A new list starts in the ordinary group with the home class.
ListForm::ListForm(const models::Sheet &sheet, const std::optional<models::Payment> &payment,
                   const sheets_page::ListFormSetup &setup, QWidget *parent)
    : QWidget(parent)
    , m_high(payment ? models::separate(payment->accountType) : false)
    , m_type(payment ? payment->accountType : AccountType::home)
    , m_cashier(setup.cashier)
    , m_choices(setup.choices)
{
    setObjectName(QStringLiteral("ListForm"));
    const Palette &pal = PaletteOf::pal();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto *card = new TintCard(this);
    m_highCard = card;
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(12, 10, 12, 10);
    cardRow->setSpacing(10);
    m_highBox = new QCheckBox(card);
    m_highBox->setObjectName(QStringLiteral("HighLoadBox"));
    m_highBox->setAccessibleName(QStringLiteral("أحمال عالية"));
    // Set before the toggled signal is connected, so filling in the initial state does not run
    // setHigh.
    m_highBox->setChecked(m_high);
    cardRow->addWidget(m_highBox, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(QStringLiteral("أحمال عالية"), 15, QFont::Bold, pal.ink, card));
    auto *subtitle = plainLabel(sheets_page::groupSubtitle(m_high), 13, QFont::Normal, pal.muted, card);
    subtitle->setObjectName(QStringLiteral("HighLoadSubtitle"));
    texts->addWidget(subtitle);
    cardRow->addLayout(texts, 1);
    card->setTint(m_high ? theme::alpha(pal.warn, 0.14) : theme::alpha(pal.soft, 0.7));
    // The subtitle is known only to the constructor, so it is updated here and not in setHigh.
    connect(m_highBox, &QCheckBox::toggled, this, [this, subtitle](bool on) {
        setHigh(on);
        subtitle->setText(sheets_page::groupSubtitle(on));
    });
    col->addWidget(card);

    if (sheets_page::takesCashier(sheet.channel)) {
        col->addWidget(caption(QStringLiteral("أمين الصندوق"), this));
        m_cashierBox = new QComboBox(this);
        m_cashierBox->setObjectName(QStringLiteral("CashierBox"));
        m_cashierBox->setAccessibleName(QStringLiteral("أمين الصندوق"));
        // Items are added in the order of m_choices, which lets the handler below use the box's
        // index directly as an index into that list.
        for (const models::Reader &r : m_choices)
            m_cashierBox->addItem(r.name, r.id);
        // An index of -1 shows no selection, so a missing cashier is visible instead of the first
        // name appearing chosen.
        m_cashierBox->setCurrentIndex(m_cashier ? m_cashierBox->findData(m_cashier->id) : -1);
        connect(m_cashierBox, &QComboBox::currentIndexChanged, this, [this](int i) {
            // An index of -1 is ignored, so m_cashier keeps its last value when the box has no
            // selection.
            if (i >= 0 && i < m_choices.size())
                m_cashier = m_choices.at(i);
        });
        col->addWidget(m_cashierBox);
    }

    col->addWidget(caption(QStringLiteral("اسم صاحب القائمة (اختياري)"), this));
    m_owner = new QLineEdit(payment ? payment->ownerName : QString(), this);
    m_owner->setObjectName(QStringLiteral("OwnerEdit"));
    m_owner->setAccessibleName(QStringLiteral("اسم صاحب القائمة (اختياري)"));
    col->addWidget(m_owner);

    col->addWidget(caption(QStringLiteral("رقم الحساب"), this));
    m_account = new QLineEdit(payment ? payment->accountNo : QString(), this);
    m_account->setObjectName(QStringLiteral("AccountEdit"));
    m_account->setAccessibleName(QStringLiteral("رقم الحساب"));
    m_account->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute pins the number to the physical right edge, whatever the layout direction;
    // plain AlignRight would be mirrored in a right-to-left field.
    m_account->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    // Only a hint to on-screen keyboards; it does not keep letters out.
    m_account->setInputMethodHints(Qt::ImhPreferNumbers);
    latinDigits(m_account);
    col->addWidget(m_account);

    col->addWidget(caption(QStringLiteral("نوع الحساب"), this));
    m_chipRow = new QWidget(this);
    m_chipRow->setObjectName(QStringLiteral("ClassChips"));
    auto *chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    col->addWidget(m_chipRow);
    // Needs m_chipRow with its layout in place, as well as m_high and m_type.
    buildChips();

    m_amount = new AmountField(QStringLiteral("المبلغ"), false, {}, this);
    if (payment)
        m_amount->setText(format::money(payment->amount));
    col->addWidget(m_amount);
}

// A widget can be shown more than once. m_focused limits the set-up to the first time, so a later
// show does not pull the focus away from the field in use.
void ListForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_focused)
        return;
    m_focused = true;
    fitFormScroll(this);
    // The first field takes the focus once the overlay is up: the cashier
    // when asked, else the owner's name.
    QPointer<QWidget> first(m_cashierBox ? static_cast<QWidget *>(m_cashierBox) : m_owner);
    // The form is the timer's context and the field is guarded, so a form closed before the event
    // loop runs is not touched.
    QTimer::singleShot(0, this, [first] {
        if (first)
            first->setFocus(Qt::OtherFocusReason);
    });
}

// Replaces all chips with those of the present group. m_high and m_type must be set before the
// call, since they decide which chips appear and which one is checked.
void ListForm::buildChips()
{
    auto *row = static_cast<QHBoxLayout *>(m_chipRow->layout());
    // takeAt hands over ownership of the item, hence the delete at the end. The trailing stretch
    // is an item without a widget, so the widget test is needed.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater acts only once the event loop runs again, so the old chip is hidden now
            // to keep it from showing beside the new ones.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Deleting a group leaves its buttons alone; the old chips were scheduled for deletion above.
    delete m_chips;
    m_chips = new QButtonGroup(this);
    m_chips->setExclusive(true);
    for (AccountType t : sheets_page::classesOf(m_high)) {
        auto *chip = new QPushButton(models::label(t), m_chipRow);
        chip->setCheckable(true);
        chip->setChecked(t == m_type);
        chip->setProperty("kind", QStringLiteral("tonal"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setObjectName(QStringLiteral("ClassChip"));
        m_chips->addButton(chip);
        connect(chip, &QPushButton::clicked, this, [this, t] { chooseClass(t); });
        row->addWidget(chip);
    }
    row->addStretch(1);
}

// The labels come in the order the chips were added, which is the order of classesOf.
QStringList ListForm::chipLabels() const
{
    QStringList out;
    for (QAbstractButton *b : m_chips->buttons())
        out << b->text();
    return out;
}

// The chips are matched to the classes by position: with m_high false, commercial is at index 1,
// so the second chip is checked. The class must belong to the present group, as no chip matches
// another.
void ListForm::chooseClass(AccountType t)
{
    m_type = t;
    const QList<AccountType> offered = sheets_page::classesOf(m_high);
    const QList<QAbstractButton *> buttons = m_chips->buttons();
    for (int i = 0; i < buttons.size() && i < offered.size(); ++i)
        buttons.at(i)->setChecked(offered.at(i) == t);
}

// The early return also ends a loop of signals. Checking the box below emits toggled, which calls
// setHigh again, and by then m_high already equals the new value. m_high must therefore be set
// before the box.
void ListForm::setHigh(bool high)
{
    if (high == m_high)
        return;
    m_high = high;
    // The old class is not offered in the new group, so the first one takes its place. Going from
    // government to high load and back ends on home, not on government.
    m_type = sheets_page::classesOf(high).first();
    const Palette &pal = PaletteOf::pal();
    static_cast<TintCard *>(m_highCard)->setTint(high ? theme::alpha(pal.warn, 0.14) : theme::alpha(pal.soft, 0.7));
    if (m_highBox->isChecked() != high)
        m_highBox->setChecked(high);
    // Comes last because the new chips read both m_high and m_type.
    buildChips();
}

// Returns the text as it stands in the field, without trimming or checking; accountNo does the
// same.
QString ListForm::ownerName() const
{
    return m_owner->text();
}

QString ListForm::accountNo() const
{
    return m_account->text();
}

qint64 ListForm::amount() const
{
    return m_amount->amount();
}

} // namespace ui
