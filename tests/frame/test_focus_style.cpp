// The program's focus rings stand alone: a tab row shows its keys as the
// program's ring about the current tab, a tool button as its own border,
// and neither gets the platform's square focus rectangle beside it.
#include "frame_fixture.h"

#include "ui/frame/focus_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QTabBar>
#include <QToolButton>

namespace {

// What the application's style paints for a focus rectangle over `w`.
QImage focusRectOf(QWidget *w, const QRect &r)
{
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QStyleOptionFocusRect opt;
    opt.initFrom(w);
    opt.rect = r;
    opt.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, w);
    p.end();
    return img;
}

int paintedPixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

} // namespace

TEST_F(FrameTest, NoSystemFocusRectangleBesideTheProgramsRings)
{
    ui::installFocusStyle();
    ui::installFocusStyle(); // once is enough; a second call changes nothing
    QWidget *win = window(600, 200);
    auto *tabs = new QTabBar(win);
    tabs->addTab(QStringLiteral("بانتظار التدقيق"));
    tabs->addTab(QStringLiteral("أُرسلت للصندوق"));
    tabs->setCurrentIndex(1);
    tabs->setProperty("focusRing", QColor(Qt::red));
    tabs->setGeometry(0, 0, 500, 44);
    auto *menu = new QToolButton(win);
    menu->setGeometry(520, 0, 40, 40);
    auto *plain = new QWidget(win);
    plain->setGeometry(0, 60, 200, 40);
    win->show();
    QCoreApplication::processEvents();

    // The tool button: nothing at all.
    EXPECT_EQ(paintedPixels(focusRectOf(menu, menu->rect().adjusted(3, 3, -3, -3))), 0);
    // The tab row: the ring about the current tab in its colour, whatever
    // rectangle the style asked for inside it; nothing about the other tab.
    const QRect current = tabs->tabRect(1), other = tabs->tabRect(0);
    const QImage ring = focusRectOf(tabs, current.adjusted(10, 8, -10, -8));
    const QPoint edge(current.center().x(), current.top() + 2);
    EXPECT_EQ(QColor(ring.pixel(edge)).rgb(), QColor(Qt::red).rgb()) << "the ring about the current tab";
    EXPECT_EQ(qAlpha(ring.pixel(current.center())), 0) << "a ring, not a fill";
    EXPECT_EQ(qAlpha(ring.pixel(other.center().x(), other.top() + 2)), 0);
    // Any other widget keeps the platform's own rectangle.
    EXPECT_GT(paintedPixels(focusRectOf(plain, plain->rect().adjusted(2, 2, -2, -2))), 0);
}
