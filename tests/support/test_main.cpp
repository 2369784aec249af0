#include <gtest/gtest.h>

#ifdef VARNOD_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// Every test program runs offscreen, in Baghdad's time zone and right to left,
// whatever the calling shell has. Programs of the widget-free layers get a
// QGuiApplication, the screens' programs a QApplication.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("TZ").isEmpty())
        qputenv("TZ", "Asia/Baghdad");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    TestApplication::setLayoutDirection(Qt::RightToLeft);
    return RUN_ALL_TESTS();
}
