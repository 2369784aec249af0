#include "app/main.h"
#include "host/geometry.h"
#include "app/plugins.h"

#include "core/platform/file_dialogs.h"
#include "core/platform/printing.h"
#include "core/platform/secure_store.h"
#include "core/platform/sharing.h"
#include "core/platform/url_launcher.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// CTest runs this program at QT_FONT_DPI 96, 120 and 144: the screen's DPI.
struct Expected
{
    QByteArray fontDpi;
    qreal ratio;
    QRect native;
};

Expected expectedForThisRun()
{
    const QByteArray dpi = qgetenv("QT_FONT_DPI").isEmpty() ? QByteArray("96") : qgetenv("QT_FONT_DPI");
    const Expected table[] = {
        {"96", 1.0, QRect(40, 40, 1360, 860)},
        {"120", 1.25, QRect(50, 50, 1700, 1075)},
        {"144", 1.5, QRect(60, 60, 2040, 1290)},
    };
    for (const Expected &e : table)
        if (e.fontDpi == dpi)
            return e;
    ADD_FAILURE() << "no expectation for QT_FONT_DPI=" << dpi.constData();
    return table[0];
}

TEST(HostWindow, TheMainWindowTakesTheSharedGeometryScaledByTheScreen)
{
    const Expected e = expectedForThisRun();
    SCOPED_TRACE(e.fontDpi.constData());
    QWidget root;
    placeMainWindow(root);
    // The test's screen is smaller than the shared size: the window is the
    // shared one fitted to it, in logical pixels (placed before it shows;
    // the offscreen screen's own frame comes after).
    const QRect area = root.screen()->availableGeometry();
    const host::Area fit = host::fitWindow({area.x(), area.y(), area.width(), area.height()}, {});
    const QRect fitted(fit.x, fit.y, fit.width, fit.height);
    EXPECT_TRUE(area.contains(fitted));
    EXPECT_EQ(root.geometry(), fitted);
    root.show();
    ASSERT_NE(root.windowHandle(), nullptr);

    EXPECT_EQ(root.windowTitle(), QStringLiteral("Varnod"));
    EXPECT_DOUBLE_EQ(root.devicePixelRatioF(), e.ratio);
    EXPECT_DOUBLE_EQ(root.windowHandle()->devicePixelRatio(), e.ratio);
    // Where the shared place and size fit, they are taken as they are, and
    // the screen scales them.
    const host::Area shared = host::fitWindow({0, 0, 1400, 900}, {});
    const qreal r = root.windowHandle()->devicePixelRatio();
    EXPECT_EQ(QRect(qRound(shared.x * r), qRound(shared.y * r), qRound(shared.width * r), qRound(shared.height * r)),
              e.native);
}

// The window on a desktop smaller than the shared size fits its available
// area, frame and all, centred in it; where the shared place holds it, it
// stands there.
TEST(HostWindow, TheWindowFitsTheDesktopsAvailableArea)
{
    const struct
    {
        host::Area area;
        host::Margins frame;
        host::Area placed;
    } cases[] = {
        {{0, 0, 1400, 900}, {}, {40, 40, 1360, 860}},
        {{0, 0, 1920, 1040}, {1, 25, 1, 1}, {41, 65, 1360, 860}},
        {{0, 0, 1366, 736}, {}, {3, 0, 1360, 736}},                    // a laptop with a panel
        {{0, 0, 1366, 736}, {2, 20, 2, 2}, {3, 20, 1360, 714}},        // and a window manager's frame
        {{0, 0, 1280, 688}, {1, 20, 1, 1}, {1, 20, 1278, 667}},
        {{1366, 32, 1280, 688}, {0, 0, 0, 0}, {1366, 32, 1280, 688}}, // a second screen, a panel above
    };
    for (const auto &c : cases) {
        const host::Area got = host::fitWindow(c.area, c.frame);
        EXPECT_EQ(got, c.placed) << c.area.width << "×" << c.area.height << " → " << got.x << "," << got.y << " "
                                 << got.width << "×" << got.height;
        EXPECT_GE(got.x - c.frame.left, c.area.x);
        EXPECT_GE(got.y - c.frame.top, c.area.y);
        EXPECT_LE(got.x + got.width + c.frame.right, c.area.x + c.area.width);
        EXPECT_LE(got.y + got.height + c.frame.bottom, c.area.y + c.area.height);
    }
}

} // namespace

namespace {

bool isA(const auto &service, const char *name)
{
    return std::string(typeid(service).name()).find(name) != std::string::npos;
}

// The start's entries are what gives the program its real dialogs: nothing
// registers them at library load any more.
TEST(HostPlugins, TheStartsEntriesInstallTheDesktopServices)
{
    platform::setFileDialogs(nullptr);
    platform::setPrinting(nullptr);
    EXPECT_FALSE(isA(platform::fileDialogs(), "NativeFileDialogs"));
    EXPECT_FALSE(isA(platform::printing(), "DialogPrinting"));

    registerPlatformPlugins();
    platform::setFileDialogs(nullptr);
    platform::setPrinting(nullptr);
    platform::setSecureStore(nullptr);
    platform::setSharing(nullptr);
    platform::setUrlLauncher(nullptr);
    EXPECT_TRUE(isA(platform::fileDialogs(), "NativeFileDialogs"));
    EXPECT_TRUE(isA(platform::printing(), "DialogPrinting"));
    EXPECT_TRUE(isA(platform::secureStore(), "KeychainStore"));
    EXPECT_TRUE(isA(platform::sharing(), "SaveAs"));
    EXPECT_TRUE(isA(platform::urlLauncher(), "DesktopLauncher"));
}

} // namespace
