/*
 * Builds a modal question from caller-supplied content and a row of answer buttons, and lets a
 * coroutine wait for the result. The fill callback runs before the buttons are added and before
 * the first suspension. A press stores its value in shared state and finishes the dialog, whose
 * signal resumes ask; -1 means that no answer was given.
 */
#include "ui/admin/admin_dialogs.h"

#include "core/await_signal.h"

#include "ui/frame/dialogs.h"
#include "ui/frame/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace ui::admin_dialogs {

QCoro::Task<int> ask(QWidget *context, QString title, std::function<void(QWidget *panel, QVBoxLayout *body)> fill,
                     QList<Answer> answers, int maxWidth, std::function<bool(int value)> accept)
{
    QWidget *host = context ? overlayWindow(context) : nullptr;
    // Without a window to cover there is no dialog: fill is not called and the result equals a
    // dismissal.
    if (!host)
        co_return -1;
    auto *dlg = new OverlayDialog(host, OverlayDialog::Kind::Dialog, title);
    dlg->panel()->setMaximumWidth(maxWidth);
    if (fill)
        fill(dlg->panel(), dlg->body());
    dlg->body()->addSpacing(20);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    auto chosen = std::make_shared<int>(-1);
    for (const Answer &a : answers) {
        auto *b = new QPushButton(a.label, dlg->panel());
        b->setObjectName(a.name.isEmpty() ? QStringLiteral("answer_%1").arg(a.value) : a.name);
        b->setCursor(Qt::PointingHandCursor);
        if (a.look == Answer::Look::Text)
            b->setProperty("kind", QStringLiteral("text"));
        else {
            if (a.look == Answer::Look::Danger)
                b->setProperty("kind", QStringLiteral("danger"));
            b->setDefault(true);
            dlg->setDefaultButton(b);
        }
        const int value = a.value;
        // A refused value leaves the dialog open. The value is stored before finish, since
        // finishing is what wakes the waiting coroutine that reads it.
        QObject::connect(b, &QPushButton::clicked, dlg, [dlg, chosen, value, accept] {
            if (accept && !accept(value))
                return;
            *chosen = value;
            dlg->finish(true);
        });
        row->addWidget(b);
    }
    dlg->body()->addLayout(row);
    dlg->present();
    // A field the content marks takes the keyboard at once.
    for (QWidget *w : dlg->panel()->findChildren<QWidget *>())
        if (w->property("autofocus").toBool()) {
            w->setFocus();
            break;
        }
    const bool answered = co_await async::awaitSignal(dlg, &OverlayDialog::finished);
    co_return answered ? *chosen : -1;
}

QWidget *muted(const QString &text, qreal size, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    // Keeps a QLabel from reading the text as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(sized(size));
    tone(l, "muted");
    return l;
}

} // namespace ui::admin_dialogs
