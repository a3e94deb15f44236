#pragma once

#include <QString>

// Makes a backup file appear whole or not at all. The lines are written to a
// hidden temporary file in the target folder (".Backup…-XXXXXX.part", never
// named like a backup); Publish forces it to disk and moves it to its final
// name in one step, never over an existing file: when the name is taken (a
// second export within the same second) the file gets a name of its own,
// "Backup<time>-2.dat" and so on. A process killed part-way therefore leaves
// at most a temporary file, never a short backup under a backup's name; the
// next export into that folder removes such a file once it is an hour old
// and no writer holds it.
class BackupFilePublisher {
public:
    // `what` names the file in the messages: 备份文件, or 原件 for a file
    // taken out of the vault, which is published the same way.
    explicit BackupFilePublisher(QString what = QStringLiteral("备份文件"));
    // Removes a temporary file that was never published.
    ~BackupFilePublisher();
    BackupFilePublisher(const BackupFilePublisher&) = delete;
    BackupFilePublisher& operator=(const BackupFilePublisher&) = delete;

    // Creates a new, empty temporary file beside `finalPath`. False, with
    // ErrorString set, when the folder cannot take one.
    bool Begin(const QString& finalPath);
    // The temporary file to write into (empty before Begin).
    QString TemporaryPath() const { return m_strTemporary; }
    // Moves the temporary file (already written, synced and closed) to the
    // final name or the first free numbered one, then syncs the folder so the
    // new name survives a power cut. False, with the temporary file removed,
    // when that fails.
    bool Publish();
    // Removes the temporary file; nothing is left behind.
    void Discard();
    // The name the file was published under; empty before Publish succeeds.
    QString PublishedPath() const { return m_strPublished; }
    QString ErrorString() const { return m_strError; }

    // "Backup<time>.dat" for n = 1, "Backup<time>-<n>.dat" for n > 1.
    static QString Numbered(const QString& finalPath, int n);

private:
    bool Fail(const QString& message);

    QString m_strWhat;
    QString m_strFinal;
    QString m_strTemporary;
    QString m_strPublished;
    QString m_strError;
};
