#include "ui/frame/latin_digits.h"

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

// ---- latinDigits ----------------------------------------------------------------------

namespace {

// Runs on every edit of the field, typed or pasted, before any validator the
// field had; the validator's hook is the one place that sees every edit and
// may move the cursor with the text.
class LatinDigitsValidator : public QValidator
{
public:
    LatinDigitsValidator(const QValidator *inner, QObject *parent)
        : QValidator(parent)
        , m_inner(const_cast<QValidator *>(inner))
    {
    }
    State validate(QString &input, int &pos) const override
    {
        const format::FieldEdit e = format::latinDigitsEdit(format::FieldEdit{input, pos});
        input = e.text;
        pos = e.cursor;
        return m_inner ? m_inner->validate(input, pos) : Acceptable;
    }
    void fixup(QString &input) const override
    {
        if (m_inner)
            m_inner->fixup(input);
    }

private:
    QPointer<QValidator> m_inner;
};

} // namespace

void latinDigits(QLineEdit *edit)
{
    if (!edit || dynamic_cast<const LatinDigitsValidator *>(edit->validator()))
        return;
    edit->setValidator(new LatinDigitsValidator(edit->validator(), edit));
    // Text already there (set before the hook) is converted once.
    const format::FieldEdit e = format::latinDigitsEdit(format::FieldEdit{edit->text(), edit->cursorPosition()});
    if (e.text != edit->text()) {
        edit->setText(e.text);
        edit->setCursorPosition(e.cursor);
    }
}

namespace {

const char *const digitsHooked = "latinDigitsHooked";

// Makes the box's digits Latin in place, each digit on its own so the caret
// and the rest of the text stay where they are.
void latinizeBox(QPlainTextEdit *box)
{
    if (box->isReadOnly())
        return;
    QTextDocument *doc = box->document();
    const QString text = doc->toPlainText();
    if (format::latinDigits(text) == text)
        return;
    QTextCursor c(doc);
    c.beginEditBlock();
    // From the end, so the places still to change do not move.
    for (int i = int(text.size()) - 1; i >= 0; --i) {
        const bool pair = i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate();
        const int from = pair ? i - 1 : i;
        const QString one = text.mid(from, i - from + 1);
        const QString latin = format::latinDigits(one);
        if (latin != one) {
            c.setPosition(from);
            c.setPosition(i + 1, QTextCursor::KeepAnchor);
            c.insertText(latin);
        }
        i = from;
    }
    c.endEditBlock();
}

// Puts the digit hook on every line edit when it is first polished or takes
// the focus (a validator set after the first polish is wrapped then), and on
// every plain text box, so no field of any screen keeps, refuses or drops a
// digit of another script.
class DigitHook : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Polish && type != QEvent::FocusIn)
            return false;
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            latinDigits(edit);
        else if (auto *box = qobject_cast<QPlainTextEdit *>(watched))
            latinDigits(box);
        return false;
    }
};

} // namespace

void latinDigits(QPlainTextEdit *box)
{
    if (!box || box->property(digitsHooked).toBool())
        return;
    box->setProperty(digitsHooked, true);
    // After the edit has run its course: the document is not changed from
    // inside its own notification.
    QObject::connect(box->document(), &QTextDocument::contentsChanged, box,
                     [box] { QTimer::singleShot(0, box, [box] { latinizeBox(box); }); });
    latinizeBox(box);
}

} // namespace ui

namespace {

void installDigitHook()
{
    if (auto *app = QCoreApplication::instance())
        app->installEventFilter(new ui::DigitHook(app));
}

} // namespace

// Every application that holds the screens makes typed digits Latin, from
// its first widget on.
Q_COREAPP_STARTUP_FUNCTION(installDigitHook)
