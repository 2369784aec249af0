/*
 * Adds or edits one cost in a dialog and judges its account number while it is typed. editCost
 * fills a shared CostValues from the given cost and hands formDialog two lambdas, one that builds
 * a CostForm and one that saves. The form's widgets write their changes into the shared values and
 * the save reads only those, so the two never touch each other. A change of type, account number
 * or meter swap also makes AccountHint ask the store again and recolour its line. The type picker
 * runs in a coroutine that may outlive the form, hence the guarded pointers.
 */
#include "ui/costs/cost_editor.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/records/cost_types.h"
#include "data/store/repo.h"
#include "ui/costs/cost_type_picker.h"
#include <QPushButton> // ui/frame/dialogs.h holds QPointer<QPushButton> inline
#include "ui/frame/dialogs.h"
#include "ui/frame/motion.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cstdio>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace ui {

using models::AccountRefusal;
using registry::CostNeed;

namespace {

// Plain text is forced because a QLabel guesses its format by default, and a name or label that
// looks like markup would be rendered instead of shown as written.
QLabel *plain(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

// The answer travels through the form as `overruns`: it goes into the store's account lookup and
// picks the wording when the number belongs to the other book.
bool isViolationBook(models::TransferScope s)
{
    return s == models::TransferScope::overruns || s == models::TransferScope::eOverruns;
}

} // namespace

// ---- AccountHint ---------------------------------------------------------------------

std::optional<AccountHint::Verdict> AccountHint::verdictFor(const std::optional<models::AccountState> &state,
                                                             bool overruns, std::optional<CostNeed> need,
                                                             bool bookingRequired)
{
    // No answer from the store is not the same as a bad number: the line disappears instead of
    // turning red.
    if (!state)
        return std::nullopt;
    // A refusal outranks the reservation flags. Each of the three cases returns a red verdict,
    // whatever the type needs.
    if (state->refusal) {
        switch (*state->refusal) {
        case AccountRefusal::malformed:
            return Verdict{u"رقم الحساب غير صحيح"_s, false};
        case AccountRefusal::wrongSystem:
            return Verdict{overruns ? u"حساب أصولي (59) — ليس من التجاوزات"_s : u"حساب تجاوز (959) — ليس من الأصولي"_s,
                           false};
        case AccountRefusal::notInRegisters:
            return Verdict{u"ليس في سجلات ح.ط للفرع"_s, false};
        }
    }
    // Tested before `reserved`, so a number with both flags gets this text. An empty `need`
    // differs from every CostNeed, so while no type is chosen this line and the two reservation
    // lines below it are green.
    if (state->bookedUnused)
        return Verdict{u"محجوز من شعبة الحجز — بانتظار هذه الكلفة"_s, need != CostNeed::reserved};
    // Red only for a type that needs a free number; a type that needs a reserved one gets green
    // here.
    if (state->reserved)
        return Verdict{u"محجوز"_s, need != CostNeed::free};
    // Reached only when the number is neither booked nor reserved. A free number would suit this
    // type, but where booking is required that is itself the problem, so the test must come before
    // the general answer below, which would be green.
    if (bookingRequired && need == CostNeed::free)
        return Verdict{u"غير محجوز من شعبة الحجز — الصندوق ملزم بحجوزاتها"_s, false};
    // Example: a type that needs a reserved number gets red here, while one that needs a free
    // number gets green, provided booking is not required.
    return Verdict{u"غير محجوز"_s, need != CostNeed::reserved};
}

std::optional<AccountHint::Verdict> AccountHint::evaluate(const QString &accountNo, bool overruns,
                                                           std::optional<CostNeed> need)
{
    const QString digits = format::digitsOnly(accountNo);
    // The length is counted on the digits alone, so separators in the typed text do not help it
    // reach 12. Below that the store is not asked at all, which spares a read on each early
    // keystroke.
    if (digits.size() < 12)
        return std::nullopt;
    try {
        Repo &repo = Repo::instance();
        // Both reads happen on each call and nothing is cached here, so a reservation made
        // meanwhile shows up at the next change of input.
        return verdictFor(repo.accountState(digits, overruns), overruns, need, repo.bookingRequired());
    } catch (const std::exception &e) {
        // The hint only warns; a read that fails shows nothing.
        std::fprintf(stderr, "varnod: account hint: %s\n", e.what());
        return std::nullopt;
    }
}

AccountHint::AccountHint(const QString &accountNo, bool overruns, std::optional<CostNeed> need, QWidget *parent)
    : QWidget(parent)
    , m_overruns(overruns)
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("AccountHint"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(theme::current().font(13.5, QFont::Bold));
    row->addWidget(m_icon);
    row->addWidget(m_text, 1);
    // The inputs must be in place before refresh(), which reads all three from the members.
    m_accountNo = accountNo;
    m_need = need;
    refresh();
}

void AccountHint::setInputs(const QString &accountNo, bool overruns, std::optional<CostNeed> need)
{
    m_accountNo = accountNo;
    m_overruns = overruns;
    m_need = need;
    refresh();
}

QString AccountHint::text() const { return m_verdict ? m_verdict->text : QString(); }

// Recomputes the verdict from the stored inputs and then brings the labels in line with it. The
// result is kept in m_verdict, so verdict() and text() answer without another store read.
void AccountHint::refresh()
{
    m_verdict = evaluate(m_accountNo, m_overruns, m_need);
    // Hiding the whole widget also gives its row in the form's layout back, so no gap stays under
    // the number. The labels keep their old text meanwhile; the next verdict overwrites it before
    // it can be seen.
    setVisible(m_verdict.has_value());
    if (!m_verdict)
        return;
    const Palette &p = PaletteOf::pal();
    const QColor c = m_verdict->good ? p.success : p.danger;
    const QString icon = m_verdict->good ? QStringLiteral("verified") : QStringLiteral("error");
    m_icon->setFont(icons::font(icon, 18));
    m_icon->setText(icons::glyph(icon));
    for (QLabel *l : {m_icon, m_text}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, c);
        l->setPalette(pal);
    }
    m_text->setText(m_verdict->text);
}

// The two child labels draw the line; the widget behind them paints nothing.
void AccountHint::paintEvent(QPaintEvent *) {}

// ---- the form ---------------------------------------------------------------------------

namespace {

// The working values of an open form; the save reads them, not the widgets.
struct CostValues
{
    // Empty until a type is picked. Meanwhile the form shows no price panel and the save refuses.
    std::optional<models::CostType> type;
    QString date;
    bool meterSwap = false;
    QString accountNo;
    QString name;
    std::array<QString, 6> parts; // in models::costParts() order
};

// The read-only type field: a tap, Enter or Space opens the picker; a
// letter typed on it opens the picker with that letter.
class TypeField : public QWidget
{
public:
    TypeField(std::function<void(QString)> open, QWidget *parent)
        : QWidget(parent)
        , m_open(std::move(open))
    {
        setObjectName(QStringLiteral("CostTypeField"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(64);
        setAccessibleName(u"نوع الكلفة"_s);
        // An empty string opens the picker without a starting search; keyPressEvent passes the
        // typed text through the same callback.
        tapWith(this, [this] { m_open({}); }, {}, TapOption::KeepReleases | TapOption::AnyButton);
    }
    void setType(const std::optional<models::CostType> &type)
    {
        m_label = type ? type->label : QString();
        update();
    }
    QString shown() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &t = theme::current();
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(hasFocus() ? t.pal.accent : t.pal.line, hasFocus() ? 2 : 1));
        g.setBrush(t.pal.surface);
        // The inset of 1 pixel keeps the focus border whole: a pen 2 wide reaches 1 pixel outside
        // the rectangle it follows and would be cut off at the widget's edge.
        g.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), t.radius, t.radius);
        const QRect inner = rect().adjusted(16, 8, -16, -8);
        g.setPen(t.pal.muted);
        g.setFont(t.font(12.5, QFont::DemiBold));
        g.drawText(inner, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop, u"نوع الكلفة"_s);
        g.setFont(t.font(15, m_label.isEmpty() ? QFont::Normal : QFont::Bold));
        g.setPen(m_label.isEmpty() ? t.pal.muted : t.pal.ink);
        // Keeps the text clear of the search icon: 22 for the icon and 8 for the gap. In a field
        // 400 wide the inner area starts at 16 and is 368 wide, so the icon covers 16 to 38 and
        // the text gets 338 from 46 on.
        const QRect text = inner.adjusted(30, 0, 0, 0);
        g.drawText(text, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignBottom,
                   g.fontMetrics().elidedText(m_label.isEmpty() ? u"اضغط للبحث واختيار الكلفة"_s : m_label,
                                              Qt::ElideRight, text.width()));
        icons::draw(g, QRectF(inner.left(), inner.center().y() - 11, 22, 22), QStringLiteral("search"), t.pal.accent,
                    22);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        const QString typed = e->text();
        // Only the first character is tested, but the whole text goes to the picker. With Control
        // held the key stays a shortcut; Space, Enter and Tab are no letters or digits and go on
        // to the base class.
        if (!typed.isEmpty() && typed.at(0).isLetterOrNumber() && !(e->modifiers() & Qt::ControlModifier)) {
            m_open(typed);
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    std::function<void(QString)> m_open;
    QString m_label;
};

// Edits the shared CostValues in place. Widgets take their first content from it and write changes
// back through their signals; the hint and the price panel are derived from it again, not from the
// widgets.
class CostForm : public QWidget
{
public:
    CostForm(std::shared_ptr<CostValues> values, bool overruns, bool withDate, QWidget *parent)
        : QWidget(parent)
        , m_values(std::move(values))
        , m_overruns(overruns)
    {
        setObjectName(QStringLiteral("CostForm"));
        const theme::Theme &t = theme::current();
        auto *col = new QVBoxLayout(this);
        // Room at the end side for the form's scroll bar.
        col->setContentsMargins(14, 0, 2, 0);
        col->setSpacing(12);

        m_swap = new QCheckBox(u"إبدال مقياس"_s, this);
        m_swap->setObjectName(QStringLiteral("MeterSwap"));
        m_swap->setFont(t.font(15, QFont::Bold));
        // Set before the connection is made: the handler calls updateHint(), and m_hint does not
        // exist until further down. That is also why paintSwap() is called by hand afterwards.
        m_swap->setChecked(m_values->meterSwap);
        connect(m_swap, &QCheckBox::toggled, this, [this](bool on) {
            m_values->meterSwap = on;
            paintSwap();
            updateHint();
        });
        paintSwap();
        col->addWidget(m_swap);

        // The picker's coroutine can still be waiting when the form is destroyed, so it gets a
        // pointer that turns null, not `this`.
        QPointer<CostForm> self(this);
        m_type = new TypeField([self](QString typed) { openPicker(self, std::move(typed)); }, this);
        m_type->setType(m_values->type);
        col->addWidget(m_type);

        // Without the field the date keeps the value editCost gave it, and the save still sends
        // it.
        if (withDate) {
            auto *date = new DateField(u"التاريخ"_s, m_values->date, [this](const QString &day) {
                m_values->date = day;
            }, this);
            date->setObjectName(QStringLiteral("CostDate"));
            col->addWidget(date);
        }

        col->addWidget(caption(u"رقم الحساب"_s));
        m_account = new QLineEdit(m_values->accountNo, this);
        m_account->setObjectName(QStringLiteral("AccountNo"));
        m_account->setAccessibleName(u"رقم الحساب"_s);
        m_account->setLayoutDirection(Qt::LeftToRight);
        // AlignAbsolute pins the number to the right edge; without it Qt may mirror the alignment
        // with the layout direction.
        m_account->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        m_account->setMinimumHeight(44);
        m_account->setFont(t.font(16, QFont::DemiBold));
        latinDigits(m_account);
        // textChanged also reports changes made by code, which textEdited would miss. The
        // comparison then drops reports that change nothing, so the store is not asked again for
        // the same number.
        connect(m_account, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (text == m_values->accountNo)
                return;
            m_values->accountNo = text;
            updateHint();
        });
        col->addWidget(m_account);
        m_hint = new AccountHint(m_values->accountNo, m_overruns, need(), this);
        col->addWidget(m_hint);

        col->addWidget(caption(u"اسم المشترك"_s));
        m_name = new QLineEdit(m_values->name, this);
        m_name->setObjectName(QStringLiteral("HolderName"));
        m_name->setAccessibleName(u"اسم المشترك"_s);
        m_name->setMinimumHeight(44);
        m_name->setFont(t.font(15));
        connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) { m_values->name = text; });
        col->addWidget(m_name);

        m_panelSlot = new QVBoxLayout;
        m_panelSlot->setContentsMargins(0, 0, 0, 0);
        col->addLayout(m_panelSlot);
        buildPanel();
    }

    // The value is stored first because both updateHint() and buildPanel() read the type from
    // m_values, not from the argument.
    void setType(const models::CostType &type)
    {
        m_values->type = type;
        m_type->setType(type);
        updateHint();
        buildPanel();
    }
    QWidget *typeField() const { return m_type; }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // exchange() returns the old flag and sets it, so only the first show moves the focus; a
        // later one, such as after the window was minimised, leaves it where the user had it.
        if (std::exchange(m_focused, true))
            return;
        // The keyboard starts at the type of a new cost, at the number of an
        // edited one (after the overlay took the focus itself).
        QPointer<QWidget> target(m_values->type ? static_cast<QWidget *>(m_account) : m_type);
        // A delay of 0 runs after the events now being handled, and so after whatever else claims
        // the focus during the show.
        QTimer::singleShot(0, this, [target] {
            if (target)
                target->setFocus(Qt::OtherFocusReason);
        });
    }
    QLineEdit *account() const { return m_account; }

private:
    // Awaits the picker; the form may be gone by then (closed meanwhile).
    static QCoro::Task<> openPicker(QPointer<CostForm> form, QString typed)
    {
        if (!form)
            co_return;
        std::optional<models::CostType> picked;
        // A picker that fails is logged and then treated like one closed without a choice:
        // `picked` stays empty and the focus returns to the type field.
        try {
            QWidget *context = form;
            picked = co_await costs_page::pickCostType(context, typed);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "varnod: cost type picker: %s\n", e.what());
        }
        // The form may have closed while the picker was open.
        if (!form)
            co_return;
        if (picked) {
            // The type goes in before the focus moves on, so the hint already judges the number by
            // the new type when the user reaches it.
            form->setType(*picked);
            form->m_account->setFocus(Qt::OtherFocusReason);
        } else {
            form->m_type->setFocus(Qt::OtherFocusReason);
        }
    }

    QLabel *caption(const QString &text)
    {
        QLabel *l = plain(text, theme::current().font(13, QFont::DemiBold), PaletteOf::pal().muted, this);
        l->setContentsMargins(4, 0, 4, -8);
        return l;
    }

    // Meter swap is part of the question, so the same type can need a different kind of number
    // once the box is ticked. That is why the box's handler refreshes the hint too.
    std::optional<CostNeed> need() const
    {
        if (!m_values->type)
            return std::nullopt;
        return registry::costNeed(m_values->type->type, m_values->meterSwap);
    }

    void updateHint() { m_hint->setInputs(m_values->accountNo, m_overruns, need()); }

    void paintSwap()
    {
        const Palette &p = PaletteOf::pal();
        m_swap->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }")
                                  .arg((m_values->meterSwap ? p.accent : p.ink).name(QColor::HexArgb)));
    }

    // Adds up the typed parts. Values of 5000 and 2500 with the other four at 0 show a total of
    // 7500. Without a panel for typed amounts there is no label to write to and nothing happens.
    void updateTotal()
    {
        if (!m_total)
            return;
        qint64 sum = 0;
        for (const QString &text : m_values->parts)
            sum += format::readAmount(text).value; // a refused part counts nothing
        m_total->setText(format::moneyIqd(sum));
    }

    // Only the price panel follows a change of type.
    void buildPanel()
    {
        // takeAt() hands over the layout item, which must be deleted here, but not its widget. The
        // widget is hidden at once because deleteLater() waits for the event loop, and the old
        // panel would otherwise show beside the new one.
        while (QLayoutItem *item = m_panelSlot->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        // The label belonged to the panel just removed. Clearing the pointer keeps updateTotal()
        // from writing to a deleted widget.
        m_total = nullptr;
        if (!m_values->type)
            return;
        const models::CostType &type = *m_values->type;
        const theme::Theme &t = theme::current();
        auto *box = new QFrame(this);
        box->setObjectName(QStringLiteral("PricePanel"));
        box->setStyleSheet(QStringLiteral("#PricePanel { background: %1; border-radius: %2px; }")
                               .arg(theme::alpha(t.pal.accent, 0.07).name(QColor::HexArgb))
                               .arg(qRound(theme::rr(16))));
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(16, 14, 16, 14);
        col->setSpacing(8);
        // Type 10 is the one whose amounts the user types; for the others the panel lists the
        // type's own prices, read-only.
        const bool typed = type.type == 10;
        col->addWidget(plain(typed ? u"تفاصيل الفرق"_s : u"تفاصيل الأسعار"_s, t.font(15, QFont::Bold), t.pal.ink, box));
        QString subtitle;
        if (typed)
            subtitle = u"يُسجَّل الفرق في حقله"_s;
        else if (type.group != models::CostGroup::service)
            subtitle = u"حجم المقياس: "_s + type.meterSize;
        if (!subtitle.isEmpty())
            col->addWidget(plain(subtitle, t.font(13), t.pal.muted, box));

        auto *total = plain(QString(), t.font(19, QFont::ExtraBold), t.pal.accent, box);
        total->setObjectName(QStringLiteral("CostTotal"));
        total->setLayoutDirection(Qt::LeftToRight);
        if (typed) {
            const QList<models::CostPart> &parts = models::costParts();
            // `i` links a field to its place in the working values, so costParts() and the array
            // must keep the same order. The array has 6 places and at() throws beyond them, so a
            // seventh part needs a larger array.
            for (int i = 0; i < parts.size(); ++i) {
                auto *field = new AmountField(models::label(parts.at(i)), false, {}, box);
                field->setObjectName(QStringLiteral("part_") + models::name(parts.at(i)));
                // Filled from the working values, so amounts typed before another type was picked
                // come back when this type is picked again.
                field->setText(m_values->parts.at(size_t(i)));
                connect(field, &AmountField::changed, this, [this, i](const QString &text) {
                    m_values->parts.at(size_t(i)) = text;
                    updateTotal();
                });
                col->addWidget(field);
            }
            // Only this branch sets m_total. The fixed total of the other branch therefore stays
            // out of updateTotal()'s reach.
            m_total = total;
            updateTotal();
        } else {
            for (auto it = type.parts.cbegin(); it != type.parts.cend(); ++it) {
                auto *row = new QHBoxLayout;
                row->addWidget(plain(models::label(it.key()), t.font(14), t.pal.ink, box), 1);
                QLabel *amount = plain(format::moneyIqd(it.value()), t.font(14, QFont::Bold), t.pal.ink, box);
                amount->setLayoutDirection(Qt::LeftToRight);
                row->addWidget(amount);
                col->addLayout(row);
            }
            auto *line = new QFrame(box);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: %1;").arg(t.pal.line.name(QColor::HexArgb)));
            col->addWidget(line);
            total->setText(format::moneyIqd(type.total()));
        }
        auto *totalRow = new QHBoxLayout;
        totalRow->addWidget(plain(u"المجموع الكلي"_s, t.font(15, QFont::Bold), t.pal.ink, box), 1);
        totalRow->addWidget(total);
        col->addLayout(totalRow);
        m_panelSlot->addWidget(box);
    }

    std::shared_ptr<CostValues> m_values;
    // Fixed for the life of the form, since the book cannot change while it is open.
    bool m_overruns;
    QCheckBox *m_swap;
    TypeField *m_type;
    QLineEdit *m_account;
    AccountHint *m_hint;
    QLineEdit *m_name;
    QVBoxLayout *m_panelSlot;
    // Non-null only while the panel with typed amounts is up.
    QLabel *m_total = nullptr;
    bool m_focused = false;
};

} // namespace

namespace costs_page {

// Prepares the working values, then leaves the rest to formDialog. Both lambdas hold the values
// through a shared pointer, so these live as long as either of them does.
QCoro::Task<> editCost(QWidget *context, std::optional<models::Cost> cost, std::optional<models::TransferScope> scope,
                       std::optional<QString> sheetId)
{
    auto values = std::make_shared<CostValues>();
    values->date = format::todayKey();
    if (cost) {
        // A stored cost holds only the code; the form needs the whole type with its label, group
        // and prices.
        values->type = models::CostType::of(cost->type);
        values->date = cost->date;
        values->meterSwap = cost->meterSwap;
        values->accountNo = cost->accountNo;
        values->name = cost->name;
        if (cost->type == 10) {
            const QList<models::CostPart> &parts = models::costParts();
            // Parts of zero are left as empty strings: with stored amounts of 5000 and 0, the
            // first field shows the formatted 5000 and the second is blank.
            for (int i = 0; i < parts.size(); ++i)
                if (const qint64 a = cost->part(parts.at(i)))
                    values->parts.at(size_t(i)) = format::money(a);
        }
    }
    const models::TransferScope book = scope ? *scope : cost ? cost->scope : models::TransferScope::cash;
    const QString sheet = sheetId.value_or(QString());
    // Empty for a new cost; the save passes it on as it is.
    const QString id = cost ? cost->id : QString();

    // An empty sheet id is what turns the date field on.
    FormBuilder build = [values, book, sheet](QWidget *parent, std::function<void()>) -> QWidget * {
        return new CostForm(values, isViolationBook(book), sheet.isEmpty(), parent);
    };
    // Checks the type and the amounts before it calls the store, so a throw from here leaves
    // nothing saved. The hint's verdict is not consulted: a red line alone does not stop the save.
    Action save = [values, book, sheet, id]() -> QCoro::Task<> {
        if (!values->type)
            throw RepoError(u"اختر نوع الكلفة"_s);
        Repo::CostInput in;
        in.id = id;
        in.type = *values->type;
        const QList<models::CostPart> &parts = models::costParts();
        for (int i = 0; i < parts.size(); ++i) {
            // Stricter than the running total: a part that cannot be read counts as nothing there,
            // but here the first such part ends the save with its own message.
            const format::AmountRead read = format::readAmount(values->parts.at(size_t(i)));
            if (!read.error.isEmpty())
                throw RepoError(read.error);
            // Parts of zero are left out of the map instead of being stored as 0, which matches
            // how editCost fills the fields.
            if (read.value)
                in.parts.insert(parts.at(i), read.value);
        }
        in.accountNo = values->accountNo;
        in.holder = values->name;
        in.date = values->date;
        in.scope = book;
        in.sheetId = sheet;
        in.meterSwap = values->meterSwap;
        Repo::instance().saveCost(in);
        // Nothing is awaited here; co_return is what makes the lambda a coroutine, so that it
        // yields the Task its signature promises.
        co_return;
    };
    // Named, not temporaries: arguments of a co_await stay alive in the frame.
    const QString title = cost ? u"تعديل الكلفة"_s : u"إضافة كلفة"_s;
    co_await formDialog(context, std::move(build), std::move(save), title);
}

} // namespace costs_page

} // namespace ui
