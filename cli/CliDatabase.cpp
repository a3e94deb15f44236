#include "cli/CliDatabase.h"

#include "store/DataLocation.h"
#include "store/CAdoConnection.h"
#include "store/Statements.h"

#include <QFileInfo>

namespace {

bool OpenFile(CAdoConnection& connection, const QString& path, QString& error)
{
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("数据库文件不存在：%1").arg(path);
        return false;
    }
    return connection.Open(QString(), QString(), QString(), -1, Statements::ConnectionString(path));
}

bool OpenDataLink(CAdoConnection& connection, const QString& path, QString& error)
{
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("数据链接文件不存在：%1").arg(path);
        return false;
    }
    return connection.Open(QString(), QString(), path, -1, QString());
}

} // namespace

bool CliDatabase::Open(CAdoConnection& connection, const QString& choice, QString& error)
{
    error.clear();
    if (choice.isEmpty()) {
        // The register the window opens for this user: a data link file
        // names another database (a shared server); otherwise the encrypted file.
        const DataLocation location = DataLocation::ForThisProcess();
        if (!location.DataLinkFile().isEmpty())
            return OpenDataLink(connection, location.DataLinkFile(), error);
        return OpenFile(connection, location.DatabaseFile(), error);
    }
    // A path that names no file but holds "=" is a connection string.
    if (!QFileInfo::exists(choice) && choice.contains(QLatin1Char('=')))
        return connection.Open(QString(), QString(), QString(), -1, choice);
    if (choice.endsWith(QStringLiteral(".udl"), Qt::CaseInsensitive))
        return OpenDataLink(connection, choice, error);
    return OpenFile(connection, choice, error);
}
