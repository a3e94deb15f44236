/*
 * Keeps the clerk's sound and backup-folder choices in a per-user INI file named kestrin. Each
 * call opens a fresh QSettings on that file, so a read sees what an earlier setter wrote.
 */
#include "app/DeskSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kSoundsKey = QStringLiteral("feedback/sounds");
const QString kBackupFolderKey = QStringLiteral("backup/folder");

QSettings Settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kestrin"),
                     QStringLiteral("kestrin"));
}

} // namespace

bool DeskSettings::SoundsEnabled()
{
    // Sounds are on until the clerk turns them off.
    return Settings().value(kSoundsKey, true).toBool();
}

void DeskSettings::SetSoundsEnabled(bool enabled)
{
    QSettings settings = Settings();
    settings.setValue(kSoundsKey, enabled);
}

QString DeskSettings::BackupFolder()
{
    const QString remembered = Settings().value(kBackupFolderKey).toString();
    // A remembered folder counts only while it is still a directory; otherwise Documents, or the
    // home folder when Documents is missing.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void DeskSettings::SetBackupFolder(const QString& folder)
{
    // An empty folder is ignored, so the choice saved earlier stays.
    if (folder.isEmpty())
        return;
    QSettings settings = Settings();
    settings.setValue(kBackupFolderKey, folder);
}
