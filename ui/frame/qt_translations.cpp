/*
 * Loads Qt's Arabic catalogue from Qt's translations directory and installs it on the application
 * object, which owns the translator and so must exist before the call.
 */
#include "ui/frame/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

void ui::installQtTranslations()
{
    auto *qtArabic = new QTranslator(QCoreApplication::instance());
    if (qtArabic->load(QStringLiteral("qtbase_ar"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtArabic);
    else
        std::fprintf(stderr, "varnod: Qt's Arabic translations are missing (qtbase_ar); Qt's own texts stay in English\n");
}
