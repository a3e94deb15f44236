#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Builds the text of one backup line (without its line end).
class BackupLineComposer {
public:
    // Joins the eleven values of BackupField order with ",". A null or empty
    // value gives an empty field; a missing value counts as null and values
    // past the eleventh are dropped, so the line always has ten separators.
    // Nothing is escaped: check the values with BackupValueCheck first.
    static QString Compose(const QStringList& values);
    // As above, followed by the remark as a twelfth field (BackupRemark)
    // when it is not empty.
    static QString Compose(const QStringList& values, const QString& remark);
    // The bytes of Compose(values) followed by "," and `encodedRemark` when
    // that is not empty (BackupRemark::Encode), and CR LF, appended to
    // `line` as the file holds them: each character as the byte of its code.
    // The values must have passed BackupValueCheck (none above U+00FF).
    static void AppendFileLine(QByteArray& line, const QStringList& values, const QString& encodedRemark);
};
