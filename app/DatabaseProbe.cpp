#include "app/DatabaseProbe.h"

#include "store/CAdoConnection.h"
#include "store/Statements.h"

#include <QFileInfo>

DatabaseProbe::Result DatabaseProbe::Probe(const DataLocation& location)
{
    Result result;
    if (!location.DataLinkFile().isEmpty())
        return result;
    if (location.IsDatabaseMissing()) {
        result.state = State::Missing;
        return result;
    }
    const QString path = location.DatabaseFile();
    const QFileInfo file(path);
    if (!file.exists())
        return result; // no folder chosen (a window alone): nothing to look at
    if (!file.isFile() || !file.isReadable()) {
        result.state = State::Unopenable;
        result.reason = file.isFile() ? QStringLiteral("没有读取这个文件的权限。")
                                      : QStringLiteral("这个位置不是一个文件。");
        return result;
    }

    // The engine's errors are not shown: the clerk gets one prompt that
    // says what they mean.
    CAdoConnection connection;
    const bool opened = connection.Open(QString(), QString(), QString(), -1, Statements::ConnectionString(path));
    // A register always has its settings row: a file without it (an empty
    // file reads as an empty database) is no register of ours.
    const bool isRegister = opened && connection.OpenRecordset(Statements::SelectConfig);
    const QString error = connection.LastError();
    connection.Close();

    if (!opened) {
        result.state = State::Unopenable;
        const bool notADatabase = error.contains(QLatin1String("Not a valid password"));
        result.reason = notADatabase ? QStringLiteral("密钥不对，或者这个文件不是发票数据库。")
                                     : QStringLiteral("无法读取这个文件。");
    } else if (!isRegister) {
        result.state = State::Unopenable;
        result.reason = QStringLiteral("这个文件不是发票数据库（缺少发票数据表）。");
    }
    result.detail = error;
    return result;
}
