#include "frame_fixture.h"

#include "ui/frame/side_toggle.h"
#include "ui/frame/typewriter.h"
#include "ui/frame/intro.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"

#include <QBackingStore>
#include <QLabel>
#include <QPainter>
#include <QRegion>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

using ui::IntroScreen;

TEST(Intro, ValuesAlongTheRun)
{
    struct Case
    {
        qreal t, draw, bolt, glow, title, opening, fade;
    } cases[] = {
        {0.0, 0, 0, 0, 0, 0, 0},
        {0.195, 0.5, 0, 0, 0, 0, 0},
        {0.39, 1, 0.26567, 0.15940, 0, 0, 0},
        {0.44, 1, 1, 1, 0, 0, 0},
        {0.64, 1, 1, 0.55, 1, 0, 0},
        {0.79, 1, 1, 0.55, 1, 0, 0},
        {0.895, 1, 1, 0.55, 1, 0.5, 1},
        {1.0, 1, 1, 0.55, 1, 1, 1},
    };
    for (const Case &c : cases) {
        const IntroScreen::Values v = IntroScreen::valuesAt(c.t);
        EXPECT_NEAR(v.draw, c.draw, 1e-3) << "t " << c.t;
        EXPECT_NEAR(v.bolt, c.bolt, 1e-3) << "t " << c.t;
        EXPECT_NEAR(v.glow, c.glow, 1e-3) << "t " << c.t;
        EXPECT_NEAR(v.title, c.title, 1e-3) << "t " << c.t;
        EXPECT_NEAR(v.opening, c.opening, 1e-3) << "t " << c.t;
        EXPECT_NEAR(v.fade, c.fade, 1e-3) << "t " << c.t;
    }
    // The flash: the glow is at its highest right when the bolt has struck.
    EXPECT_GT(IntroScreen::valuesAt(0.44).glow, IntroScreen::valuesAt(0.43).glow);
    EXPECT_GT(IntroScreen::valuesAt(0.44).glow, IntroScreen::valuesAt(0.50).glow);
}

TEST(Intro, HoleAndLogoGeometry)
{
    EXPECT_EQ(IntroScreen::holeCentre(QSizeF(800, 600)), QPointF(748, 54));
    EXPECT_EQ(IntroScreen::holeCentre(QSizeF(760, 600)), QPointF(708, 54));
    EXPECT_EQ(IntroScreen::holeCentre(QSizeF(700, 600)), QPointF(350, 300));
    EXPECT_NEAR(IntroScreen::holeRadius(QSizeF(700, 600)), std::hypot(350.0, 300.0), 1e-9);
    EXPECT_NEAR(IntroScreen::holeRadius(QSizeF(800, 600)), std::hypot(748.0, 546.0), 1e-9);
    EXPECT_EQ(IntroScreen::logoSide(QSizeF(3000, 2000)), 300);
    EXPECT_NEAR(IntroScreen::logoSide(QSizeF(500, 400)), 168, 1e-9);
}

// The intro fades logo and title together through the painter's opacity;
// the bolt's glow must take it too, or a bright bolt stays on the opening hole.
TEST(Logo, EveryPartTakesThePaintersOpacity)
{
    auto brightest = [](qreal opacity) {
        QImage img(200, 181, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setOpacity(opacity);
        ui::LogoPainter logo;
        logo.glow = 1;
        logo.paint(p, QRectF(img.rect()));
        p.end();
        int alpha = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                alpha = qMax(alpha, qAlpha(img.pixel(x, y)));
        return alpha;
    };
    EXPECT_EQ(brightest(0.0), 0) << "nothing of a fully faded logo may show";
    EXPECT_GT(brightest(1.0), 240);
}

TEST(Logo, RingsDrawInTurn)
{
    using ui::LogoPainter;
    EXPECT_GT(LogoPainter::ringProgress(0, 0.4), 0.5);
    EXPECT_GT(LogoPainter::ringProgress(1, 0.4), 0.3);
    EXPECT_LT(LogoPainter::ringProgress(1, 0.4), LogoPainter::ringProgress(0, 0.4));
    EXPECT_EQ(LogoPainter::ringProgress(2, 0.32), 0);
    EXPECT_GT(LogoPainter::ringProgress(2, 0.4), 0);
    EXPECT_LT(LogoPainter::ringProgress(2, 0.4), 0.4);
    for (int ring = 0; ring < 3; ++ring)
        EXPECT_EQ(LogoPainter::ringProgress(ring, 1.0), 1);
    EXPECT_EQ(ui::span(0.5, 0, 0.39), 1);
    EXPECT_EQ(ui::span(-1, 0, 1), 0);
}

class PaintedCard;

class IntroRun : public FrameTest
{
protected:
    // A turning logo partly outside a painted card, a label over both, as
    // on the homes: drawn in at once (reduced motion), then turning from its
    // last picture.
    struct TurningOverCard
    {
        QWidget *window;
        PaintedCard *card;
        ui::LiveLogo *logo;
    };
    TurningOverCard turningOverCard(qreal opacity);
};

TEST_F(IntroRun, TapBeforeTheOpeningSkipsToIt)
{
    int done = 0;
    QWidget *w = window(900, 600);
    auto *intro = new IntroScreen([&done] { ++done; }, w);
    intro->resize(w->size());
    intro->show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return intro->t() >= 0.2; }, 3000));
    QTest::mouseClick(intro, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_GE(intro->t(), IntroScreen::openingAt - 1e-9);
    EXPECT_LT(intro->t(), 0.9);
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(testing_support::waitUntil([&] { return done > 0; }, 3000));
    EXPECT_EQ(done, 1);
}

TEST_F(IntroRun, TapDuringTheOpeningChangesNothing)
{
    int done = 0;
    QWidget *w = window(900, 600);
    auto *intro = new IntroScreen([&done] { ++done; }, w);
    intro->resize(w->size());
    intro->show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return intro->t() >= 0.9; }, 5000));
    const qreal before = intro->t();
    intro->tap();
    EXPECT_GE(intro->t(), before);
    EXPECT_LT(intro->t() - before, 0.05);
    ASSERT_TRUE(testing_support::waitUntil([&] { return done > 0; }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(done, 1); // called once
}

TEST_F(IntroRun, ReducedMotionEndsAtOnce)
{
    reduceMotion(true);
    int done = 0;
    QWidget *w = window(900, 600);
    auto *intro = new IntroScreen([&done] { ++done; }, w);
    intro->show();
    EXPECT_EQ(intro->t(), 1);
    ASSERT_TRUE(testing_support::waitUntil([&] { return done > 0; }, 200));

    auto *logo = new ui::LiveLogo(0.15, w);
    logo->show();
    EXPECT_FALSE(logo->turning());
    EXPECT_EQ(logo->painter().draw, 1);
    EXPECT_EQ(logo->painter().bolt, 1);

    auto *typed = new ui::Typewriter(QStringLiteral("أهلاً بك"), QFont(), Qt::black, w);
    typed->show();
    EXPECT_EQ(typed->shown(), typed->total());
}

// The standing logo is drawn from a kept picture: it must match a fresh
// drawing at each size it takes, never the picture of an earlier size.
TEST_F(IntroRun, StandingLogoDrawsAsItsPainter)
{
    reduceMotion(true);
    QWidget *w = window(400, 400);
    auto *logo = new ui::LiveLogo(0.6, w);
    logo->show();
    for (const QSize size : {QSize(200, 200), QSize(120, 160), QSize(200, 200)}) {
        logo->resize(size);
        QImage expected(size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter p(&expected);
            p.setOpacity(0.6);
            logo->painter().paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        // Twice: the first paint makes the picture, the second draws from it.
        for (int pass = 0; pass < 2; ++pass) {
            QImage shown(size, QImage::Format_ARGB32_Premultiplied);
            shown.fill(Qt::transparent);
            logo->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
            int worst = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                }
            EXPECT_LE(worst, 3) << size.width() << "x" << size.height() << " pass " << pass;
        }
    }
}

// The turning logo lays its rings down pixel by pixel from where each pixel
// stands on them, kept per size: at any angle and after a resize it must
// look as the rings drawn as strokes at that angle, the halves in front of
// and behind the bolt included.
TEST_F(IntroRun, TurnedLogoLooksAsItsStrokes)
{
    reduceMotion(true);
    QWidget *w = window(400, 400);
    auto *logo = new ui::LiveLogo(0.6, w);
    logo->show();
    for (const QSize size : {QSize(200, 200), QSize(150, 120), QSize(200, 200)}) {
        logo->resize(size);
        for (const qreal rotation : {0.0, 0.4, 1.9, 3.3, 5.7}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 at %3").arg(size.width()).arg(size.height()).arg(rotation).toStdString());
            QImage expected(logo->size(), QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            QImage turned = expected;
            {
                QPainter p(&expected);
                p.setOpacity(0.6);
                ui::LogoPainter lp;
                lp.threeD = true;
                lp.rotation = rotation;
                lp.paint(p, QRectF(QPointF(0, 0), QSizeF(logo->size())));
            }
            {
                QPainter p(&turned);
                logo->paintTurned(p, rotation);
            }
            qint64 total = 0;
            int off = 0;
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x) {
                    const QRgb a = turned.pixel(x, y), b = expected.pixel(x, y);
                    const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                    total += d;
                    off += d > 48;
                }
            const int pixels = size.width() * size.height();
            // They differ only in how the edges are smoothed.
            EXPECT_LT(double(total) / pixels, 1.0);
            EXPECT_LT(off, pixels / 400) << "pixels far off";
        }
    }
}

// A turn lays down again only the pixels the arcs' ends pass over: turned
// step by step (forward, back, across a whole turn, by a jump) it must show
// exactly what a logo turned at once to the same angle shows.
TEST_F(IntroRun, LogoTurnedInStepsShowsWhatOneTurnedAtOnceShows)
{
    reduceMotion(true);
    QWidget *w = window(400, 400);
    auto *stepped = new ui::LiveLogo(0.6, w);
    stepped->resize(200, 200);
    stepped->show();
    const auto picture = [](ui::LiveLogo *logo, qreal rotation) {
        QImage img(logo->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        logo->paintTurned(p, rotation);
        return img;
    };
    const double pi = 3.14159265358979323846;
    QList<qreal> turns;
    for (int i = 0; i <= 40; ++i)
        turns << 0.3 + i * 0.013; // a rim some pixels a step
    for (int i = 0; i <= 10; ++i)
        turns << 0.82 - i * 0.021; // back
    for (int i = 0; i <= 12; ++i)
        turns << 2 * pi - 0.05 + i * 0.009; // over a whole turn
    turns << 4.0 << 4.004 << 1.1;         // a jump and on
    for (const qreal rotation : std::as_const(turns)) {
        SCOPED_TRACE(QStringLiteral("at %1").arg(rotation).toStdString());
        const QImage got = picture(stepped, rotation);
        ui::LiveLogo fresh(0.6, w);
        fresh.resize(200, 200);
        ASSERT_EQ(got, picture(&fresh, rotation));
    }
}

// Turning steps at the rate that moves the rim about a pixel, never faster
// than the cap, and stops while hidden.
TEST_F(IntroRun, TurningStepsAtACappedRate)
{
    reduceMotion(false);
    QWidget *w = window(400, 400);
    auto *logo = new ui::LiveLogo(0.12, w);
    logo->resize(200, 200);
    logo->show();
    EXPECT_TRUE(logo->turning());
    EXPECT_GE(logo->stepMs(), ui::LiveLogo::fastestStepMs);
    EXPECT_LE(logo->stepMs(), ui::LiveLogo::fastestStepMs) << "a big logo steps at the cap";
    logo->resize(40, 40);
    EXPECT_GT(logo->stepMs(), ui::LiveLogo::fastestStepMs) << "a small logo steps less often";
    logo->hide();
    EXPECT_FALSE(logo->turning());
}

// A flat card that counts its paints and says which colour it painted.
class PaintedCard : public QWidget
{
public:
    using QWidget::QWidget;
    QColor colour = QColor(0x20, 0x60, 0xA0);
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), colour);
    }
};

IntroRun::TurningOverCard IntroRun::turningOverCard(qreal opacity)
{
    QWidget *w = window(400, 300);
    auto *card = new PaintedCard(w);
    card->setGeometry(20, 20, 360, 260);
    auto *logo = new ui::LiveLogo(opacity, card);
    logo->setFixedSize(200, 200);
    logo->move(-30, -40);
    auto *over = new QLabel(QStringLiteral("أهلاً"), card);
    over->setGeometry(40, 10, 120, 30);
    reduceMotion(true);
    card->show();
    over->show();
    logo->show();
    logo->hide();
    reduceMotion(false);
    logo->show();
    return {w, card, logo};
}

// Counts the paints of the widget it filters.
struct PaintCounter : QObject
{
    int *n;
    explicit PaintCounter(int *count) : n(count) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++*n;
        return false;
    }
};

// A step of the turning logo repaints its own rect alone: nothing beneath it
// (its card, the window) paints again, and what shows around its rings is
// what lies beneath, also after the card beneath changed (a label lies over
// the logo, as on the homes).
TEST_F(IntroRun, TurningLogoStepsWithoutPaintingBeneath)
{
    const TurningOverCard scene = turningOverCard(0.3);
    QWidget *w = scene.window;
    PaintedCard *card = scene.card;
    ui::LiveLogo *logo = scene.logo;
    ASSERT_TRUE(logo->turning());
    int logoPaints = 0;
    PaintCounter counter(&logoPaints);
    logo->installEventFilter(&counter);
    // What the window shows at a point of the logo's rect its rings leave
    // alone (its far corner, inside the card) and at a point outside it.
    const auto shown = [&](QPoint at) {
        const auto *screen = static_cast<const QImage *>(w->backingStore()->paintDevice());
        return QColor(screen->pixel(at * screen->devicePixelRatio()));
    };
    const QPoint corner = card->mapTo(w, QPoint(166, 156));
    const QPoint beside = card->mapTo(w, QPoint(300, 200));
    // Once the logo has kept what lies beneath it (painting the card for
    // that once), its steps paint nothing else.
    ASSERT_TRUE(testing_support::waitUntil([&] { return logoPaints >= 3; }, 3000));
    const int cardPaints = card->paints;
    ASSERT_TRUE(testing_support::waitUntil([&] { return logoPaints >= 8; }, 3000));
    EXPECT_EQ(card->paints, cardPaints) << "a step painted the card beneath the logo";
    EXPECT_EQ(shown(corner), card->colour);

    card->colour = QColor(0xC0, 0x40, 0x30);
    card->update();
    ASSERT_TRUE(testing_support::waitUntil([&] { return card->paints > cardPaints; }, 3000));
    const int after = logoPaints;
    ASSERT_TRUE(testing_support::waitUntil([&] { return logoPaints >= after + 3; }, 3000));
    EXPECT_EQ(shown(corner), card->colour) << "a step laid down the card as it was before it changed";
    EXPECT_EQ(shown(beside), card->colour);
    // A grab draws the logo over what lies beneath as ever.
    EXPECT_EQ(QColor(w->grab().toImage().pixel(corner)), card->colour);
    logo->removeEventFilter(&counter);
}

// A step repaints only the pixels its turn changed: whatever the steps left
// on the window must be what a whole repaint shows at the same angle, from
// the first step after the standing logo on, and after a resize.
TEST_F(IntroRun, TurningLogoStepsLeaveWhatAWholeRepaintShows)
{
    const TurningOverCard scene = turningOverCard(0.5);
    QWidget *w = scene.window;
    ui::LiveLogo *logo = scene.logo;
    ASSERT_TRUE(logo->turning());
    int logoPaints = 0;
    PaintCounter counter(&logoPaints);
    logo->installEventFilter(&counter);
    // Pixels of the logo's shown part more than two levels apart between the
    // window as the steps left it and the window painted whole; -1 when the
    // turn moved on meanwhile (asked again).
    const auto apart = [&] {
        const qreal before = logo->painter().rotation;
        const QImage screen = static_cast<const QImage *>(w->backingStore()->paintDevice())->copy();
        const QImage whole = w->grab().toImage();
        if (logo->painter().rotation != before)
            return -1;
        const QRect shown = logo->visibleRegion().boundingRect().translated(logo->mapTo(w, QPoint()));
        const qreal dpr = screen.devicePixelRatio();
        int off = 0;
        for (int y = shown.top(); y <= shown.bottom(); ++y)
            for (int x = shown.left(); x <= shown.right(); ++x) {
                const QRgb a = screen.pixel(QPoint(x, y) * dpr), b = whole.pixel(QPoint(x, y) * dpr);
                off += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b))}) > 2;
            }
        return off;
    };
    for (const int size : {200, 150}) {
        logo->setFixedSize(size, size);
        for (int step = 0; step < 5; ++step) {
            SCOPED_TRACE(QStringLiteral("%1 px, step %2").arg(size).arg(step).toStdString());
            const int paints = logoPaints;
            ASSERT_TRUE(testing_support::waitUntil([&] { return logoPaints > paints; }, 3000));
            int off = apart();
            for (int again = 0; off < 0 && again < 5; ++again)
                off = apart();
            EXPECT_EQ(off, 0) << "the steps left pixels of an earlier angle";
        }
    }
    logo->removeEventFilter(&counter);
}

// The idle motions share one timer at the fastest interval any of them asks:
// the idle program wakes once a step for all of them. Whatever is hidden,
// gone or still under reduced motion leaves it, and with nothing left it
// stops.
TEST_F(IntroRun, IdleMotionsStepOnOneTimer)
{
    reduceMotion(false);
    ui::IdleTick &tick = ui::IdleTick::instance();
    ASSERT_EQ(tick.intervalMs(), 0) << "nothing moves before anything is shown";
    QWidget *w = window(400, 400);
    auto *logo = new ui::LiveLogo(0.12, w);
    logo->resize(200, 200);
    auto *toggle = new ui::SideToggle(true, {}, 200, w);
    toggle->move(300, 300);
    logo->show();
    toggle->show();
    EXPECT_TRUE(logo->turning());
    EXPECT_LT(toggle->breath(), 1.0001);
    EXPECT_EQ(tick.intervalMs(), std::min(logo->stepMs(), ui::IdleTick::frameMs));
    int steps = 0;
    QObject counter;
    tick.start(&counter, 1000, [&steps] { ++steps; });
    EXPECT_EQ(tick.intervalMs(), std::min(logo->stepMs(), ui::IdleTick::frameMs)) << "a slower member steps on the same ticks";
    ASSERT_TRUE(testing_support::waitUntil([&] { return steps >= 1; }, 3000));
    logo->hide();
    EXPECT_FALSE(logo->turning());
    EXPECT_EQ(tick.intervalMs(), ui::IdleTick::frameMs);
    toggle->hide();
    EXPECT_EQ(tick.intervalMs(), 1000);
    delete toggle;
    delete logo;
    tick.stop(&counter);
    EXPECT_EQ(tick.intervalMs(), 0);

    reduceMotion(true);
    auto *still = new ui::SideToggle(true, {}, 200, w);
    still->show();
    EXPECT_EQ(still->breath(), 1);
    EXPECT_EQ(tick.intervalMs(), 0);
    delete still;
}

TEST_F(IntroRun, TypewriterCountsGraphemes)
{
    QWidget *w = window(400, 200);
    // "ب" + shadda + fatha is one user-perceived character.
    auto *typed = new ui::Typewriter(QStringLiteral("بَّا"), QFont(), Qt::black, w);
    EXPECT_EQ(typed->total(), 2);
    typed->show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return typed->shown() == 2; }, 2000));
}

} // namespace
