/*
 * Edits one block of a register in a dialog. The state lives in plain members (name, bounds, home,
 * parts) that the fields and buttons write into, and rebuild() throws the widgets away and draws
 * them again from those members. Typing just stores the text, while adding, deleting or stepping a
 * value also rebuilds. save() turns the typed bounds into serials, checks them and fills m_result,
 * which open() hands to its awaiting caller once the dialog finishes. A refused save leaves the
 * dialog open with the message at the bottom.
 */
#include "ui/book/block_dialog.h"

#include "core/format.h"
#include "core/await_signal.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/book/book_rules_dialogs.h"
#include "ui/book/book_rules_form.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/segments.h"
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

using namespace book_rules_form;
using namespace reservation_book;
using reservation_book_page::numberStepper;

// Bounds become full accounts, which need a register. With an empty prefix they stay empty for the
// user to fill in, while the name, kind, spares and step are copied as they are.
PartFields PartFields::of(const BlockPart &part, const QString &prefix)
{
    PartFields f;
    f.name = part.name;
    f.from = prefix.isEmpty() ? QString() : accountOf(prefix, part.from);
    f.to = prefix.isEmpty() ? QString() : accountOf(prefix, part.to);
    f.shop = part.shop;
    f.spares = part.spares;
    f.step = part.step;
    return f;
}

// The count of digits decides how they are read: 594060000407 gives 00040, so 40, and a typed 40
// gives 40 as well. Six to eleven digits, or none, give nullopt, which save() treats as a missing
// bound.
std::optional<int> BlockDialog::serial(const QString &typed)
{
    const QString digits = format::digitsOnly(typed); // Arabic-Indic digits read too
    if (digits.size() == 12)
        return digits.mid(6, 5).toInt();
    if (digits.size() >= 1 && digits.size() <= 5)
        return digits.toInt();
    return std::nullopt;
}

// The title is built in the base initialiser, before block is moved into m_block; the body must
// read m_block from there on. Without a block the dialog starts a new one in givenPrefix, with
// empty bounds and no parts.
BlockDialog::BlockDialog(QWidget *window, std::optional<BookBlock> block, QString givenPrefix, SlotRule rule)
    : OverlayDialog(window, Kind::Dialog, block ? u"تعديل "_s + block->name : u"إضافة بلوك"_s)
    , m_block(std::move(block))
    , m_rule(rule)
{
    setObjectName(QStringLiteral("BlockDialog"));
    panel()->setMaximumWidth(640);
    if (m_block) {
        name = m_block->name;
        prefix = m_block->prefix;
        from = accountOf(m_block->prefix, m_block->from);
        to = accountOf(m_block->prefix, m_block->to);
        home = m_block->homeSpares;
        for (const BlockPart &p : m_block->parts)
            parts.append(PartFields::of(p, m_block->prefix));
    } else {
        prefix = givenPrefix;
    }
    m_column = scrollingColumn(this, &m_content);
    QPushButton *cancel, *saveButton;
    actionRow(this, &cancel, &saveButton, u"حفظ"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    // A failed save() has set m_error, and rebuild() is what puts it on screen. Finishing with
    // true comes after a good save(), so open() finds m_result filled.
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (save())
            finish(true);
        else
            rebuild();
    });
    rebuild();
}

// The name takes the next number after the shops already present: two shops give 3, and home parts
// are not counted. The bounds stay empty, so save() refuses the block until both are typed.
void BlockDialog::addPart()
{
    int shops = 0;
    for (const PartFields &p : parts)
        shops += p.shop;
    PartFields f;
    f.name = u"تجاري "_s + QString::number(shops + 1);
    f.shop = true;
    f.spares = 9;
    f.step = m_rule.step;
    parts.append(f);
}

// Stops at the first problem and writes m_result after all checks have passed. The first and last
// account may be equal, which makes a block of one account. m_error is cleared by a good run, so
// an old message stays until then or until another replaces it.
bool BlockDialog::save()
{
    const std::optional<int> first = serial(from);
    const std::optional<int> last = serial(to);
    const QString reg = format::latinDigits(prefix.trimmed());
    const bool sixDigits = reg.size() == 6 && std::all_of(reg.begin(), reg.end(), [](QChar c) {
                               return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                           });
    if (name.trimmed().isEmpty() || !sixDigits || !first || !last || *last < *first) {
        m_error = u"اكتب الاسم ورقم السجل، وأول حساب وآخر حساب في البلوك"_s;
        return false;
    }
    QList<BlockPart> out;
    for (const PartFields &p : parts) {
        const std::optional<int> pf = serial(p.from);
        const std::optional<int> pl = serial(p.to);
        // A part may touch the block's own ends but not pass them: in a block from 0 to 59, a part
        // from 40 to 59 is accepted and one from 40 to 60 is refused.
        if (!pf || !pl || *pl < *pf || *pf < *first || *pl > *last) {
            m_error = u"حدود «"_s + p.name + u"» يجب أن تكون داخل البلوك"_s;
            return false;
        }
        out.append(BlockPart{*pf, *pl, p.name.trimmed(), p.shop, p.spares, p.step});
    }
    BookBlock b;
    b.prefix = reg;
    b.name = name.trimmed();
    b.from = *first;
    b.to = *last;
    b.homeSpares = home;
    // No field here edits homeStep, so the value of the block being edited is carried over;
    // without this line, saving would drop it.
    b.homeStep = m_block ? m_block->homeStep : std::nullopt;
    b.parts = out;
    m_error.reset();
    m_result = b;
    return true;
}

// Handlers below capture the part's index i, which stays right because each change to the length
// of parts is followed by a rebuild. Code that adds or removes a part must do the same, or a field
// writes into the wrong entry.
void BlockDialog::rebuild()
{
    clear(m_column);
    auto *nameField = new QLineEdit(name, m_content);
    nameField->setObjectName(QStringLiteral("blockName"));
    nameField->setPlaceholderText(u"اسم البلوك (مثل بلوك 6)"_s);
    nameField->setMinimumHeight(40);
    // textEdited fires for typing and not for setText(), and the handler does not rebuild, so the
    // field keeps its focus and caret while the user types.
    connect(nameField, &QLineEdit::textEdited, this, [this](const QString &t) { name = t; });
    m_column->addWidget(text(u"اسم البلوك (مثل بلوك 6)"_s, m_content, 12, QFont::Normal, "muted"));
    m_column->addWidget(nameField);

    // The three bounds side by side where they fit whole, else wrapped.
    auto *boundsBox = new QWidget(m_content);
    auto *bounds = new FlowLayout(boundsBox, 8, 8);
    const struct
    {
        QString label;
        QString *value;
        const char *name;
    } fields[] = {{u"السجل"_s, &prefix, "blockPrefix"}, {u"من حساب"_s, &from, "blockFrom"}, {u"إلى حساب"_s, &to, "blockTo"}};
    for (const auto &f : fields) {
        auto *cell = new QWidget(boundsBox);
        auto *c = new QVBoxLayout(cell);
        c->setContentsMargins(0, 0, 0, 0);
        c->addWidget(text(f.label, cell, 12, QFont::Normal, "muted"));
        // The pointer is copied out because the array is local to rebuild(). The handler then
        // writes to a member of the dialog, which outlives the field.
        QString *target = f.value;
        QLineEdit *e = ltrField(*f.value, f.label, cell, [target](QString t) { *target = t; });
        e->setObjectName(QString::fromLatin1(f.name));
        // Room for a whole account number even while empty (the register
        // for its six digits).
        const int digits = f.value == &prefix ? 6 : 13;
        e->setMinimumWidth(qMax(e->minimumWidth(), e->fontMetrics().horizontalAdvance(QString(digits, u'0')) + 28));
        c->addWidget(e);
        bounds->addWidget(cell);
    }
    m_column->addWidget(boundsBox);

    auto *homeRow = new QHBoxLayout;
    homeRow->addWidget(text(u"منزلي — الشواغر بعد كل حساب"_s, m_content, 13.5, QFont::Bold), 1);
    // An empty home means the block follows the general number. The first button copies that
    // number in, so the stepper starts from it; the second resets home to follow it again.
    if (!home) {
        QPushButton *b = textButton(u"العدد العام ("_s + QString::number(m_rule.sparesPerAccount()) + u") — تغيير"_s,
                                    m_content);
        b->setObjectName(QStringLiteral("homeChange"));
        connect(b, &QPushButton::clicked, this, [this] {
            home = m_rule.sparesPerAccount();
            rebuild();
        });
        homeRow->addWidget(b);
    } else {
        homeRow->addWidget(numberStepper(*home, [this](int v) { home = v; rebuild(); }, 0, 40, m_content));
        QPushButton *b = textButton(u"العدد العام"_s, m_content);
        b->setObjectName(QStringLiteral("homeGeneral"));
        connect(b, &QPushButton::clicked, this, [this] {
            home.reset();
            rebuild();
        });
        homeRow->addWidget(b);
    }
    m_column->addLayout(homeRow);

    m_column->addWidget(text(u"أقسام البلوك"_s, m_content, 14, QFont::Bold));
    const Palette &pal = PaletteOf::pal();
    for (int i = 0; i < parts.size(); ++i) {
        auto *box = new QFrame(m_content);
        box->setObjectName(QStringLiteral("partBox"));
        const QColor mark = parts.at(i).shop ? pal.warn : pal.accent2;
        // The #partBox selector keeps the background and border off the child widgets, and HexArgb
        // keeps the alpha, which a plain #RRGGBB name would lose.
        box->setStyleSheet(QStringLiteral("#partBox { background: %1; border-right: 4px solid %2; border-radius: 8px; }")
                               .arg(theme::alpha(pal.line, 0.18).name(QColor::HexArgb), mark.name(QColor::HexArgb)));
        auto *bc = new QVBoxLayout(box);
        // Both lines flow, so a narrow dialog wraps them instead of
        // pushing the box past its edge.
        auto *l1 = new FlowLayout(nullptr, 6, 6);
        l1->setCentredAcross(true);
        auto *pn = new QLineEdit(parts.at(i).name, box);
        pn->setObjectName(QStringLiteral("partName"));
        pn->setPlaceholderText(u"اسم القسم"_s);
        connect(pn, &QLineEdit::textEdited, this, [this, i](const QString &t) { parts[i].name = t; });
        pn->setMinimumWidth(120);
        l1->addWidget(pn);
        auto *kind = new Segments({{QStringLiteral("shop"), u"تجاري"_s, {}, {}}, {QStringLiteral("home"), u"منزلي"_s, {}, {}}},
                                  box);
        kind->setSelected(parts.at(i).shop ? QStringLiteral("shop") : QStringLiteral("home"));
        connect(kind, &Segments::chosen, this, [this, i](const QString &v) {
            parts[i].shop = v == QLatin1String("shop");
            rebuild();
        });
        l1->addWidget(kind);
        QLineEdit *pf = ltrField(parts.at(i).from, u"من حساب"_s, box, [this, i](QString t) { parts[i].from = t; });
        pf->setObjectName(QStringLiteral("partFrom"));
        QLineEdit *pt = ltrField(parts.at(i).to, u"إلى حساب"_s, box, [this, i](QString t) { parts[i].to = t; });
        pt->setObjectName(QStringLiteral("partTo"));
        pf->setMinimumWidth(140);
        pt->setMinimumWidth(140);
        l1->addWidget(pf);
        l1->addWidget(pt);
        QPushButton *del = deleteButton(u"حذف القسم"_s, box);
        del->setObjectName(QStringLiteral("deletePart"));
        connect(del, &QPushButton::clicked, this, [this, i] {
            parts.removeAt(i);
            rebuild();
        });
        l1->addWidget(del);
        bc->addLayout(l1);
        auto *l2 = new FlowLayout(nullptr, 16, 6);
        l2->setCentredAcross(true);
        l2->addWidget(labelled(u"الشواغر بعد كل حساب"_s,
                               numberStepper(parts.at(i).spares, [this, i](int v) { parts[i].spares = v; rebuild(); }, 0, 40, box),
                               box, 12.5));
        l2->addWidget(labelled(u"الخطوة"_s,
                               numberStepper(parts.at(i).step, [this, i](int v) { parts[i].step = v; rebuild(); }, 1, 10, box),
                               box, 12.5));
        bc->addLayout(l2);
        m_column->addWidget(box);
    }
    QPushButton *add = textButton(u"إضافة قسم"_s, m_content, QStringLiteral("add"));
    add->setObjectName(QStringLiteral("addPart"));
    connect(add, &QPushButton::clicked, this, [this] {
        addPart();
        rebuild();
    });
    // AlignAbsolute keeps the button on the right; without it Qt mirrors AlignRight in a
    // right-to-left layout.
    m_column->addWidget(add, 0, Qt::AlignRight | Qt::AlignAbsolute);
    if (m_error) {
        QLabel *e = text(*m_error, m_content, 13.5, QFont::Bold, "danger");
        e->setObjectName(QStringLiteral("blockError"));
        m_column->addWidget(e);
    }
    m_column->addStretch(1);
    restyle(m_content);
}

// Cancel, or a dialog destroyed while waiting, gives nullopt. The QPointer turns null on deletion,
// so result() is read from a living dialog.
QCoro::Task<std::optional<BookBlock>> BlockDialog::open(QWidget *context, std::optional<BookBlock> block,
                                                        QString givenPrefix, SlotRule rule)
{
    auto *dlg = new BlockDialog(overlayHost(context), std::move(block), std::move(givenPrefix), rule);
    QPointer<BlockDialog> guard(dlg);
    dlg->present();
    const bool ok = co_await async::awaitSignal(dlg, &OverlayDialog::finished);
    if (!ok || !guard)
        co_return std::nullopt;
    co_return guard->result();
}

} // namespace ui
