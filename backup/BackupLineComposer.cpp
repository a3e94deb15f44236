#include "backup/BackupLineComposer.h"

#include "backup/BackupField.h"
#include "backup/BackupRemark.h"

QString BackupLineComposer::Compose(const QStringList& values)
{
    QString line;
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
