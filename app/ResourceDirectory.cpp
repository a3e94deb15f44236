/*
 * Finds the folder of read-only files: beside the executable if a skin entry is there, else in
 * ../share/kestrin, else the program's folder anyway.
 */
#include "app/ResourceDirectory.h"

#include "platform/GetModuleDirectory.h"

#include <QDir>
#include <QFileInfo>

QString GetResourceDirectory()
{
    return ResourceDirectoryOf(GetModuleDirectory());
}

QString ResourceDirectoryOf(const QString& programFolder)
{
    const QString beside = programFolder.endsWith(u'/') ? programFolder : programFolder + u'/';
    if (QFileInfo::exists(beside + QStringLiteral("skin")))
        return beside;
    // For example, "/usr/bin/" becomes "/usr/share/kestrin/".
    const QString shared = QDir::cleanPath(beside + QStringLiteral("../share/kestrin")) + u'/';
    if (QFileInfo::exists(shared + QStringLiteral("skin")))
        return shared;
    return beside;
}
