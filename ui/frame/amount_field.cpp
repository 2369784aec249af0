#include "ui/frame/amount_field.h"

#include "ui/frame/dialogs.h"
#include "ui/frame/amounts.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo_error.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/motion.h"

#include <QCoro/QCoroSignal>

#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cstdio>

namespace ui {

// ---- AmountField ----------------------------------------------------------------------

AmountField::AmountField(const QString &label, bool autofocus, std::function<void(const QString &)> onChanged,
                         QWidget *parent)
    : QWidget(parent)
    , m_edit(new AmountEdit(this))
    , m_autofocus(autofocus)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("AmountField"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto *caption = new QLabel(label, this);
    caption->setObjectName(QStringLiteral("FieldLabel"));
    caption->setFont(theme::current().font(13, QFont::DemiBold));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(PaletteOf::pal().muted.name()));
    col->addWidget(caption);
    m_edit->setObjectName(QStringLiteral("AmountEdit"));
    m_edit->setAccessibleName(label);
    // Digits run left to right and stand at the right edge.
    m_edit->setLayoutDirection(Qt::LeftToRight);
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    m_edit->setFont(theme::current().font(16, QFont::DemiBold));
    m_edit->setTextMargins(40, 0, 0, 0);
    auto *suffix = new QLabel(QStringLiteral("د.ع"), m_edit);
    suffix->setObjectName(QStringLiteral("AmountSuffix"));
    suffix->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none; padding: 0;")
                              .arg(PaletteOf::pal().muted.name()));
    suffix->setFont(theme::current().font(14));
    suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
    suffix->move(14, 0);
    suffix->setFixedHeight(44);
    suffix->setAlignment(Qt::AlignVCenter);
    m_edit->setMinimumHeight(44);
    col->addWidget(m_edit);
    // Why the text is no amount, under the field while it stands.
    auto *refusal = new QLabel(this);
    refusal->setObjectName(QStringLiteral("AmountRefusal"));
    refusal->setWordWrap(true);
    refusal->setFont(theme::current().font(12.5, QFont::DemiBold));
    refusal->setStyleSheet(QStringLiteral("color: %1;").arg(PaletteOf::pal().danger.name()));
    refusal->hide();
    col->addWidget(refusal);
    connect(m_edit, &QLineEdit::textEdited, this, &AmountField::onEdited);
}

namespace {

// The text an amount field held before the user's edit, and what was typed
// behind it (format::amountTyping).
const char *const amountBefore = "amountBefore";
const char *const amountTyping = "amountTyping";

void showRefusal(AmountField *field)
{
    auto *label = field->findChild<QLabel *>(QStringLiteral("AmountRefusal"), Qt::FindDirectChildrenOnly);
    const QString why = amountRefusal(*field);
    label->setText(why);
    label->setAccessibleName(why);
    label->setVisible(!why.isEmpty());
}

} // namespace

void AmountField::present(const QString &shown, const QString &typing)
{
    // What was typed first: a listener of the edit's textChanged reads
    // text() with it.
    m_edit->setProperty(amountBefore, shown);
    m_edit->setProperty(amountTyping, typing);
    QLineEdit *edit = m_edit;
    if (edit->text() != shown)
        edit->setText(shown);
    showRefusal(this);
}

QString AmountField::text() const
{
    // The figure as shown while it reads; what was typed when the rule
    // refuses it, so the refusal is the one of the person's own text (a
    // comma the field put in is none they typed).
    const QString shown = m_edit->text();
    const QString typing = m_edit->property(amountTyping).toString();
    if (typing.size() != shown.size() || format::readAmount(shown).ok())
        return shown;
    return format::typedOf(typing);
}

void AmountField::setText(const QString &text)
{
    const format::AmountTyping out = format::amountSetTo(text);
    present(out.shown.text, out.typing);
}

qint64 AmountField::amount() const
{
    // Under the amount rule: 0 for a text it refuses.
    return format::readAmount(text()).value;
}

void AmountField::onEdited()
{
    format::FieldEdit in;
    in.text = m_edit->text();
    in.cursor = m_edit->cursorPosition();
    const format::AmountTyping out =
        format::amountTyping(in, m_edit->property(amountBefore).toString(), m_edit->property(amountTyping).toString());
    present(out.shown.text, out.typing);
    m_edit->setCursorPosition(out.shown.cursor);
    if (m_onChanged)
        m_onChanged(text());
    Q_EMIT changed(text());
}

void AmountField::showEvent(QShowEvent *)
{
    if (m_autofocus) {
        m_autofocus = false;
        m_edit->setFocus();
    }
}

} // namespace ui
