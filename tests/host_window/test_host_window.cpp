#include "app/main.h"
#include "app/plugins.h"

#include "core/platform/file_dialogs.h"
#include "core/platform/printing.h"
#include "core/platform/secure_store.h"
#include "core/platform/sharing.h"
#include "core/platform/url_launcher.h"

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
    root.show();
    ASSERT_NE(root.windowHandle(), nullptr);

    EXPECT_EQ(root.windowTitle(), QStringLiteral("Varnod"));
    EXPECT_DOUBLE_EQ(root.devicePixelRatioF(), e.ratio);
    EXPECT_DOUBLE_EQ(root.windowHandle()->devicePixelRatio(), e.ratio);
    EXPECT_EQ(root.geometry(), QRect(40, 40, 1360, 860));
    const QRect logical = root.windowHandle()->geometry();
    EXPECT_EQ(logical, QRect(40, 40, 1360, 860));
    const qreal r = root.windowHandle()->devicePixelRatio();
    const QRect native(qRound(logical.x() * r), qRound(logical.y() * r), qRound(logical.width() * r),
                       qRound(logical.height() * r));
    EXPECT_EQ(native, e.native);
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
