#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

class QPushButton;
class QVBoxLayout;
class QWidget;

// Small dialogs of the account pages: a content of the caller's and a row of
// answers.
namespace ui::admin_dialogs {

struct Answer
{
    QString label;
    int value = 0;
    enum class Look { Text, Filled, Danger } look = Look::Text;
    QString name; // the button's object name
};

// Opens a dialog titled `title` at most `maxWidth` wide; `fill` adds the
// content to its body. `accept`, when given, may refuse an answer (the
// dialog stays open). Completes with the value of the pressed answer, or -1
// when the dialog was dismissed or could not open.
QCoro::Task<int> ask(QWidget *context, QString title, std::function<void(QWidget *panel, QVBoxLayout *body)> fill,
                     QList<Answer> answers, int maxWidth = 420, std::function<bool(int value)> accept = {});

// A one-line caption in the muted colour.
QWidget *muted(const QString &text, qreal size, QWidget *parent);

} // namespace ui::admin_dialogs
