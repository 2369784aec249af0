#pragma once

// A day in the program's own window by key events alone: the keys a person
// presses (Tab, Shift-Tab, the arrows, Enter, Space, typed characters), sent to
// whatever has the focus, and the checks every keyboard-only day makes on the
// way: no Tab of the day lands in the side bar, and after every save the
// keyboard goes on in the page. Header only, over the root window and its
// shell (tests of the app layer).

#include "testsupport.h"

#include "app/main.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/page_stack.h"
#include "ui/frame/shell.h"
#include "ui/frame/side_bar.h"
#include "ui/frame/side_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

namespace testing_support {

class KeyboardDriver
{
public:
    // The root window at 1360 × 860, right to left, its intro over.
    bool start()
    {
        app = std::make_unique<VarnodApp>();
        app->setLayoutDirection(Qt::RightToLeft);
        app->resize(1360, 860);
        app->show();
        QApplication::setActiveWindow(app.get());
        if (!waitUntil([this] { return !app->showIntro(); }, 5000))
            return false;
        QTest::qWait(120);
        shell = app->findChild<ui::Shell *>();
        return shell != nullptr;
    }
    void stop() { app.reset(); }

    static QWidget *focused() { return QApplication::focusWidget(); }
    static std::string describe(QWidget *w)
    {
        if (!w)
            return "nothing";
        return std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() + " \""
            + w->accessibleName().toStdString() + "\"";
    }
    bool inSideBar(QWidget *w) const
    {
        ui::SideBar *bar = shell ? shell->sideBar() : nullptr;
        return w && bar && (w == bar || bar->isAncestorOf(w));
    }
    // One key to the focus (the window when nothing has it).
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *to = focused() ? focused() : app.get();
        const std::string from = describe(to);
        QTest::keyClick(to, Qt::Key(k), mods);
        QTest::qWait(20);
        if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
            ++tabs;
            if (!enteringBar && inSideBar(focused()) && !inSideBar(to))
                ADD_FAILURE() << "a Tab went from " << from << " into the side bar" << (phase.empty() ? "" : " ") << phase;
            if (!enteringBar && inSideBar(focused()))
                ++tabsIntoBar;
        }
    }
    // Key events for each character; Arabic letters go as the key's text.
    void type(const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(focused(), c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QTest::qWait(20);
    }
    // Tabs on (or back) until `wanted` holds for the focus.
    bool tabTo(const std::function<bool(QWidget *)> &wanted, bool back = false, int limit = 80)
    {
        for (int i = 0; i < limit; ++i) {
            if (focused() && wanted(focused()))
                return true;
            key(back ? Qt::Key_Backtab : Qt::Key_Tab);
        }
        return focused() && wanted(focused());
    }
    static std::function<bool(QWidget *)> named(const QString &name)
    {
        return [name](QWidget *w) { return w->objectName() == name; };
    }
    static std::function<bool(QWidget *)> texted(const QString &text)
    {
        return [text](QWidget *w) {
            auto *b = qobject_cast<QPushButton *>(w);
            return b && b->text().startsWith(text);
        };
    }
    // Into the side bar from the page (Shift-Tab from its first control),
    // along the bar with the arrow keys, and Enter on `label`.
    bool openByBar(const QString &label)
    {
        enteringBar = true;
        const bool reached = tabTo([](QWidget *w) { return qobject_cast<ui::SideButton *>(w) != nullptr; }, true);
        enteringBar = false;
        if (!reached) {
            ADD_FAILURE() << "Shift-Tab never reached the side bar; focus on " << describe(focused());
            return false;
        }
        for (int i = 0; i < 20 && inSideBar(focused()) && focused()->accessibleName() != label; ++i)
            key(Qt::Key_Up);
        for (int i = 0; i < 20 && inSideBar(focused()) && focused()->accessibleName() != label; ++i)
            key(Qt::Key_Down);
        if (!focused() || focused()->accessibleName() != label) {
            ADD_FAILURE() << "the arrows never reached " << label.toStdString() << "; focus on " << describe(focused());
            return false;
        }
        key(Qt::Key_Return);
        QTest::qWait(150);
        if (!focused() || inSideBar(focused()))
            ADD_FAILURE() << "after Enter on " << label.toStdString() << " the focus is on " << describe(focused());
        return focused() && !inSideBar(focused());
    }
    // From a window where nothing has the focus yet: its first Tab reaches
    // the side bar, where the arrows and Enter open `label`.
    bool enterBy(const QString &label)
    {
        enteringBar = true;
        key(Qt::Key_Tab);
        enteringBar = false;
        return openByBar(label);
    }
    ui::OverlayDialog *topOverlay() const { return ui::OverlayDialog::topMost(app.get()); }
    bool opened() { return waitUntil([this] { return topOverlay() != nullptr; }, 2000); }
    bool closed() { return waitUntil([this] { return topOverlay() == nullptr; }, 2000); }
    // The pages on the current tab's stack.
    int depth() const { return shell->stack(shell->index())->depth(); }

    std::unique_ptr<VarnodApp> app;
    ui::Shell *shell = nullptr;
    int tabs = 0;
    int tabsIntoBar = 0;
    bool enteringBar = false;
    std::string phase; // named in the failures
};

} // namespace testing_support
