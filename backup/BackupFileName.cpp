/*
 * Builds backup file names from a local time stamp and joins a name onto a folder path; NewPathIn
 * puts the two together using the time read from the program's clock.
 */
#include "backup/BackupFileName.h"

#include "text/Clock.h"

QString BackupFileName::For(const QDateTime& localTime)
{
    return QStringLiteral("Backup") + localTime.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral(".dat");
}

QString BackupFileName::NewPathIn(const QString& folder)
{
    return Join(folder, For(Clock::Now()));
}

QString BackupFileName::Join(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}
