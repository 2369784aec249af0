/*
 * Edits the amounts of one reader on one sheet. ReaderRowState turns a stored row into field texts
 * and the texts back into sums, ReaderRowForm shows them with a live total and a folding section,
 * and editRow() runs the form in a dialog and saves. Two high-load classes share a single field:
 * one is edited and the other is carried along untouched. The order in which the form creates its
 * five amount fields is a contract, since they are later read by index.
 */
#include "ui/sheets/reader_row_editor.h"

#include "core/format.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/more_arrow.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/frame/motion.h"
#include "ui/sheets/reader_sheet_page.h"
#include "ui/sheets/sheet_parts.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QTimer>
#include <QVariantAnimation>

#include <memory>

using models::AccountType;
using models::LoadSums;

namespace ui {

namespace {

// Zero becomes an empty field, and ReaderRowState::of() relies on that: an empty text means there
// is no amount to show.
QString fieldText(qint64 amount)
{
    return amount == 0 ? QString() : format::money(amount);
}

// The labels are also the keys by which field() finds a field.
const QString kHome = QStringLiteral("المبلغ المنزلي");
const QString kCommercial = QStringLiteral("المبلغ التجاري");
const QString kAgricultural = QStringLiteral("المبلغ الزراعي");
const QString kGovernment = QStringLiteral("المبلغ الحكومي");
const QString kHigh = QStringLiteral("مبلغ الأحمال العالية");

// A tinted flat box behind the high-load class choice and the total.
class TintBox : public QWidget
{
public:
    TintBox(const QColor &tint, qreal strength, QWidget *parent)
        : QWidget(parent)
        , m_tint(tint)
        , m_strength(strength)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::alpha(m_tint, m_strength));
        p.drawRoundedRect(QRectF(rect()), theme::rr(14), theme::rr(14));
    }

private:
    QColor m_tint;
    qreal m_strength;
};

} // namespace

// ---- state ----------------------------------------------------------------------------------

ReaderRowState ReaderRowState::of(const std::optional<models::ReaderRow> &row)
{
    // A reader without a row starts from default sums.
    const LoadSums s = row ? row->sums : LoadSums{};
    ReaderRowState st;
    st.home = fieldText(s.home);
    st.commercial = fieldText(s.commercial);
    st.agricultural = fieldText(s.agricultural);
    st.government = fieldText(s.government);
    // A tie edits the industrial amount and keeps the commercial one.
    st.highClass = s.highCommercial > s.industrial ? AccountType::commercialHigh : AccountType::industrial;
    // The other class of the pair. Industrial 5000 with commercial 2000 puts 5000 in the field and
    // keeps 2000; with the two swapped, the commercial 5000 is edited and the industrial 2000
    // kept.
    st.keptClass = st.highClass == AccountType::industrial ? AccountType::commercialHigh : AccountType::industrial;
    st.high = fieldText(s.of(st.highClass));
    st.kept = s.of(st.keptClass);
    st.receipts = row && row->receipts != 0 ? QString::number(row->receipts) : QString();
    // The section starts open when it holds any amount, so a stored value is not hidden behind the
    // arrow at first sight.
    st.expanded = !st.agricultural.isEmpty() || !st.government.isEmpty() || !st.high.isEmpty() || st.kept != 0;
    return st;
}

// The kept class does not follow the ticked one, so the two can meet. With 3000 typed as
// commercial and 2000 kept as industrial, each class gets its own amount; ticking industrial makes
// that class 5000 and leaves commercial without a high load.
LoadSums ReaderRowState::typed() const
{
    LoadSums s;
    // Under the amount rule: a refused field counts nothing (the form saves
    // none).
    s.home = format::readAmount(home).value;
    s.commercial = format::readAmount(commercial).value;
    s.agricultural = format::readAmount(agricultural).value;
    s.government = format::readAmount(government).value;
    // Ticking the kept class adds the typed amount to what it keeps.
    return s + LoadSums::of(highClass, format::readAmount(high).value) + LoadSums::of(keptClass, kept);
}

// Counts the amounts behind the arrow, the kept one included: agricultural 1000, high load 2500
// and kept 500 give 4000. Home and commercial stay visible and are left out.
qint64 ReaderRowState::hiddenSum() const
{
    if (expanded)
        return 0;
    const LoadSums s = typed();
    const qint64 hidden = s.agricultural + s.government + s.industrial + s.highCommercial;
    // A sum below 1 gives no hint.
    return hidden >= 1 ? hidden : 0;
}

// Empty or unreadable text counts as 0, which of() shows as an empty field again.
qint64 ReaderRowState::receiptsValue() const
{
    bool ok = false;
    const qint64 n = format::latinDigits(receipts.trimmed()).toLongLong(&ok);
    return ok ? n : 0;
}

// An empty result makes the form leave out the note label altogether.
QString ReaderRowState::keptNote() const
{
    if (kept == 0)
        return {};
    return QStringLiteral("ومعه من قوائم القارئ ") + models::label(keptClass) + QStringLiteral(" أحمال عالية ") +
           format::money(kept) + QStringLiteral(" — يبقى كما هو");
}

// ---- form -----------------------------------------------------------------------------------

ReaderRowForm::ReaderRowForm(const ReaderRowState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("ReaderRowForm"));
    const Palette &pal = PaletteOf::pal();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    // Each call appends to m_fields, so the order of the calls fixes the indexes: home 0,
    // commercial 1, agricultural 2, government 3, high load 4. A field added in between would
    // shift what state(), field() and toggle() read.
    const auto amountField = [this](const QString &label, const QString &text, bool focus, QWidget *parent) {
        auto *f = new AmountField(label, focus, [this](const QString &) { refresh(); }, parent);
        f->setText(text);
        m_fields << f;
        return f;
    };
    col->addWidget(amountField(kHome, state.home, true, this));
    col->addWidget(amountField(kCommercial, state.commercial, false, this));

    // The slot keeps the arrow's place in the column while placeArrow() swaps the arrow itself.
    m_arrowSlot = new QWidget(this);
    auto *arrowRow = new QHBoxLayout(m_arrowSlot);
    arrowRow->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_arrowSlot);
    // Only two fields exist by now, so the hint comes from m_state instead of from state(), which
    // reads all five.
    placeArrow();

    m_section = new QWidget(this);
    m_section->setObjectName(QStringLiteral("MoreSection"));
    auto *sec = new QVBoxLayout(m_section);
    sec->setContentsMargins(0, 0, 0, 0);
    sec->setSpacing(12);
    sec->addWidget(amountField(kAgricultural, state.agricultural, false, m_section));
    sec->addWidget(amountField(kGovernment, state.government, false, m_section));
    sec->addWidget(amountField(kHigh, state.high, false, m_section));
    auto *choice = new TintBox(pal.warn, 0.12, m_section);
    auto *choiceRow = new QHBoxLayout(choice);
    choiceRow->setContentsMargins(12, 6, 12, 6);
    m_industrial = new QCheckBox(models::label(AccountType::industrial), choice);
    m_commercial = new QCheckBox(QStringLiteral("تجاري"), choice);
    for (QCheckBox *b : {m_industrial, m_commercial}) {
        b->setFont(theme::current().font(15, QFont::DemiBold));
        choiceRow->addWidget(b, 1);
    }
    // clicked comes from the user alone, so the setChecked() calls in setHighClass() do not lead
    // back here.
    connect(m_industrial, &QCheckBox::clicked, this, [this] { setHighClass(AccountType::industrial); });
    connect(m_commercial, &QCheckBox::clicked, this, [this] { setHighClass(AccountType::commercialHigh); });
    sec->addWidget(choice);
    if (!state.keptNote().isEmpty()) {
        auto *note = plainLabel(state.keptNote(), 12.5, QFont::Normal, pal.muted, m_section);
        note->setObjectName(QStringLiteral("KeptNote"));
        note->setWordWrap(true);
        sec->addWidget(note);
    }
    col->addWidget(m_section);
    // One animation serves opening and closing by driving the section's maximum height; the
    // finished handler tells the two apart by m_state.expanded.
    m_grow = new QVariantAnimation(this);
    m_grow->setDuration(260);
    m_grow->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_grow, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_section->setMaximumHeight(v.toInt()); });
    connect(m_grow, &QVariantAnimation::finished, this, [this] {
        // Once open, the cap is lifted so that the section can take whatever height its contents
        // need later. Once closed, it is hidden, which also takes its fields out of the Tab order.
        if (m_state.expanded)
            m_section->setMaximumHeight(QWIDGETSIZE_MAX);
        else
            m_section->hide();
    });
    if (!state.expanded)
        m_section->hide();

    auto *receiptsBox = new QWidget(this);
    auto *rcol = new QVBoxLayout(receiptsBox);
    rcol->setContentsMargins(0, 0, 0, 0);
    rcol->setSpacing(4);
    auto *rlabel = plainLabel(QStringLiteral("عدد القوائم"), 13, QFont::DemiBold, pal.muted, receiptsBox);
    rcol->addWidget(rlabel);
    m_receipts = new QLineEdit(state.receipts, receiptsBox);
    m_receipts->setObjectName(QStringLiteral("ReceiptsEdit"));
    m_receipts->setAccessibleName(QStringLiteral("عدد القوائم"));
    m_receipts->setMaxLength(5);
    m_receipts->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    m_receipts->setInputMethodHints(Qt::ImhDigitsOnly);
    rlabel->setBuddy(m_receipts);
    // textEdited reports typing and pasting but not setText(), so the correction below does not
    // call this again. Typing "1a2" leaves "12".
    connect(m_receipts, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString digits = format::digitsOnly(format::latinDigits(text)).left(5);
        if (digits != text) {
            // Keeps the correction from being announced as a further change of text.
            const QSignalBlocker block(m_receipts);
            m_receipts->setText(digits);
        }
    });
    rcol->addWidget(m_receipts);
    col->addWidget(receiptsBox);

    auto *totalBox = new TintBox(pal.accent, 0.08, this);
    auto *trow = new QHBoxLayout(totalBox);
    trow->setContentsMargins(16, 12, 16, 12);
    trow->addWidget(plainLabel(QStringLiteral("المبلغ الكلي"), 15, QFont::Bold, pal.ink, totalBox));
    trow->addStretch(1);
    m_total = plainLabel(QString(), 24, QFont::ExtraBold, pal.accent, totalBox);
    m_total->setObjectName(QStringLiteral("FormTotal"));
    trow->addWidget(m_total);
    col->addWidget(totalBox);

    m_industrial->setChecked(m_state.highClass == AccountType::industrial);
    m_commercial->setChecked(m_state.highClass == AccountType::commercialHigh);
    // The first total has to wait until here: state() reads all five amount fields and the
    // receipts field.
    refresh();
}

void ReaderRowForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing moves the focus; a form that is hidden and shown again leaves it
    // where it was.
    if (m_focused)
        return;
    m_focused = true;
    fitFormScroll(this);
    // After the overlay has taken the focus for itself: the home amount is
    // where typing starts.
    QPointer<QLineEdit> home(m_fields.at(0)->edit());
    // A zero timer fires once control is back in the event loop. The form may be gone by then,
    // hence the guarded pointer.
    QTimer::singleShot(0, this, [home] {
        if (home)
            home->setFocus(Qt::OtherFocusReason);
    });
}

// The list repeats the creation order of the constructor and must change with it. An unknown label
// gives null.
AmountField *ReaderRowForm::field(const QString &label) const
{
    static const QStringList order{kHome, kCommercial, kAgricultural, kGovernment, kHigh};
    const qsizetype i = order.indexOf(label);
    return i >= 0 && i < m_fields.size() ? m_fields.at(i) : nullptr;
}

// Starts from m_state because the high-load classes, the kept amount and the open flag have no
// text field; only the texts are read from the widgets.
ReaderRowState ReaderRowForm::state() const
{
    ReaderRowState s = m_state;
    s.home = m_fields.at(0)->text();
    s.commercial = m_fields.at(1)->text();
    s.agricultural = m_fields.at(2)->text();
    s.government = m_fields.at(3)->text();
    s.high = m_fields.at(4)->text();
    s.receipts = m_receipts->text();
    return s;
}

QString ReaderRowForm::totalText() const
{
    // Drops the direction mark that refresh() puts in front.
    return m_total->text().mid(1);
}

void ReaderRowForm::refresh()
{
    // The leading U+200F is an invisible right-to-left mark, so the text is laid out from the
    // right even if it begins with digits.
    m_total->setText(QChar(0x200F) + format::moneyIqd(state().typed().total()));
}

void ReaderRowForm::placeArrow()
{
    // The hint changes only when the section opens or closes: the arrow is
    // made anew then, never while typing.
    const qint64 hidden = (m_fields.size() < 5 ? m_state : state()).hiddenSum();
    // With nothing hidden the hint is empty and the arrow shows its label alone.
    auto *next = new MoreArrow(m_state.expanded, QStringLiteral("المزيد"), [this] { toggle(); },
                               hidden > 0 ? format::money(hidden) : QString(), m_arrowSlot);
    next->setFocusPolicy(Qt::StrongFocus);
    if (m_arrow) {
        m_arrowSlot->layout()->replaceWidget(m_arrow, next);
        // Has to be read before hide(), which takes the focus away from the old arrow.
        const bool hadFocus = m_arrow->hasFocus();
        m_arrow->hide();
        // The old arrow may be the very one whose press is running toggle(), so it must outlive
        // this call.
        m_arrow->deleteLater();
        if (hadFocus)
            next->setFocus();
    } else {
        m_arrowSlot->layout()->addWidget(next);
    }
    static_cast<QHBoxLayout *>(m_arrowSlot->layout())->addStretch(0);
    m_arrow = next;
}

void ReaderRowForm::toggle()
{
    if (m_fields.size() < 5)
        return;
    m_state = state();
    // The flag is flipped before placeArrow(), because the arrow's direction and hiddenSum() both
    // depend on it. Closing over a typed 4000 thus gives the new arrow the hint 4000, while
    // opening gives it none.
    m_state.expanded = !m_state.expanded;
    placeArrow();
    // A second tap during the animation must not leave the earlier run writing heights.
    m_grow->stop();
    if (m_state.expanded) {
        // The cap is set before show(), so the section does not flash at full height before it
        // grows.
        m_section->setMaximumHeight(0);
        m_section->show();
        // The arrow opened the section: the agricultural field takes the focus.
        m_fields.at(2)->edit()->setFocus(Qt::OtherFocusReason);
        // The size hint comes from the contents, not from the zero cap, so it is the height to
        // grow to.
        const int full = m_section->sizeHint().height();
        if (reducedMotion()) {
            // The finished handler does not run without an animation, so both reduced-motion
            // branches set the end state themselves.
            m_section->setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            m_grow->setStartValue(0);
            m_grow->setEndValue(full);
            m_grow->start();
        }
    } else {
        // A field in a hidden section cannot keep the focus; it goes to the arrow, which can open
        // the section again.
        if (m_section->isAncestorOf(QWidget::focusWidget()))
            m_arrow->setFocus();
        if (reducedMotion()) {
            m_section->hide();
        } else {
            // Starts from the present height, so closing halfway through opening goes on from
            // there without a jump.
            m_grow->setStartValue(m_section->height());
            m_grow->setEndValue(0);
            m_grow->start();
        }
    }
}

void ReaderRowForm::setHighClass(AccountType t)
{
    // Unticking the current class changes nothing: the pair is a choice of one.
    m_state.highClass = t;
    // Both boxes are set each time: the click has already toggled the pressed one, and this ticks
    // it again if it was the current class.
    m_industrial->setChecked(t == AccountType::industrial);
    m_commercial->setChecked(t == AccountType::commercialHigh);
    refresh();
}

// ---- ReaderSheetPage::editRow ---------------------------------------------------------------

QCoro::Task<> ReaderSheetPage::editRow(QWidget *context, const models::Sheet &sheetRef,
                                       const models::ReaderTotal &totalRef,
                                       const std::optional<models::ReaderRow> &rowRef)
{
    // Copies before the first suspension: the caller's objects may go.
    const models::Sheet sheet = sheetRef;
    const models::ReaderTotal total = totalRef;
    const std::optional<models::ReaderRow> row = rowRef;
    // Shared by the two callbacks below: the builder stores the form here and the save reads it.
    // The inner pointer turns null if the form is destroyed first.
    auto form = std::make_shared<QPointer<ReaderRowForm>>();
    const ReaderRowState initial = ReaderRowState::of(row);
    FormBuilder build = [form, initial](QWidget *parent, std::function<void()>) -> QWidget * {
        auto *f = new ReaderRowForm(initial, parent);
        *form = f;
        return f;
    };
    models::Reader reader;
    // No id for a row kept under a name only: the store keeps it NULL.
    reader.id = total.readerId ? *total.readerId : (row && row->readerId ? *row->readerId : QString());
    reader.name = total.name;
    reader.sealNo = total.sealNo;
    reader.active = true;
    reader.role = models::PersonRole::reader;
    const QString sheetId = sheet.id;
    // A reader without a row has no row id, and the store is then given an empty one.
    const std::optional<QString> rowId = row ? std::optional<QString>(row->id) : std::nullopt;
    Action save = action([form, reader, sheetId, rowId] {
        if (!*form)
            return;
        // The fields are read when the save runs, so the last typed text counts, not the texts the
        // form was opened with.
        const ReaderRowState st = (*form)->state();
        Repo::instance().saveReaderRow(sheetId, rowId.value_or(QString()), reader, st.typed(), st.receiptsValue());
    });
    // Named: GCC 12 destroys temporaries of a co_await expression twice.
    const QString title = total.name + QStringLiteral(" — ختم ") + total.sealNo;
    co_await formDialog(context, build, save, title);
}

} // namespace ui
