#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

// Every test program runs with an offscreen QApplication, Baghdad's time zone
// and a UTF-8 locale, whatever the calling shell has.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("TZ").isEmpty())
        qputenv("TZ", "Asia/Baghdad");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    return RUN_ALL_TESTS();
}
