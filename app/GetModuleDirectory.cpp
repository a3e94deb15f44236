#include "app/GetModuleDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString GetModuleDirectory()
{
    // The kernel's link to our own image names the executable even when it
    // was started through a relative path or a symbolic link.
    const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash >= 0 ? path.left(slash + 1) : path;
}

QString GetResourceDirectory()
{
    return ResourceDirectoryOf(GetModuleDirectory());
}

QString ResourceDirectoryOf(const QString& programFolder)
{
    const QString beside = programFolder.endsWith(u'/') ? programFolder : programFolder + u'/';
    if (QFileInfo::exists(beside + QStringLiteral("skin")))
        return beside;
    const QString shared = QDir::cleanPath(beside + QStringLiteral("../share/kestrin")) + u'/';
    if (QFileInfo::exists(shared + QStringLiteral("skin")))
        return shared;
    return beside;
}
