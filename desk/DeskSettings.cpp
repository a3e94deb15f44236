/*
 * Reads and writes the clerk's settings through a QSettings object in INI format and user scope,
 * made anew on each call. A value set on it is written out when that object goes. Each dialog kind
 * keeps its folder under its own key. A remembered folder that no longer exists falls back to the
 * documents folder, then to home.
 */
#include "desk/DeskSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kSoundsKey = QStringLiteral("feedback/sounds");

QString FolderKey(DeskSettings::Folder kind)
{
    switch (kind) {
    case DeskSettings::Folder::InvoiceFiles:
        return QStringLiteral("files/folder");
    case DeskSettings::Folder::Lists:
        return QStringLiteral("lists/folder");
    case DeskSettings::Folder::Archive:
        return QStringLiteral("archive/folder");
    case DeskSettings::Folder::Backup:
        break;
    }
    // Backup breaks out to this shared return, which also covers any value outside the enum.
    return QStringLiteral("backup/folder");
}

QSettings Settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kestrin"),
                     QStringLiteral("kestrin"));
}

} // namespace

bool DeskSettings::SoundsEnabled()
{
    // True when the key was never written.
    return Settings().value(kSoundsKey, true).toBool();
}

void DeskSettings::SetSoundsEnabled(bool enabled)
{
    QSettings settings = Settings();
    settings.setValue(kSoundsKey, enabled);
}

QString DeskSettings::LastFolder(Folder kind)
{
    const QString remembered = Settings().value(FolderKey(kind)).toString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void DeskSettings::RememberFolderOf(Folder kind, const QString& chosen)
{
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    QSettings settings = Settings();
    // A file path stores its absolute containing folder, and a folder path stores itself.
    settings.setValue(FolderKey(kind), info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}
