#include "ui/readers/confirm_sheet.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/dialogs.h"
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

// A capsule of two halves drawn as one; `pos` slides the fill between them.
void paintHalves(QPainter &p, const QRectF &box, qreal pos, const QString &first, const QString &second,
                 const QColor &firstColor, const QColor &secondColor, const QFont &font, bool focused,
                 const QString &firstIcon = {}, const QString &secondIcon = {})
{
    const Palette &pal = PaletteOf::pal();
    const qreal r = box.height() / 2;
    p.setPen(QPen(focused ? pal.accent : pal.line, focused ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, r, r);
    const qreal w = box.width() / 2;
    // In right to left the first half stands on the right.
    const QRectF right(box.left() + w, box.top(), w, box.height());
    const QRectF left(box.left(), box.top(), w, box.height());
    const QRectF fill(right.left() - pos * w, box.top(), w, box.height());
    QPainterPath clip;
    clip.addRoundedRect(box, r, r);
    p.save();
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    QColor c = firstColor;
    c.setRedF(firstColor.redF() + (secondColor.redF() - firstColor.redF()) * pos);
    c.setGreenF(firstColor.greenF() + (secondColor.greenF() - firstColor.greenF()) * pos);
    c.setBlueF(firstColor.blueF() + (secondColor.blueF() - firstColor.blueF()) * pos);
    p.setBrush(c);
    p.drawRoundedRect(fill.adjusted(2, 2, -2, -2), r - 2, r - 2);
    p.restore();
    const auto label = [&](const QRectF &rect, const QString &text, const QString &icon, bool on) {
        const QColor ink = on ? QColor(Qt::white) : pal.muted;
        p.setFont(font);
        p.setPen(ink);
        if (icon.isEmpty()) {
            p.drawText(rect, Qt::AlignCenter, text);
            return;
        }
        const QFontMetrics fm(font);
        const qreal tw = fm.horizontalAdvance(text);
        const qreal total = tw + 26;
        const qreal x0 = rect.center().x() - total / 2;
        // Icon at the reading start (right), then the text.
        icons::draw(p, QRectF(x0 + tw + 4, rect.center().y() - 11, 22, 22), icon, ink, 20);
        p.drawText(QRectF(x0, rect.top(), tw, rect.height()), Qt::AlignCenter, text);
    };
    label(right, first, firstIcon, pos < 0.5);
    label(left, second, secondIcon, pos >= 0.5);
}

} // namespace

// ---- FullOrPart ----------------------------------------------------------------------

FullOrPart::FullOrPart(bool partial, std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_partial(partial)
    , m_pos(partial ? 1 : 0)
    , m_onChanged(std::move(onChanged))
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("FullOrPart"));
    markPressable(this);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(42);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("كامل أو قسط"));
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pos = v.toReal();
        update();
    });
}

void FullOrPart::setPartial(bool partial)
{
    if (partial == m_partial)
        return;
    m_partial = partial;
    m_anim->stop();
    if (reducedMotion() || !isVisible()) {
        m_pos = partial ? 1 : 0;
        update();
        return;
    }
    m_anim->setStartValue(m_pos);
    m_anim->setEndValue(partial ? 1.0 : 0.0);
    m_anim->setDuration(180);
    m_anim->start();
}

QRectF FullOrPart::half(bool partial) const
{
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal w = box.width() / 2;
    return partial ? QRectF(box.left(), box.top(), w, box.height()) : QRectF(box.left() + w, box.top(), w, box.height());
}

void FullOrPart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintHalves(p, QRectF(rect()).adjusted(1, 1, -1, -1), m_pos, QStringLiteral("كامل"), QStringLiteral("قسط"),
                PaletteOf::pal().accent, partColor(), theme::current().font(15, QFont::Bold), hasFocus());
}

void FullOrPart::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    const bool value = half(true).contains(e->position());
    if (m_onChanged)
        m_onChanged(value);
}

void FullOrPart::keyPressEvent(QKeyEvent *e)
{
    // Space or Enter flips; the arrows pick the half they point to (right is
    // "كامل" in right to left).
    std::optional<bool> value;
    if (isPress(e))
        value = !m_partial;
    else if (e->key() == Qt::Key_Left)
        value = true;
    else if (e->key() == Qt::Key_Right)
        value = false;
    if (!value) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (m_onChanged)
        m_onChanged(*value);
}

// ---- PayCapsule -----------------------------------------------------------------------------

namespace {

class PayHalves : public QWidget
{
public:
    PayHalves(PayCapsule *owner, std::function<void(PayKind)> onChanged)
        : QWidget(owner)
        , m_owner(owner)
        , m_onChanged(std::move(onChanged))
    {
        setObjectName(QStringLiteral("PayHalves"));
        markPressable(this);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(54);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("نوع الاستلام"));
    }
    QSize sizeHint() const override { return {260, 54}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &pal = PaletteOf::pal();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintHalves(p, QRectF(rect()).adjusted(1, 1, -1, -1), m_owner->kind() == PayKind::electronic ? 1 : 0,
                    models::label(PayKind::cash), models::label(PayKind::electronic), pal.success, pal.accent,
                    theme::current().font(15, QFont::Bold), hasFocus(), QStringLiteral("payments"),
                    QStringLiteral("credit_card"));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
            return;
        // The left half is electronic in right to left.
        m_onChanged(e->position().x() < width() / 2.0 ? PayKind::electronic : PayKind::cash);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (isPress(e))
            m_onChanged(m_owner->kind() == PayKind::cash ? PayKind::electronic : PayKind::cash);
        else if (e->key() == Qt::Key_Left)
            m_onChanged(PayKind::electronic);
        else if (e->key() == Qt::Key_Right)
            m_onChanged(PayKind::cash);
        else
            QWidget::keyPressEvent(e);
    }

private:
    PayCapsule *m_owner;
    std::function<void(PayKind)> m_onChanged;
};

} // namespace

PayCapsule::PayCapsule(PayKind kind, bool pinned, std::function<void(PayKind)> onChanged, std::function<void()> onPin,
                       QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_pinned(pinned)
{
    setObjectName(QStringLiteral("PayCapsule"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_halves = new PayHalves(this, std::move(onChanged));
    row->addWidget(m_halves, 1);
    if (onPin) {
        m_pin = new QPushButton(this);
        m_pin->setObjectName(QStringLiteral("PayPin"));
        m_pin->setFixedSize(34, 34);
        m_pin->setFocusPolicy(Qt::StrongFocus);
        m_pin->setCursor(Qt::PointingHandCursor);
        m_pin->setFont(icons::font(QStringLiteral("check"), 20));
        m_pin->setText(icons::glyph(QStringLiteral("check")));
        connect(m_pin, &QPushButton::clicked, this, [onPin = std::move(onPin)] { onPin(); });
        row->addWidget(m_pin);
    }
    restylePin();
}

QString PayCapsule::pinTip(PayKind kind, bool pinned)
{
    return pinned ? QStringLiteral("مثبّت على ") + models::label(kind) + QStringLiteral(" لكل القوائم — اضغط لإلغاء التثبيت")
                  : QStringLiteral("تثبيت ") + models::label(kind) + QStringLiteral(" لكل القوائم");
}

void PayCapsule::set(PayKind kind, bool pinned)
{
    m_kind = kind;
    m_pinned = pinned;
    m_halves->update();
    restylePin();
}

void PayCapsule::restylePin()
{
    if (!m_pin)
        return;
    const Palette &pal = PaletteOf::pal();
    m_pin->setToolTip(pinTip(m_kind, m_pinned));
    m_pin->setAccessibleName(pinTip(m_kind, m_pinned));
    m_pin->setStyleSheet(m_pinned ? QStringLiteral("QPushButton { border-radius: 17px; background: %1; color: white;"
                                                   " border: 2px solid %1; padding: 0; }"
                                                   " QPushButton:focus { border-color: %2; }")
                                        .arg(colorName(pal.success), colorName(pal.ink))
                                  : QStringLiteral("QPushButton { border-radius: 17px; background: transparent;"
                                                   " color: %1; border: 1.5px solid %1; padding: 0; }"
                                                   " QPushButton:focus { border: 2px solid %2; }")
                                        .arg(colorName(pal.muted), colorName(pal.accent)));
}

// ---- Pulse ------------------------------------------------------------------------------------

Pulse::Pulse(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("Pulse"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    child->setParent(this);
    box->addWidget(child);
    m_anim->setStartValue(0.0);
    m_anim->setKeyValueAt(0.5, 1.0);
    m_anim->setEndValue(0.0);
    m_anim->setDuration(2 * 850);
    m_anim->setLoopCount(-1);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(v.toReal());
        update();
    });
}

void Pulse::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active && !reducedMotion()) {
        m_anim->start();
    } else {
        m_anim->stop();
        m_t = 1; // still: the frame at its strongest
    }
    update();
}

void Pulse::paintEvent(QPaintEvent *)
{
    if (!m_active)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor danger = PaletteOf::pal().danger;
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // The shadow: a few widening rings fading out, 4 to 16 wide.
    const qreal blur = 4 + 12 * m_t;
    for (int i = 3; i >= 1; --i) {
        p.setPen(QPen(theme::alpha(danger, 0.3 * m_t / (i + 1)), blur * i / 3.0));
        p.drawRoundedRect(box, 16, 16);
    }
    p.setPen(QPen(theme::alpha(danger, borderOpacity(m_t)), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 16, 16);
}

// ---- ConfirmSheet ---------------------------------------------------------------------------

std::optional<qint64> ConfirmSheet::intOf(const QString &text)
{
    const format::AmountRead read = format::readAmount(text);
    if (!read.ok())
        return std::nullopt;
    return read.value;
}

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
        if (m_options.onPin)
            onPin = [this] {
                m_pinned = !m_pinned;
                m_payCapsule->set(m_pay, m_pinned);
                m_options.onPin(m_pinned ? std::optional<PayKind>(m_pay) : std::nullopt);
            };
        m_payCapsule = new PayCapsule(
            m_pay, m_pinned,
            [this](PayKind k) {
                m_pay = k;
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

    auto *amountCaption = plain(QStringLiteral("المبلغ المستلم"), 13, QFont::DemiBold, this);
    colour(amountCaption, pal.muted);
    col->addWidget(amountCaption);
    auto *amountRow = new QWidget;
    auto *ar = new QHBoxLayout(amountRow);
    ar->setContentsMargins(0, 0, 0, 0);
    ar->setSpacing(0);
    m_amount = new QLineEdit(amountRow);
    m_amount->setObjectName(QStringLiteral("AmountField"));
    m_amount->setLayoutDirection(Qt::LeftToRight);
    m_amount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_amount->setInputMethodHints(Qt::ImhDigitsOnly);
    m_amount->setAccessibleName(QStringLiteral("المبلغ المستلم"));
    m_amount->setFont(theme::current().font(22, QFont::Bold));
    m_amount->setMinimumHeight(52);
    latinDigits(m_amount);
    ar->addWidget(m_amount, 1);
    // The dinar suffix inside the field, at its left, before the digits.
    auto *suffixLabel = plain(QStringLiteral("د.ع"), 16, QFont::Bold, m_amount);
    suffixLabel->setObjectName(QStringLiteral("AmountSuffix"));
    colour(suffixLabel, pal.muted);
    suffixLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    suffixLabel->setAlignment(Qt::AlignVCenter);
    suffixLabel->adjustSize();
    suffixLabel->setFixedHeight(52);
    suffixLabel->move(14, 0);
    m_amount->setTextMargins(suffixLabel->width() + 12, 0, 0, 0);
    m_pulse = new Pulse(amountRow, this);
    col->addWidget(m_pulse);

    std::optional<qint64> start = m_options.paid ? m_options.paid : (m_reading ? m_reading->total : std::nullopt);
    if (m_options.stored)
        start = m_options.stored->amount;
    if (start)
        m_amount->setText(QString::number(*start));
    // Only what the user types moves full/part: the prefill is no edit.
    connect(m_amount, &QLineEdit::textEdited, this, &ConfirmSheet::amountEdited);
    connect(m_amount, &QLineEdit::textChanged, this, &ConfirmSheet::refreshAmount);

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
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (const auto entry = save())
            Q_EMIT saved(*entry);
    });
    col->addWidget(m_save);

    // Keyboard order: account, amount, full/part, type, save; the pay
    // switch follows the save button round the cycle.
    QList<QWidget *> order{m_account, m_amount, m_fullOrPart};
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
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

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

QWidget *ConfirmSheet::firstFocus() const
{
    return m_amountMissing ? static_cast<QWidget *>(m_amount) : static_cast<QWidget *>(m_account);
}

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

void ConfirmSheet::refreshAmount()
{
    const std::optional<qint64> n = intOf(m_amount->text());
    const QString words = n && *n > 0 ? bill_reader::amountInWords(*n) : QString();
    m_words->setText(words);
    m_words->setVisible(!words.isEmpty());
    QString note;
    if (words.isEmpty() && !(n && *n > 0) && m_amountMissing)
        note = m_struck ? QStringLiteral("المبلغ مشطوب في القسيمة — قسط: اكتب المبلغ الواصل فعلاً")
                        : QStringLiteral("المبلغ غير واضح في القسيمة — اكتب المبلغ المستلم بيدك");
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    m_pulse->setActive(m_amountMissing && !n);
}

void ConfirmSheet::setError(const std::optional<QString> &error)
{
    m_error = error;
    m_errorLabel->setText(error.value_or(QString()));
    m_errorLabel->setVisible(error.has_value());
}

std::optional<BillEntry> ConfirmSheet::save()
{
    const QString account = format::digitsOnly(format::latinDigits(m_account->text()));
    const std::optional<qint64> amount = intOf(m_amount->text());
    if (account.size() < 11 || account.size() > 13) {
        setError(QStringLiteral("رقم الحساب غير صحيح"));
        return std::nullopt;
    }
    if (const QString why = format::readAmount(m_amount->text()).error; !why.isEmpty()) {
        setError(why);
        return std::nullopt;
    }
    if (!amount || *amount <= 0) {
        setError(QStringLiteral("اكتب المبلغ المستلم"));
        return std::nullopt;
    }
    setError(std::nullopt);
    BillEntry e;
    e.accountNo = account;
    e.amount = *amount;
    if (m_reading && m_reading->total && *amount <= *m_reading->total)
        e.printedTotal = m_reading->total;
    e.partial = m_partial;
    e.accountType = m_type;
    e.pay = m_pay;
    return e;
}

// ---- the sheet ------------------------------------------------------------------------------

namespace bill_scanner {

namespace {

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
        if ((watched != m_window && event->type() == QEvent::LayoutRequest) ||
            (watched == m_window && event->type() == QEvent::Resize))
            QTimer::singleShot(0, this, [this] { fit(); });
        return false;
    }

private:
    void fit()
    {
        const int w = m_scroll->viewport()->width();
        const int need = m_holder->hasHeightForWidth() && w > 0 ? m_holder->heightForWidth(w)
                                                                 : m_holder->sizeHint().height();
        const int h = qMin(need, int(m_window->height() * 0.85));
        if (h != m_scroll->minimumHeight())
            m_scroll->setMinimumHeight(h);
    }
    QScrollArea *m_scroll;
    QWidget *m_holder;
    QWidget *m_window;
};

} // namespace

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

QCoro::Task<std::optional<BillEntry>> confirmBill(QWidget *context, std::optional<BillRead> reading,
                                                  ConfirmOptions options)
{
    QWidget *window = overlayWindow(context);
    if (!window)
        co_return std::nullopt;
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
        dlg->m_entry = e;
        dlg->finish(true);
    });
    dlg->present();
    sheet->firstFocus()->setFocus(Qt::OtherFocusReason);
    // The finish signal carries the answer; the entry is kept apart before it.
    auto result = std::make_shared<std::optional<BillEntry>>();
    QObject::connect(dlg, &OverlayDialog::finished, dlg, [dlg, result](bool ok) {
        if (ok)
            *result = dlg->m_entry;
    });
    co_await async::awaitSignal(dlg, &OverlayDialog::finished);
    co_return *result;
}

} // namespace bill_scanner

} // namespace ui
