#include "vault/VaultFileWriter.h"

#include "backup/BackupFilePublisher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

QString VaultFileWriter::SafeName(const QString& name)
{
    QString safe = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    safe.remove(QChar(0));
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return QStringLiteral("原件");
    return safe;
}

QString VaultFileWriter::Write(const QString& folder, const QString& name, const QByteArray& content, QString& error)
{
    if (!QFileInfo(folder).isDir()) {
        error = QStringLiteral("文件夹“%1”不存在").arg(folder);
        return QString();
    }
    BackupFilePublisher publisher(QStringLiteral("原件"));
    if (!publisher.Begin(QDir(folder).filePath(SafeName(name)))) {
        error = publisher.ErrorString();
        return QString();
    }
    QFile file(publisher.TemporaryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly) || file.write(content) != content.size()
        || !file.flush() || ::fsync(file.handle()) != 0) {
        error = QStringLiteral("无法写入原件“%1”：%2").arg(name, file.errorString());
        return QString();
    }
    file.close();
    if (!publisher.Publish()) {
        error = publisher.ErrorString();
        return QString();
    }
    return publisher.PublishedPath();
}
