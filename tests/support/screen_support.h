#pragma once

// What screen tests share: the window they show widgets in, the dialog and
// snack bar over it, a look set without the program's root, screenshots.
// Header only: the support library itself stays free of widgets.

#include "testsupport.h"

#include "core/theme.h"
#include <QPushButton> // ui/frame/dialogs.h holds QPointer<QPushButton> inline
#include "ui/frame/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QString>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace testing_support {

struct WindowKind
{
    bool filled = false;      // paints its own background (the look's window colour)
    bool overlayHost = false; // dialogs and snack bars open over it
    bool column = false;      // a bare column layout, for the page it holds
};

// A right-to-left window of `w` x `h`, shown and laid out.
inline std::unique_ptr<QWidget> showWindow(int w, int h, WindowKind kind = {})
{
    auto win = std::make_unique<QWidget>();
    win->setLayoutDirection(Qt::RightToLeft);
    if (kind.filled)
        win->setAutoFillBackground(true);
    if (kind.overlayHost)
        win->setProperty("overlayHost", true);
    win->resize(w, h);
    if (kind.column) {
        auto *col = new QVBoxLayout(win.get());
        col->setContentsMargins(0, 0, 0, 0);
    }
    win->show();
    QCoreApplication::processEvents();
    return win;
}

// The first dialog shown and not yet finished over `window` (named `name`,
// when given), or null.
inline ui::OverlayDialog *openOverlay(QWidget *window, const QString &name = {})
{
    for (ui::OverlayDialog *d : window->findChildren<ui::OverlayDialog *>())
        if (!d->isFinished() && d->isVisible() && (name.isEmpty() || d->objectName() == name))
            return d;
    return nullptr;
}

// The first dialog over `window` not yet finished, shown or not, or null.
inline ui::OverlayDialog *unfinishedOverlay(QWidget *window)
{
    for (ui::OverlayDialog *d : window->findChildren<ui::OverlayDialog *>())
        if (!d->isFinished())
            return d;
    return nullptr;
}

// The text of the latest snack bar over `window`, or empty.
inline QString lastSnackText(QWidget *window)
{
    const auto bars = window->findChildren<QWidget *>(QStringLiteral("SnackBar"));
    return bars.isEmpty() ? QString() : bars.last()->property("snackText").toString();
}

// The text of the first snack bar over `window`, or empty; `error` (when
// given) says whether that snack is an error.
inline QString firstSnack(QWidget *window, bool *error = nullptr)
{
    for (QWidget *s : window->findChildren<QWidget *>(QStringLiteral("SnackBar"))) {
        if (error)
            *error = s->property("snackError").toBool();
        return s->property("snackText").toString();
    }
    return {};
}

// A look made current and applied to the application (font, palette, style
// sheet) without the program's root.
inline void applyPlainLook(bool dark, bool formal = false)
{
    const theme::Theme t = theme::buildTheme(dark ? theme::Brightness::Dark : theme::Brightness::Light,
                                             QStringLiteral("Tajawal"), formal);
    theme::setCurrent(t);
    QFont f(t.fontFamily);
    f.setPixelSize(14);
    QApplication::setFont(f);
    QApplication::setPalette(t.qpalette);
    qApp->setStyleSheet(t.styleSheet);
}

inline bool shotsWanted() { return !qEnvironmentVariableIsEmpty("VARNOD_SHOTS"); }

// Saves `w` as <VARNOD_SHOTS>/<name>.png when that folder is given, once the
// short fades (snack bars, cross-fades) have ended. A picture drawn in
// fallback boxes must never pass for a look: without the bundled fonts the
// test fails instead.
inline void saveShot(QWidget *w, const QString &name)
{
    if (!shotsWanted())
        return;
    if (const QStringList missing = missingShotFonts(); !missing.isEmpty()) {
        ADD_FAILURE() << "screenshots need the bundled fonts (scripts/setup): missing "
                      << missing.join(QStringLiteral(", ")).toStdString();
        return;
    }
    const QString dir = qEnvironmentVariable("VARNOD_SHOTS");
    QDir().mkpath(dir);
    QTest::qWait(260);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Which way a chevron drawn on `image` points: +1 right, -1 left, 0 unknown.
// Its tip is the ink of the middle row farthest from the middle.
inline int pointing(const QImage &image)
{
    const QRgb bg = image.pixel(0, 0);
    auto ink = [&](int x, int y) { return qAbs(qGray(image.pixel(x, y)) - qGray(bg)) > 60; };
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(x, y)) {
                left = qMin(left, x), right = qMax(right, x);
                top = qMin(top, y), bottom = qMax(bottom, y);
            }
    if (right < 0)
        return 0;
    // On the middle row a "<" has ink only near its left edge, a ">" near its right.
    const int mid = (top + bottom) / 2;
    int sum = 0, n = 0;
    for (int x = left; x <= right; ++x)
        if (ink(x, mid))
            sum += x, ++n;
    if (!n)
        return 0;
    const double centre = (left + right) / 2.0;
    return sum / double(n) > centre ? 1 : -1;
}

} // namespace testing_support
