/*
 * Pipes one zip member to standard output with unzip -p and returns it as UTF-8 text, or empty
 * text on failure.
 */
#include "tests/support/Unzipped.h"

#include <QProcess>

QString Unzipped(const QString& zipFile, const QString& member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zipFile, member});
    // A run that lasts past 30 seconds or exits nonzero gives empty text, so a missing member
    // reads the same as a failed run.
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}
