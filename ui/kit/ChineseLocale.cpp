/*
 * Sets zh_CN as the default locale on every call, and loads and installs Qt's qtbase_zh_CN
 * translation only once, keeping it in a function-local static.
 */
#include "ui/kit/ChineseLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kit {

QString QtTranslationFile()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm");
}

bool InstallChineseLocale()
{
    // Stays null after a failed load, so a later call tries again.
    static QTranslator* installed = nullptr;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (installed != nullptr)
        return true;
    // Owned by the application object: the translation lives as long as it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // A translator that failed to load or install is deleted at once rather than left attached to
    // the application.
    if (!translator->load(QtTranslationFile()) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

} // namespace kit
