/*
 * Lets the tests see and drive the account pages through their widgets, found by object name. The
 * waiting helpers poll with mgmt::waitFor, and loaded(), dialog() and shown() also process events
 * so that freshly built widgets are in place before a test looks.
 */
#include "admin_test.h"

#include "ui/frame/dialogs.h"

#include <QApplication>
#include <QLabel>

namespace admin_ui {

// Take `loadsBefore` before the action that starts the load: with 3 passed, a fourth load must
// have started and settled, so an earlier result cannot satisfy the wait.
bool loaded(ui::LoadedView *view, int loadsBefore)
{
    const bool settled = mgmt::waitFor([&] {
        return view->loadsStarted() > loadsBefore && !view->busy() && view->state() != ui::LoadedView::State::Waiting;
    });
    QApplication::processEvents();
    return settled && view->state() == ui::LoadedView::State::Data;
}

QWidget *dialog(QWidget *window)
{
    QWidget *d = nullptr;
    mgmt::waitFor([&] { return (d = mgmt::openDialog(window)) != nullptr; });
    QApplication::processEvents();
    return d;
}

bool closed(QWidget *window)
{
    return mgmt::waitFor([&] { return mgmt::openDialog(window) == nullptr; });
}

QList<QWidget *> shown(QWidget *root, const QString &name)
{
    // Widgets added to a shown layout show on the next loop turn.
    QApplication::processEvents();
    QList<QWidget *> out;
    for (QWidget *w : root->findChildren<QWidget *>(name))
        if (w->isVisibleTo(root->window()))
            out << w;
    return out;
}

QPushButton *button(QWidget *w, const QString &name) { return w ? w->findChild<QPushButton *>(name) : nullptr; }

QString text(QWidget *w, const QString &name)
{
    auto *l = w ? w->findChild<QLabel *>(name) : nullptr;
    return l ? l->text() : QString();
}

// With several bars visible, the last one found gives the text.
QString snack(QWidget *window)
{
    QString out;
    for (QWidget *s : window->findChildren<QWidget *>(QStringLiteral("SnackBar")))
        if (s->isVisible())
            out = s->property("snackText").toString();
    return out;
}

} // namespace admin_ui
