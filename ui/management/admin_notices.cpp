/*
 * Runs the dialog that writes a notice to one branch or to all of them and sends it through the
 * cloud. composeNotice() seeds a shared state from the kind's template, the form builder turns it
 * into widgets whose signals write the recipient and the kind back, and the save action reads that
 * state and the two text fields when it runs. Changing the kind swaps the template texts through
 * carried(), so wording the user typed survives.
 */
#include "ui/management/admin_notices.h"

#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/eliding_combo.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/widgets.h"
#include "ui/home/notices.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QStyleOptionComboBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace models;

namespace ui::admin_notices {

namespace {

// What one may type, and what the backend stores (it refuses longer ones).
constexpr int kTitleMax = 200;
// Counted in UTF-16 units, as Qt counts characters. The title's limit is set on its line edit;
// QPlainTextEdit has no such property, so the body's is kept by a textChanged handler.
constexpr int kBodyMax = 8000;

} // namespace

// carried() compares fields with these texts exactly, so both sides of a change of kind must come
// from here. A general notice breaks out of the switch to the empty pair at the end.
std::pair<QString, QString> noticeTemplate(NoticeKind kind)
{
    switch (kind) {
    case NoticeKind::general:
        break;
    case NoticeKind::report:
        return {QStringLiteral("طلب تقرير ورقي مختوم"),
                QStringLiteral("يرجى إحضار تقرير ورقي مختوم وموقّع إلى قسم المبيعات في أقرب وقت.")};
    case NoticeKind::late:
        return {QStringLiteral("ترحيل المبالغ المتأخرة"),
                QStringLiteral("لديكم مبالغ مستلمة لم تُرحَّل بعد. يرجى ترحيلها اليوم وإعلام قسم المبيعات.")};
    case NoticeKind::warning:
        return {QStringLiteral("تحذير — يرجى الترحيل"),
                QStringLiteral("لديكم مبالغ مستلمة متأخرة عن الترحيل. يرجى ترحيلها خلال يومي دوام: اليوم والذي يليه "
                               "مباشرة، وإلا يُستدعى أمين الصندوق لتقديم أسباب التأخير.")};
    case NoticeKind::summons:
        return {QStringLiteral("استدعاء أمين الصندوق"),
                QStringLiteral("يرجى حضور أمين الصندوق إلى قسم المبيعات لتقديم أسباب التأخير في ترحيل المبالغ.")};
    }
    return {};
}

// Works on one field at a time, so an edited title can stay while an untouched body changes. Going
// from report to late, the untouched report title becomes the late title; with one letter added it
// is kept. Going to general, an untouched template is emptied.
QString carried(const QString &text, const QString &before, const QString &after)
{
    if (text.trimmed().isEmpty() || text == before)
        return after;
    return text;
}

namespace {

// Shared by the builder, the signal handlers and the save action through a shared_ptr, so it lives
// as long as the last of them.
struct Compose
{
    // No value means all branches.
    std::optional<QString> branchId;
    NoticeKind kind = NoticeKind::general;
    // Guarded pointers: the form owns the fields, and these turn null if it is destroyed first.
    QPointer<QLineEdit> title;
    QPointer<QPlainTextEdit> body;
    QString startTitle, startBody;
};

QPushButton *kindChip(NoticeKind kind, QWidget *parent)
{
    const QColor c = noticeColor(kind);
    auto *b = new QPushButton(label(kind), parent);
    b->setObjectName(QStringLiteral("kind_") + name(kind));
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(icons::icon(noticeIcon(kind), c, 18));
    const Palette &p = PaletteOf::pal();
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                    "border-radius: %3px; padding: 6px 12px; }"
                                    "QPushButton:checked { background: %4; border-color: %5; }")
                         .arg(p.ink.name(), p.line.name())
                         .arg(qRound(theme::rr(10)))
                         .arg(theme::alpha(c, 0.16).name(QColor::HexArgb), c.name()));
    return b;
}

} // namespace

// The branches, body and id are taken by value because the coroutine suspends while the dialog is
// open, when a caller's references could already be gone.
QCoro::Task<bool> composeNotice(QWidget *context, QList<BranchInfo> branches, std::optional<QString> body,
                                std::optional<QString> branchId, NoticeKind kind)
{
    // The context may be destroyed during the wait, so it is checked again before the snack is
    // shown.
    QPointer<QWidget> ctx(context);
    auto state = std::make_shared<Compose>();
    state->branchId = branchId;
    state->kind = kind;
    state->startTitle = noticeTemplate(kind).first;
    // A prepared body replaces the template's body only; the title still comes from the kind.
    // Since it differs from the template, a later change of kind leaves it alone unless it is
    // blank.
    state->startBody = body.value_or(noticeTemplate(kind).second);
    FormBuilder build = [state, branches](QWidget *parent, std::function<void()>) -> QWidget * {
        auto *box = new QWidget(parent);
        box->setObjectName(QStringLiteral("ComposeForm"));
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        auto *toRow = new QHBoxLayout;
        auto *toLabel = new QLabel(icons::glyph(QStringLiteral("send")), box);
        toLabel->setFont(icons::font(QStringLiteral("send"), 20));
        tone(toLabel, "accent");
        auto *to = new ElidingCombo(box);
        to->setObjectName(QStringLiteral("recipient"));
        to->setAccessibleName(QStringLiteral("إلى"));
        to->addItem(QStringLiteral("جميع الأفرع"));
        for (const BranchInfo &b : branches)
            to->addItem(b.name, b.id);
        // Row 0 is "all branches", so branch i sits at row i + 1: the third branch, index 2, is
        // row 3.
        int at = 0;
        if (state->branchId)
            for (int i = 0; i < branches.size(); ++i)
                if (branches[i].id == *state->branchId)
                    at = i + 1;
        to->setCurrentIndex(at);
        QObject::connect(to, &QComboBox::currentIndexChanged, box, [state, to](int i) {
            // Row 0 carries no id, and an emptied combo reports -1; both map to all branches.
            state->branchId = i <= 0 ? std::nullopt : std::optional<QString>(to->itemData(i).toString());
        });
        auto *toCaption = new QLabel(QStringLiteral("إلى"), box);
        toCaption->setFont(sized(14, QFont::DemiBold));
        tone(toCaption, "muted");
        toRow->addWidget(toLabel);
        toRow->addWidget(toCaption);
        toRow->addWidget(to, 1);
        col->addLayout(toRow);

        auto *chips = new QWidget(box);
        chips->setObjectName(QStringLiteral("kinds"));
        auto *flow = new FlowLayout(chips, 8, 8);
        auto *group = new QButtonGroup(chips);
        group->setExclusive(true);
        for (NoticeKind k : noticeKinds()) {
            QPushButton *chip = kindChip(k, chips);
            chip->setChecked(k == state->kind);
            // The enum value serves as the button id, and idClicked casts it back to a NoticeKind.
            group->addButton(chip, int(k));
            flow->addWidget(chip);
        }
        col->addWidget(chips);

        auto *titleCaption = new QLabel(QStringLiteral("العنوان"), box);
        titleCaption->setFont(sized(13.5, QFont::DemiBold));
        tone(titleCaption, "muted");
        auto *title = new QLineEdit(state->startTitle, box);
        title->setMaxLength(kTitleMax);
        title->setObjectName(QStringLiteral("title"));
        title->setAccessibleName(QStringLiteral("العنوان"));
        col->addWidget(titleCaption);
        col->addWidget(title);
        auto *bodyCaption = new QLabel(QStringLiteral("نص التبليغ"), box);
        bodyCaption->setFont(sized(13.5, QFont::DemiBold));
        tone(bodyCaption, "muted");
        auto *text = new QPlainTextEdit(state->startBody, box);
        text->setObjectName(QStringLiteral("body"));
        text->setAccessibleName(QStringLiteral("نص التبليغ"));
        // Tab moves on to the next field instead of typing a tab character.
        text->setTabChangesFocus(true);
        QObject::connect(text, &QPlainTextEdit::textChanged, text, [text] {
            // A document's count includes its final paragraph separator, hence the minus one.
            // Removing the excess fires textChanged again, and that second call returns here
            // because the length is then exactly the limit.
            if (text->document()->characterCount() - 1 <= kBodyMax)
                return;
            // Cuts from position 8000 to the end, so a long paste keeps its beginning. Editing
            // through a cursor also keeps the undo history, which setPlainText() would clear.
            QTextCursor past(text->document());
            past.setPosition(kBodyMax);
            past.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            past.removeSelectedText();
        });
        const int line = text->fontMetrics().lineSpacing();
        // Between three and seven lines plus 16 pixels: a line spacing of 20 gives 76 to 156.
        text->setMinimumHeight(line * 3 + 16);
        text->setMaximumHeight(line * 7 + 16);
        col->addWidget(bodyCaption);
        col->addWidget(text);
        auto *note = new QLabel(QStringLiteral("يظهر داخل البرنامج فقط، على الصفحة الرئيسية للفرع."), box);
        note->setWordWrap(true);
        note->setFont(sized(13));
        tone(note, "muted");
        col->addWidget(note);
        restyle(box);
        state->title = title;
        state->body = text;
        QObject::connect(group, &QButtonGroup::idClicked, box, [state](int id) {
            const NoticeKind next = NoticeKind(id);
            // Clicking the chip already checked still emits idClicked. Without this return, a
            // field the user had cleared would be filled with the template again.
            if (next == state->kind)
                return;
            // Must be read before the state takes the new kind, or both templates would be the
            // same and untouched text would never be replaced.
            const auto before = noticeTemplate(state->kind);
            const auto after = noticeTemplate(next);
            state->kind = next;
            if (state->title)
                state->title->setText(carried(state->title->text(), before.first, after.first));
            if (state->body) {
                const QString b = carried(state->body->toPlainText(), before.second, after.second);
                // Skipped for unchanged text, since setPlainText() resets the cursor and the undo
                // history even then.
                if (b != state->body->toPlainText())
                    state->body->setPlainText(b);
            }
        });
        return box;
    };
    Action save = [state]() -> QCoro::Task<> {
        // Read when the notice is sent, not when the dialog opens, so it follows the mode in force
        // at that moment.
        const bool overruns = Repo::instance().setting(QStringLiteral("admin_mode")) == QLatin1String("overruns");
        auto task = Cloud::instance().management().sendNotice(
            state->body ? state->body->toPlainText() : QString(), state->branchId, state->kind,
            state->title ? state->title->text() : QString(), overruns);
        co_await std::move(task);
    };
    auto dialog = formDialog(context, build, save, QStringLiteral("تبليغ جديد"), QStringLiteral("إرسال"));
    const bool sent = co_await std::move(dialog);
    // A hidden or destroyed page gets no snack, but the caller still learns that the notice was
    // sent.
    if (sent && ctx && ctx->isVisible())
        showSnack(ctx, QStringLiteral("أُرسل التبليغ"));
    co_return sent;
}

} // namespace ui::admin_notices
