#include "frame_fixture.h"

#include "app/main.h"
#include "ui/frame/intro.h"
#include "ui/frame/motion.h"
#include "ui/frame/shell.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <algorithm>

namespace {

class RootTest : public FrameTest
{
};

// What stood in the window when its first frame was painted: the first
// widget that painted, and the home if one had been built by then.
class FirstFrame : public QObject
{
public:
    explicit FirstFrame(VarnodApp *app)
        : m_app(app)
    {
        qApp->installEventFilter(this);
    }
    bool seen = false;
    QPointer<QWidget> painted;
    QPointer<QWidget> home;
    bool introHeld = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !seen) {
            seen = true;
            painted = qobject_cast<QWidget *>(o);
            home = m_app->findChild<ui::Shell *>();
            introHeld = m_app->intro() && m_app->intro()->held();
        }
        return false;
    }

private:
    VarnodApp *m_app;
};

TEST_F(RootTest, TheFirstFrameWaitsForNoHomeTheIntroCovers)
{
    const struct
    {
        const char *name;
        bool reduced;
        const char *latestBuild;
        bool homeInFirstFrame;
    } cases[] = {
        // The intro covers the first frame: the home is built after it,
        // behind the intro, which waits at its first picture meanwhile.
        {"intro", false, "", false},
        // The intro ends right after the first frame: the home is in it.
        {"reduced motion", true, "", true},
        // The update gate covers the intro: what it leaves is in the frame.
        {"blocked", false, "27", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reduceMotion(c.reduced);
        set(QStringLiteral("account_role"), QStringLiteral("branch"));
        set(QStringLiteral("latest_build"), QString::fromLatin1(c.latestBuild));
        VarnodApp app;
        app.resize(1000, 700);
        FirstFrame first(&app);
        app.show();
        ASSERT_TRUE(testing_support::waitUntil([&] { return first.seen; }, 2000));
        EXPECT_EQ(bool(first.home), c.homeInFirstFrame);
        if (c.homeInFirstFrame) {
            EXPECT_TRUE(first.home->isVisible());
            continue;
        }
        // Only the intro's panel was painted: nothing beneath it.
        EXPECT_EQ(first.painted, app.intro());
        EXPECT_TRUE(first.introHeld);
        ASSERT_TRUE(testing_support::waitUntil([&] { return app.findChild<ui::Shell *>() != nullptr; }, 2000));
        ui::Shell *home = app.findChild<ui::Shell *>();
        EXPECT_EQ(app.home(), home);
        EXPECT_EQ(qApp->styleSheet(), theme::current().styleSheet) << "the look's style sheet came with the home";
        EXPECT_TRUE(app.showIntro());
        EXPECT_FALSE(app.intro()->held());
        ASSERT_TRUE(testing_support::waitUntil([&] { return app.intro()->t() > 0; }, 2000)) << "the intro plays";
        // The opening uncovers the same home.
        app.intro()->tap();
        ASSERT_TRUE(testing_support::waitUntil([&] { return !app.showIntro(); }, 3000));
        EXPECT_EQ(app.home(), home);
        EXPECT_TRUE(home->isVisible());
    }
}

TEST_F(RootTest, ASignInBeforeTheFirstHomeIsBuiltIsNotLost)
{
    VarnodApp app;
    app.resize(1000, 700);
    app.show();
    // The role arrives while the intro's first frame is still to come.
    set(QStringLiteral("account_role"), QStringLiteral("branch"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return app.findChild<ui::Shell *>() != nullptr; }, 2000));
    EXPECT_EQ(app.home()->objectName(), QStringLiteral("Shell"));
    EXPECT_FALSE(app.findChild<QWidget *>(QStringLiteral("LoginPage"))) << "no sign-in page was built for nothing";
}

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

// The drift moves in a few steps (each repaints the whole window), none of
// them more than four levels in any channel, and both ends are the pairs'
// own colours.
TEST_F(RootTest, BackdropDriftMovesInFewSmallSteps)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QList<QPair<QRgb, QRgb>> states;
        for (int i = 0; i <= 4000; ++i) {
            QColor top, bottom;
            ui::AppBackdrop::gradientAt(dark, i / 4000.0, &top, &bottom);
            if (states.isEmpty() || states.last() != qMakePair(top.rgb(), bottom.rgb()))
                states.append({top.rgb(), bottom.rgb()});
        }
        EXPECT_EQ(states.first(), qMakePair(dark ? 0xFF111C28u : 0xFFE6F0FAu, dark ? 0xFF070B10u : 0xFFCFDDEBu));
        EXPECT_EQ(states.last(), qMakePair(dark ? 0xFF1F161Cu : 0xFFF8E9E9u, dark ? 0xFF0C080Bu : 0xFFE8D4D6u));
        EXPECT_EQ(states.size(), dark ? 8 : 9);
        for (qsizetype i = 1; i < states.size(); ++i)
            for (const auto &[a, b] : {qMakePair(states[i - 1].first, states[i].first),
                                       qMakePair(states[i - 1].second, states[i].second)}) {
                EXPECT_LE(std::abs(qRed(a) - qRed(b)), 4) << i;
                EXPECT_LE(std::abs(qGreen(a) - qGreen(b)), 4) << i;
                EXPECT_LE(std::abs(qBlue(a) - qBlue(b)), 4) << i;
            }
    }
}

// The backdrop lays its gradient and blobs down for each exposed rectangle:
// a window repainted piece by piece (as the idle motions repaint it) must
// hold exactly what one whole repaint gives, in both looks.
TEST_F(RootTest, BackdropPaintedInPiecesIsTheWhole)
{
    for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        SCOPED_TRACE(qPrintable(theme));
        set(QStringLiteral("theme"), theme);
        ui::AppBackdrop b;
        b.resize(1000, 700);
        b.show();
        QImage whole(b.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::black);
        b.render(&whole, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        // Tiles that meet the 40-row bands at odd places, and one region of
        // more rectangles than are laid one by one.
        QImage pieces(b.size(), QImage::Format_ARGB32_Premultiplied);
        pieces.fill(Qt::black);
        for (int y = 0; y < b.height(); y += 91)
            for (int x = 0; x < b.width(); x += 137) {
                const QRect r(x, y, 137, 91);
                b.render(&pieces, r.topLeft(), QRegion(r), QWidget::DrawWindowBackground);
            }
        EXPECT_TRUE(pieces == whole) << "tiles differ from the whole";
        QRegion many;
        for (int i = 0; i < 300; ++i)
            many += QRect(5 + (i % 40) * 24, 5 + (i / 40) * 90, 9, 9);
        QImage scattered = whole;
        scattered.fill(Qt::black);
        b.render(&scattered, many.boundingRect().topLeft(), many, QWidget::DrawWindowBackground);
        for (const QRect &r : many)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    ASSERT_EQ(scattered.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
    }
}

// A card as the homes paint one: an opaque rounded face within a border.
class FaceCard : public QWidget
{
public:
    explicit FaceCard(QWidget *parent)
        : QWidget(parent)
    {
        ui::markOpaqueFace(this, 18, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xFFCCD7E3), 1));
        p.setBrush(QColor::fromRgba(0xF2FFFFFF)); // the cards' 95 %
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    }
};

// The region a widget painted.
class RegionOf : public QObject
{
public:
    explicit RegionOf(QWidget *w) { w->installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(e)->region();
        return false;
    }
};

// Paint events of the widgets it watches.
class Paints : public QObject
{
public:
    QHash<QObject *, int> count;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++count[o];
        return false;
    }
};

// A step of the drift repaints the window less the cards' faces. What it
// leaves must stand as a whole repaint at the new drift paints it, but for
// the faces' lag of a level (the cards' corners and edges, a card under an
// effect, one scrolled half out of its parent, one hidden, one resized after
// it was marked), in both looks; and a label on a face is not painted by the
// step while one over the gradient is.
TEST_F(RootTest, DriftStepLeavesOnlyOpaqueFaces)
{
    for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        SCOPED_TRACE(qPrintable(theme));
        set(QStringLiteral("theme"), theme);
        ui::AppBackdrop b;
        b.resize(900, 600);
        auto *front = new QWidget;
        b.setChild(front);
        auto *card = new FaceCard(front);
        card->setGeometry(40, 40, 300, 160);
        auto *onCard = new QLabel(QStringLiteral("على البطاقة"), card);
        onCard->setGeometry(30, 40, 200, 30);
        auto *overGap = new QLabel(QStringLiteral("فوق الخلفية"), front);
        overGap->setGeometry(40, 230, 300, 30);
        auto *faded = new FaceCard(front);
        faded->setGeometry(400, 40, 300, 160);
        auto *effect = new QGraphicsOpacityEffect(faded);
        effect->setOpacity(0.5);
        faded->setGraphicsEffect(effect);
        auto *clip = new QWidget(front);
        clip->setGeometry(40, 300, 300, 100);
        auto *cut = new FaceCard(clip);
        cut->setGeometry(100, 50, 300, 160); // its lower right outside its parent
        auto *hidden = new FaceCard(front);
        hidden->setGeometry(400, 300, 200, 120);
        hidden->hide();
        auto *grown = new FaceCard(front);
        grown->setGeometry(620, 300, 100, 100);
        b.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
        ui::IdleTick::instance().stop(&b); // the test steps it
        grown->resize(240, 260);
        QCoreApplication::processEvents();

        const QRegion step = b.driftRegion();
        EXPECT_FALSE(step.intersects(onCard->geometry().translated(card->pos())));
        EXPECT_TRUE(step.contains(QPoint(45, 45))) << "a card's corner shows the gradient";
        EXPECT_TRUE(step.contains(QPoint(550, 120))) << "a face under an effect is not opaque";
        EXPECT_TRUE(step.contains(QPoint(500, 350))) << "a hidden card hides nothing";
        EXPECT_FALSE(step.contains(QPoint(740, 500))) << "a resized card's face is its new size";

        const auto render = [&b](QImage &into, const QRegion &region) {
            b.render(&into, QPoint(), region, QWidget::DrawWindowBackground | QWidget::DrawChildren);
        };
        QImage shown(b.size(), QImage::Format_ARGB32_Premultiplied);
        b.stepTo(0);
        QCoreApplication::processEvents();
        render(shown, QRegion());
        // Through a leg in small steps, each laid over what stood before it
        // as the window repaints it: the cards' faces (95 % opaque) lag the
        // gradient by a level at most, and a step repaints them once the
        // gradient has moved further.
        Paints paints;
        onCard->installEventFilter(&paints);
        overGap->installEventFilter(&paints);
        RegionOf painted(&b);
        int partial = 0, whole = 0;
        for (int i = 1; i <= 40; ++i) {
            SCOPED_TRACE(i);
            painted.region = QRegion();
            const int onCardBefore = paints.count.value(onCard);
            b.stepTo(i / 40.0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QCoreApplication::processEvents();
            if (painted.region.isEmpty())
                continue;
            const bool all = (QRegion(b.rect()) - painted.region).isEmpty();
            ++(all ? whole : partial);
            if (!all) {
                EXPECT_EQ(paints.count.value(onCard), onCardBefore) << "a label on a face painted";
            }
            render(shown, painted.region);
            QImage truth(b.size(), QImage::Format_ARGB32_Premultiplied);
            render(truth, QRegion());
            int worst = 0;
            QPoint at(-1, -1);
            for (int y = 0; y < truth.height(); ++y)
                for (int x = 0; x < truth.width(); ++x) {
                    const QRgb u = shown.pixel(x, y), v = truth.pixel(x, y);
                    const int d = std::max({std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                                            std::abs(qBlue(u) - qBlue(v))});
                    if (d > worst) {
                        worst = d;
                        at = QPoint(x, y);
                    }
                }
            EXPECT_LE(worst, 1) << "at " << at.x() << "," << at.y();
            if (all) {
                EXPECT_EQ(worst, 0);
            }
        }
        // Most steps leave the faces; those that do not repaint the whole.
        EXPECT_GE(partial, 4);
        EXPECT_LE(whole, 2);
        EXPECT_GE(paints.count.value(overGap), partial);
    }
}

} // namespace
