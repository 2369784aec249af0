/*
 * Lets the user edit the book's slot rules, register rules, blocks and spares in overlay dialogs.
 * SlotSettingsDialog works on its own copies of the settings: a control changes one of the public
 * fields, then rebuild() draws the column anew from them. The open() coroutine shows the dialog,
 * waits for it to finish and returns result() only after a save. Adding a register or editing a
 * block opens a further dialog and waits in the same way, checking afterwards that the settings
 * dialog still exists. sparesDialog() stands apart and answers with a single number for one
 * account.
 */
#include "ui/book/book_rows.h"
#include "ui/book/book_rules_dialogs.h"

#include "core/format.h"
#include "core/await_signal.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/book/block_dialog.h"
#include "ui/book/book_rules_form.h"
#include "ui/frame/card.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {
namespace {

using namespace book_rules_form;

using reservation_book::accountOf;
using reservation_book::BlockPart;
using reservation_book::BookBlock;
using reservation_book::SlotRule;
using reservation_book::SlotSettings;

} // namespace

// ---- stepper ----------------------------------------------------------------------

namespace reservation_book_page {

// Both handlers hold the value the control was built with, so two clicks on plus at 5 would both
// report 6. The caller has to build a new stepper after each change, and onChange must hold a
// function, as it is called unchecked.
QWidget *numberStepper(int value, std::function<void(int)> onChange, int min, int max, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("numberStepper"));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    QPushButton *minus = iconButton(QStringLiteral("remove_circle_outline"), 22, w);
    minus->setObjectName(QStringLiteral("minus"));
    // The limits act only through the buttons: at min the minus is off, at max the plus.
    minus->setEnabled(value > min);
    auto *shown = text(QString::number(value), w, 15, QFont::Bold);
    shown->setObjectName(QStringLiteral("value"));
    shown->setWordWrap(false);
    shown->setMinimumWidth(26);
    shown->setAlignment(Qt::AlignCenter);
    QPushButton *plus = iconButton(QStringLiteral("add_circle_outline"), 22, w);
    plus->setObjectName(QStringLiteral("plus"));
    plus->setEnabled(value < max);
    QObject::connect(minus, &QPushButton::clicked, w, [onChange, value] { onChange(value - 1); });
    QObject::connect(plus, &QPushButton::clicked, w, [onChange, value] { onChange(value + 1); });
    // Right to left: the plus stands at the start.
    row->addWidget(plus);
    row->addWidget(shown);
    row->addWidget(minus);
    return w;
}

} // namespace reservation_book_page

using reservation_book_page::numberStepper;

// ---- rules dialog ----------------------------------------------------------------------

SlotSettingsDialog::SlotSettingsDialog(QWidget *window, SlotSettings settings, std::optional<QString> prefix)
    : OverlayDialog(window, Kind::Dialog, u"الحصص والبلوكات"_s)
    , all(settings.all)
    , registers(settings.registers)
    , extras(settings.extras)
    , blocks(settings.blocks)
    , m_settings(std::move(settings))
    , m_prefix(std::move(prefix))
{
    // The public fields are declared ahead of m_settings, so they are copied from settings before
    // it is moved from. Declaring them after it would leave them reading a moved-from object.
    setObjectName(QStringLiteral("SlotSettingsDialog"));
    panel()->setMaximumWidth(680);
    // Comes before actionRow(), as both append to the dialog's body: the rules scroll while cancel
    // and save stay below them. It also sets m_content and m_column, which rebuild() needs.
    m_column = scrollingColumn(this, &m_content);
    QPushButton *cancel, *saveButton;
    actionRow(this, &cancel, &saveButton, u"حفظ"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    connect(saveButton, &QPushButton::clicked, this, [this] { finish(true); });
    rebuild();
}

// Starts from the settings as they came in and lays the edited fields over them, so that parts
// with no editor here, such as the per-account spares, pass through unchanged.
SlotSettings SlotSettingsDialog::result() const
{
    SlotSettings s = m_settings;
    s.all = all;
    s.registers = registers;
    s.extras = extras;
    s.blocks = blocks;
    return s;
}

// A register without its own entry follows the general rule as it stands at the moment of the
// call, so a change to that rule reaches the block subtitles with the next rebuild().
SlotRule SlotSettingsDialog::ruleOf(const QString &prefix) const
{
    return registers.value(prefix, all);
}

void SlotSettingsDialog::addRegisterRule(const QString &answer)
{
    const QString a = format::latinDigits(answer.trimmed());
    // Compares with 0 to 9 directly, as QChar::isDigit() would also accept digits of other
    // scripts.
    const bool ok = a.size() == 6 && std::all_of(a.begin(), a.end(), [](QChar c) {
                        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                    });
    if (ok)
        registers.insert(a, all);
}

QString SlotSettingsDialog::blockTitle(const BookBlock &b) const
{
    return b.name + u" — سجل "_s + b.prefix;
}

// The home spares are the block's own number if it has one, otherwise what the rule of its
// register gives. The ends appear as the last six digits of their accounts, and each part adds its
// name and spares.
QString SlotSettingsDialog::blockSubtitle(const BookBlock &b) const
{
    const int h = b.homeSpares.value_or(ruleOf(b.prefix).sparesPerAccount());
    QString s = u"من "_s + accountOf(b.prefix, b.from).right(6) + u" إلى "_s + accountOf(b.prefix, b.to).right(6) +
                u" • منزلي: "_s + QString::number(h) + u" شواغر"_s;
    for (const BlockPart &p : b.parts)
        s += u" • "_s + p.name + u": "_s + QString::number(p.spares) + u" شواغر"_s;
    return s;
}

// Each stepper changes one half of the rule and hands back the other as it was: with size 10 and
// step 2, plus on the size calls set with {11, 2}. The rule is captured by value, so set has to
// lead to a rebuild before the next click counts from the new numbers.
QWidget *SlotSettingsDialog::ruleEditor(SlotRule rule, std::function<void(SlotRule)> set, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("ruleEditor"));
    // The row flows: on a narrow dialog its parts go on to a second line.
    auto *row = new FlowLayout(w, 12, 6);
    row->setCentredAcross(true);
    row->addWidget(labelled(u"الحصة"_s, numberStepper(rule.size, [rule, set](int v) { set(SlotRule{v, rule.step}); }, 2, 100, w), w));
    // The upper limit is the current size, so plus cannot take the step past it.
    row->addWidget(labelled(u"الخطوة"_s, numberStepper(rule.step, [rule, set](int v) { set(SlotRule{rule.size, v}); }, 1, rule.size, w), w));
    QLabel *spares = text(u"= "_s + QString::number(rule.sparesPerAccount()) + u" شواغر للحساب"_s, w, 13,
                          QFont::Normal, "muted");
    spares->setObjectName(QStringLiteral("ruleSpares"));
    spares->setWordWrap(false);
    row->addWidget(spares);
    return w;
}

// Draws the column from the public fields as they stand. Handlers therefore change the field first
// and call this second; the other way round the old values would stay on screen.
void SlotSettingsDialog::rebuild()
{
    clear(m_column);
    // The divider is left out while the column is empty, so the first section has no line above
    // it.
    auto section = [this](const QString &heading, const QString &note) {
        if (m_column->count() > 0)
            m_column->addWidget(divider(m_content));
        m_column->addWidget(text(heading, m_content, 15, QFont::Bold, "ink"));
        if (!note.isEmpty())
            m_column->addWidget(text(note, m_content, 12.5, QFont::Normal, "muted"));
    };
    section(u"لكل السجلات"_s, u"كل قطعة تملك حصة من الحسابات المتتالية؛ الأصلي أولها، والشواغر داخلها كل «خطوة»."_s);
    m_column->addWidget(ruleEditor(all, [this](SlotRule r) { all = r; rebuild(); }, m_content));

    section(u"سجلات بحصة خاصة"_s, QString());
    for (const auto &[prefix, rule] : registers) {
        auto *line = new QWidget(m_content);
        line->setObjectName(QStringLiteral("registerRule"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        QLabel *p = text(prefix, line, 14, QFont::Bold);
        p->setWordWrap(false);
        p->setLayoutDirection(Qt::LeftToRight);
        row->addWidget(p);
        // The handlers run long after the loop has ended, so they carry their own copy of the key
        // and not the loop's binding into the list.
        const QString key = prefix;
        row->addWidget(ruleEditor(rule, [this, key](SlotRule r) { registers.insert(key, r); rebuild(); }, line), 1);
        QPushButton *del = deleteButton(u"حذف"_s, line);
        del->setObjectName(QStringLiteral("deleteRegister"));
        connect(del, &QPushButton::clicked, this, [this, key] {
            registers.remove(key);
            rebuild();
        });
        row->addWidget(del);
        m_column->addWidget(line);
    }
    auto *buttons = new FlowLayout(nullptr, 8, 4);
    // Offered only while the register the dialog was opened for has no rule of its own. The click
    // adds one, so the rebuild that follows leaves the button out.
    if (m_prefix && !m_prefix->isEmpty() && !registers.contains(*m_prefix)) {
        QPushButton *own = textButton(u"حصة خاصة لسجل "_s + *m_prefix, m_content, QStringLiteral("add"));
        own->setObjectName(QStringLiteral("ownRegister"));
        connect(own, &QPushButton::clicked, this, [this] {
            registers.insert(*m_prefix, all);
            rebuild();
        });
        buttons->addWidget(own);
    }
    QPushButton *other = textButton(u"حصة خاصة لسجل آخر"_s, m_content, QStringLiteral("playlist_add"));
    other->setObjectName(QStringLiteral("otherRegister"));
    // The returned task is dropped on purpose: a QCoro task starts at once and its coroutine runs
    // on without it, so the click returns while the number dialog is still open.
    connect(other, &QPushButton::clicked, this, [this] { addRegister(); });
    buttons->addWidget(other);
    m_column->addLayout(buttons);

    section(u"البلوكات"_s, u"كل بلوك من حساب إلى حساب، وأقسامه (تجاري 1، تجاري 2…) بشواغرها الخاصة؛ الباقي منه «منزلي»."_s);
    // The handlers capture the block's position, which stays right only because a change to the
    // list is followed by rebuild(). After deleting block 0 of three, the former block 1 gets a
    // new card that captures 0.
    for (int i = 0; i < blocks.size(); ++i) {
        auto *card = new Card(10, m_content);
        card->setObjectName(QStringLiteral("blockCard"));
        auto *row = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        texts->addWidget(text(blockTitle(blocks.at(i)), card, 14, QFont::Bold));
        texts->addWidget(text(blockSubtitle(blocks.at(i)), card, 12.5, QFont::Normal, "muted"));
        row->addLayout(texts, 1);
        QPushButton *edit = textButton(u"تعديل"_s, card, QStringLiteral("edit"));
        edit->setObjectName(QStringLiteral("editBlock"));
        connect(edit, &QPushButton::clicked, this, [this, i] { editBlock(i); });
        row->addWidget(edit);
        QPushButton *del = deleteButton(u"حذف"_s, card);
        del->setObjectName(QStringLiteral("deleteBlock"));
        connect(del, &QPushButton::clicked, this, [this, i] {
            blocks.removeAt(i);
            rebuild();
        });
        row->addWidget(del);
        card->column()->addLayout(row);
        m_column->addWidget(card);
    }
    QPushButton *addBlock = textButton(u"إضافة بلوك"_s, m_content, QStringLiteral("add_box_outlined"));
    addBlock->setObjectName(QStringLiteral("addBlock"));
    connect(addBlock, &QPushButton::clicked, this, [this] { editBlock(std::nullopt); });
    // AlignAbsolute keeps the button on the physical right; without it Qt mirrors AlignRight in a
    // right-to-left layout.
    m_column->addWidget(addBlock, 0, Qt::AlignRight | Qt::AlignAbsolute);

    section(u"الشواغر بعد الأصلي لعقار جديد، حسب النوع"_s, u"قطعة تحتاج أكثر من حصة تأخذ الحصص التي بعدها."_s);
    for (const reservation_book::PropertyKind &k : reservation_book::propertyKinds()) {
        auto *row = new QHBoxLayout;
        row->addWidget(text(k.label, m_content, 13.5), 1);
        const QString key = k.key;
        // A kind without an entry shows 4, but an entry is written only on a click: the first plus
        // stores 5, while untouched kinds stay out of the list.
        row->addWidget(numberStepper(extras.value(key, 4), [this, key](int v) { extras.insert(key, v); rebuild(); }, 0,
                                     60, m_content));
        m_column->addLayout(row);
    }

    // Read straight from m_settings, as these have no editable copy; with no entries the whole
    // section is left out.
    if (!m_settings.spares.isEmpty()) {
        section(u"حسابات بشواغر خاصة"_s, u"تُعدَّل من الدفتر بالضغط على الحساب."_s);
        for (const auto &[account, count] : m_settings.spares) {
            auto *row = new QHBoxLayout;
            QLabel *a = text(account, m_content, 13.5, QFont::Bold);
            a->setWordWrap(false);
            a->setLayoutDirection(Qt::LeftToRight);
            row->addWidget(a);
            row->addWidget(text(u"  —  "_s + QString::number(count) + u" شواغر"_s, m_content, 13.5), 1);
            m_column->addLayout(row);
        }
    }
    // Takes up the spare height, so that a short list stays at the top.
    m_column->addStretch(1);
    restyle(m_content);
}

// Asks for a register number in a second dialog, then hands the text to addRegisterRule(), which
// does the checking. The field itself only limits the length to six characters.
QCoro::Task<> SlotSettingsDialog::addRegister()
{
    QPointer<SlotSettingsDialog> self(this);
    auto *dlg = new OverlayDialog(parentWidget(), Kind::Dialog, u"رقم السجل"_s);
    dlg->setObjectName(QStringLiteral("RegisterNumberDialog"));
    dlg->panel()->setMaximumWidth(380);
    auto *field = new QLineEdit(dlg->panel());
    field->setObjectName(QStringLiteral("registerNumber"));
    field->setPlaceholderText(u"أول ستة أرقام، مثل 594060"_s);
    field->setLayoutDirection(Qt::LeftToRight);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setMaxLength(6);
    field->setMinimumHeight(42);
    dlg->body()->addWidget(field);
    QPushButton *cancel, *add;
    actionRow(dlg, &cancel, &add, u"إضافة"_s);
    dlg->setDefaultButton(add);
    // Lives in the coroutine's frame, which lasts through the wait, so the handler may write to it
    // by reference. Taking the text at the click means the field need not exist any more when the
    // coroutine goes on.
    QString answer;
    connect(cancel, &QPushButton::clicked, dlg, [dlg] { dlg->finish(false); });
    connect(add, &QPushButton::clicked, dlg, [dlg, field, &answer] {
        answer = field->text().trimmed();
        dlg->finish(true);
    });
    dlg->present();
    field->setFocus();
    const bool ok = co_await async::awaitSignal(dlg, &OverlayDialog::finished);
    // The settings dialog may have been destroyed during the wait, so self is checked before any
    // member is touched.
    if (!self || !ok)
        co_return;
    addRegisterRule(answer);
    rebuild();
}

// Without an index, or with one outside the list, block stays empty and the result is appended as
// a new block; otherwise it replaces the block at that index.
QCoro::Task<> SlotSettingsDialog::editBlock(std::optional<int> index)
{
    QPointer<SlotSettingsDialog> self(this);
    std::optional<BookBlock> block;
    if (index && *index >= 0 && *index < blocks.size())
        block = blocks.at(*index);
    // An existing block keeps its own register; a new one starts from the register the dialog was
    // opened for, if there was one.
    const QString start = block ? block->prefix : m_prefix.value_or(QString());
    const std::optional<BookBlock> result = co_await BlockDialog::open(this, block, start, ruleOf(start));
    // self comes first here too: blocks and rebuild() belong to a dialog that may be gone after
    // the wait. A missing result leaves the list as it was.
    if (!self || !result)
        co_return;
    if (block)
        blocks[*index] = *result;
    else
        blocks.append(*result);
    rebuild();
}

// Gives the edited settings after a save and nullopt after a cancel. The settings are taken by
// value, so the caller's own stay unchanged until it uses the answer.
QCoro::Task<std::optional<SlotSettings>> SlotSettingsDialog::open(QWidget *context, SlotSettings settings,
                                                                  std::optional<QString> prefix)
{
    auto *dlg = new SlotSettingsDialog(overlayHost(context), std::move(settings), std::move(prefix));
    // result() reads the dialog's fields after the wait, so the pointer has to notice if the
    // dialog was deleted meanwhile; in that case the answer is nullopt.
    QPointer<SlotSettingsDialog> guard(dlg);
    dlg->present();
    const bool ok = co_await async::awaitSignal(dlg, &OverlayDialog::finished);
    if (!ok || !guard)
        co_return std::nullopt;
    co_return guard->result();
}

// ---- per-account spares ---------------------------------------------------------------------

namespace book_rules_dialogs {

QCoro::Task<std::optional<int>> sparesDialog(QWidget *context, QString account, reservation_book::BookSegment segment,
                                             int count, bool hasEntry)
{
    auto *dlg = new OverlayDialog(overlayHost(context), OverlayDialog::Kind::Dialog, u"شواغر هذا الحساب"_s);
    dlg->setObjectName(QStringLiteral("SparesDialog"));
    dlg->panel()->setMaximumWidth(440);
    QLabel *acc = text(account, dlg->panel(), 16, QFont::Bold);
    acc->setObjectName(QStringLiteral("account"));
    acc->setLayoutDirection(Qt::LeftToRight);
    dlg->body()->addWidget(acc);
    dlg->body()->addWidget(text(segment.block.value_or(book_rows::outsideBlocks()) + u" — "_s + segment.label + u": "_s +
                                    QString::number(segment.spares()) + u" شواغر للحساب"_s,
                                dlg->panel(), 12.5, QFont::Normal, "muted"));
    // Shared, because the lambdas below capture by value: a plain int would leave each of them
    // with a copy of its own, and the buttons, the label and save would disagree.
    auto shown = std::make_shared<int>(count);
    auto *row = new QHBoxLayout;
    row->addWidget(text(u"عدد الشواغر بعده"_s, dlg->panel(), 13.5), 1);
    QPushButton *plus = iconButton(QStringLiteral("add_circle_outline"), 24, dlg->panel());
    plus->setObjectName(QStringLiteral("plus"));
    QLabel *value = text(QString::number(count), dlg->panel(), 16, QFont::Bold);
    value->setObjectName(QStringLiteral("count"));
    value->setWordWrap(false);
    value->setMinimumWidth(30);
    value->setAlignment(Qt::AlignCenter);
    QPushButton *minus = iconButton(QStringLiteral("remove_circle_outline"), 24, dlg->panel());
    minus->setObjectName(QStringLiteral("minus"));
    // Keeps clicks within 0 to 40: minus is on from 1 upwards and plus up to 39. A count that
    // starts above that, such as 45, is shown as it is and can only go down.
    auto refresh = [=] {
        value->setText(QString::number(*shown));
        minus->setEnabled(*shown >= 1);
        plus->setEnabled(*shown <= 39);
    };
    refresh();
    QObject::connect(plus, &QPushButton::clicked, dlg, [=] { ++*shown; refresh(); });
    QObject::connect(minus, &QPushButton::clicked, dlg, [=] { --*shown; refresh(); });
    row->addWidget(plus);
    row->addWidget(value);
    row->addWidget(minus);
    dlg->body()->addLayout(row);
    dlg->body()->addSpacing(12);
    auto *buttons = new QHBoxLayout;
    auto answer = std::make_shared<std::optional<int>>();
    // Only an account with its own value has something to drop, so the reset button depends on it.
    if (hasEntry) {
        QPushButton *reset = textButton(u"إرجاع للعدد العام"_s, dlg->panel());
        reset->setObjectName(QStringLiteral("reset"));
        QObject::connect(reset, &QPushButton::clicked, dlg, [=] {
            *answer = -1;
            // The answer must be set before finish(true), since that lets the waiting coroutine go
            // on to read it.
            dlg->finish(true);
        });
        buttons->addWidget(reset);
    }
    buttons->addStretch(1);
    QPushButton *cancel = textButton(u"إلغاء"_s, dlg->panel());
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton *save = new QPushButton(u"حفظ"_s, dlg->panel());
    save->setObjectName(QStringLiteral("save"));
    QObject::connect(cancel, &QPushButton::clicked, dlg, [dlg] { dlg->finish(false); });
    QObject::connect(save, &QPushButton::clicked, dlg, [=] {
        *answer = *shown;
        // As with reset, the count is stored before the dialog finishes.
        dlg->finish(true);
    });
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    dlg->body()->addLayout(buttons);
    dlg->present();
    save->setFocus();
    const bool ok = co_await async::awaitSignal(dlg, &OverlayDialog::finished);
    // From here on only the shared answer is read and never dlg, so unlike in open() no guard
    // pointer is needed.
    if (!ok)
        co_return std::nullopt;
    co_return *answer;
}

} // namespace book_rules_dialogs

} // namespace ui
