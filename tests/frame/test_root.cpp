#include "frame_fixture.h"

#include "main.h"
#include "ui/frame/motion.h"

#include <QApplication>
#include <QTest>

namespace {

class RootTest : public FrameTest
{
};

TEST_F(RootTest, LooksChangeLiveAndTheHomeStays)
{
    set(QStringLiteral("account_role"), QStringLiteral("branch"));
    VarnodApp app;
    app.resize(1000, 700);
    app.show();
    QCoreApplication::processEvents();
    QWidget *home = app.home();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->objectName(), QStringLiteral("Shell"));
    struct Case
    {
        QMap<QString, QString> settings;
        bool dark, formal;
        QString family;
    } cases[] = {
        {{{"look", "formal"}}, false, true, "Tajawal"},
        {{{"theme", "dark"}}, true, true, "Tajawal"},
        {{{"font", "cairo"}, {"look", ""}}, true, false, "Cairo"},
        {{{"theme", "light"}, {"font", "tajawal"}}, false, false, "Tajawal"},
    };
    for (const Case &c : cases) {
        Repo::instance().saveSettings(c.settings);
        EXPECT_EQ(theme::current().dark(), c.dark);
        EXPECT_EQ(theme::current().formal, c.formal);
        EXPECT_EQ(theme::rad(), c.formal ? 3 : 28);
        EXPECT_EQ(QApplication::font().family(), c.family);
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), theme::current().pal.background);
        EXPECT_EQ(app.home(), home) << "a look change keeps the page on screen";
    }
    // Signing out replaces the home on the same notification.
    set(QStringLiteral("account_role"), QString());
    EXPECT_EQ(app.home()->objectName(), QStringLiteral("LoginPage"));
}

TEST_F(RootTest, IntroPlaysOncePerStart)
{
    reduceMotion(true);
    VarnodApp app;
    app.resize(1000, 700);
    app.show();
    EXPECT_TRUE(app.showIntro());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !app.showIntro(); }, 1000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(app.intro());
    Repo::instance().notify();
    EXPECT_FALSE(app.showIntro());
    EXPECT_FALSE(app.intro());
}

TEST_F(RootTest, BackdropFollowsLookAndMotion)
{
    VarnodApp app;
    app.resize(1000, 700);
    app.show();
    QCoreApplication::processEvents();
    ui::AppBackdrop *b = app.backdrop();
    EXPECT_TRUE(b->drifting());
    EXPECT_EQ(ui::AppBackdrop::blobsFor(true).size(), 2);
    EXPECT_EQ(ui::AppBackdrop::blobsFor(false).size(), 4);
    set(QStringLiteral("look"), QStringLiteral("formal"));
    EXPECT_FALSE(b->drifting());
    // The formal look paints the plain page background.
    QImage img(b->size(), QImage::Format_ARGB32);
    b->render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground); // the backdrop alone
    EXPECT_EQ(img.pixelColor(500, 690).rgb(), theme::current().pal.background.rgb());
    set(QStringLiteral("look"), QString());
    EXPECT_TRUE(b->drifting());
    reduceMotion(true);
    b->refresh();
    EXPECT_FALSE(b->drifting());
}

} // namespace
