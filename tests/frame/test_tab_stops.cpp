// The program's Tab stops: a scroll area is none of its own, a tab row's
// arrows are none, and a control Tab reaches shows in every scroll area that
// holds it, right to left too.
#include "frame_fixture.h"

#include "ui/frame/keyboard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

class TabStops : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ui::tidyTabStops(qApp);
        ui::tidyTabStops(qApp); // once is enough
    }
    static QPushButton *button(const QString &name, QWidget *parent)
    {
        auto *b = new QPushButton(name, parent);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::StrongFocus);
        return b;
    }
    static void tab(bool back = false)
    {
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    static QString at() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
};

} // namespace

// Tab goes from the control before a scroll area straight to its first
// control, and on from its last; a click still gives the area the focus.
TEST_F(TabStops, AScrollAreaIsNoStopOfItsOwn)
{
    QWidget *win = window(400, 300);
    auto *col = new QVBoxLayout(win);
    QPushButton *before = button(QStringLiteral("before"), win);
    col->addWidget(before);
    auto *area = new QScrollArea(win);
    auto *inner = new QWidget;
    auto *icol = new QVBoxLayout(inner);
    icol->addWidget(button(QStringLiteral("first"), inner));
    icol->addWidget(button(QStringLiteral("second"), inner));
    area->setWidget(inner);
    col->addWidget(area);
    col->addWidget(button(QStringLiteral("after"), win));
    auto *fixed = new QScrollArea(win);
    fixed->setFocusPolicy(Qt::NoFocus); // chosen before it is shown: kept
    col->addWidget(fixed);
    win->show();
    QApplication::setActiveWindow(win);
    QCoreApplication::processEvents();

    before->setFocus(Qt::TabFocusReason);
    QStringList walk;
    for (int i = 0; i < 3; ++i) {
        tab();
        walk << at();
    }
    EXPECT_EQ(walk, (QStringList{"first", "second", "after"}));
    EXPECT_EQ(area->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(fixed->focusPolicy(), Qt::NoFocus);
}

// A strip scrolled sideways: the control Tab or Shift-Tab reaches from
// outside it, or within it, comes into view, in both directions of text.
TEST_F(TabStops, TheControlTabReachesComesIntoView)
{
    for (const Qt::LayoutDirection dir : {Qt::RightToLeft, Qt::LeftToRight}) {
        SCOPED_TRACE(dir == Qt::RightToLeft ? "right to left" : "left to right");
        QWidget *win = window(300, 200);
        win->setLayoutDirection(dir);
        auto *col = new QVBoxLayout(win);
        col->addWidget(button(QStringLiteral("before"), win));
        auto *strip = new QScrollArea(win);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setWidgetResizable(true);
        strip->setFixedHeight(60);
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        QList<QPushButton *> items;
        for (int i = 0; i < 8; ++i) {
            items << button(QStringLiteral("item%1").arg(i), row);
            items.last()->setFixedWidth(90);
            h->addWidget(items.last());
        }
        strip->setWidget(row);
        col->addWidget(strip);
        QPushButton *after = button(QStringLiteral("after"), win);
        col->addWidget(after);
        win->show();
        QApplication::setActiveWindow(win);
        QCoreApplication::processEvents();
        const auto shows = [strip](QWidget *w) {
            const QRect r(w->mapTo(strip->viewport(), QPoint(0, 0)), w->size());
            return strip->viewport()->rect().contains(r);
        };
        // Back from the control after the strip: its last item.
        after->setFocus(Qt::TabFocusReason);
        tab(true);
        ASSERT_EQ(at(), QStringLiteral("item7"));
        EXPECT_TRUE(shows(items.last()));
        // Out again and forward from the control before: its first item.
        tab();
        ASSERT_EQ(at(), QStringLiteral("after"));
        win->findChild<QPushButton *>(QStringLiteral("before"))->setFocus(Qt::TabFocusReason);
        tab();
        ASSERT_EQ(at(), QStringLiteral("item0"));
        EXPECT_TRUE(shows(items.first()));
        // And item by item along it.
        for (int i = 1; i < items.size(); ++i) {
            tab();
            ASSERT_EQ(at(), items.at(i)->objectName());
            EXPECT_TRUE(shows(items.at(i))) << i;
        }
        m_window.reset();
    }
}

// A tab row too wide for its room: its scroll arrows take no Tab, the row
// itself does.
TEST_F(TabStops, ATabRowsArrowsAreNoStops)
{
    QWidget *win = window(200, 100);
    auto *bar = new QTabBar(win);
    for (int i = 0; i < 8; ++i)
        bar->addTab(QStringLiteral("تبويب طويل %1").arg(i));
    bar->setGeometry(0, 0, 200, 40);
    win->show();
    QCoreApplication::processEvents();
    const QList<QToolButton *> arrows = bar->findChildren<QToolButton *>();
    ASSERT_FALSE(arrows.isEmpty());
    for (QToolButton *arrow : arrows)
        EXPECT_EQ(arrow->focusPolicy(), Qt::NoFocus) << arrow->objectName().toStdString();
    EXPECT_TRUE(bar->focusPolicy() & Qt::TabFocus);
}
