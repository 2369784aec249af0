/*
 * Builds valid test accounts and reads back what the sysadmin pages put on screen, finding widgets
 * by object name. The text readers return an empty string when no such widget exists, so a missing
 * one shows as a failed comparison.
 */
#include "sysadmin_fixture.h"
#include "screen_support.h"

#include "data/records/registry.h"

namespace sysadmin_test {

QString account(const QString &prefix, int serial)
{
    // Serial 7 under 250501 gives 25050100007; the loop then tries 0 to 9 as the check digit.
    const QString base = prefix + QStringLiteral("%1").arg(serial, 5, 10, QLatin1Char('0'));
    for (int c = 0; c <= 9; ++c)
        if (registry::luhnValid(base + QString::number(c)))
            return base + QString::number(c);
    return {};
}

ui::OverlayDialog *overlay(QWidget *window, const QString &name)
{
    return testing_support::openOverlay(window, name);
}

QString labelText(QWidget *w, const QString &name)
{
    for (QLabel *l : w->findChildren<QLabel *>(name))
        if (l->isVisibleTo(w))
            return l->text();
    return {};
}

QString snack(QWidget *window)
{
    for (QWidget *w : window->findChildren<QWidget *>(QStringLiteral("SnackBar")))
        return w->property("snackText").toString();
    return {};
}

QString titleOf(ui::OverlayDialog *dialog)
{
    auto *t = dialog->findChild<QLabel *>(QStringLiteral("OverlayTitle"));
    return t ? t->text() : QString();
}

} // namespace sysadmin_test
