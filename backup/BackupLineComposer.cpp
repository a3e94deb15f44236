/*
 * Writes the eleven values of a backup line, and a remark when there is one, either as the line's
 * text or straight into its file bytes, both with the same field layout.
 */
#include "backup/BackupLineComposer.h"

#include "backup/BackupField.h"
#include "backup/BackupRemark.h"

QString BackupLineComposer::Compose(const QStringList& values)
{
    QString line;
    // Counting to the field count rather than to the number of values pads short lists: two values
    // "a" and "b" give "a,b" and then nine commas.
    for (int i = 0; i < BackupFieldCount; ++i) {
        if (i < values.size())
            line += values.at(i);
        if (i + 1 < BackupFieldCount)
            line += QLatin1Char(',');
    }
    return line;
}

QString BackupLineComposer::Compose(const QStringList& values, const QString& remark)
{
    QString line = Compose(values);
    if (!remark.isEmpty())
        line += QLatin1Char(',') + BackupRemark::Encode(remark);
    return line;
}

namespace {

void AppendLatin1(QByteArray& bytes, const QString& text)
{
    const qsizetype at = bytes.size();
    // Grows the array once and writes each character's code as one byte in place.
    bytes.resize(at + text.size());
    char* out = bytes.data() + at;
    for (const QChar c : text)
        *out++ = static_cast<char>(c.unicode());
}

} // namespace

void BackupLineComposer::AppendFileLine(QByteArray& line, const QStringList& values, const QString& encodedRemark)
{
    for (int i = 0; i < BackupFieldCount; ++i) {
        if (i < values.size())
            AppendLatin1(line, values.at(i));
        if (i + 1 < BackupFieldCount)
            line += ',';
    }
    if (!encodedRemark.isEmpty()) {
        line += ',';
        AppendLatin1(line, encodedRemark);
    }
    line += "\r\n";
}
