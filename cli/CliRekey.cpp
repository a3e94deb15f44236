/*
 * Works out the encrypted file to rekey from the same --database choice that CliDatabase reads,
 * along with its present key and the data link file to write afterwards. A data link file is
 * parsed and accepted only when its provider is the SqlCipher kind. A bare database file takes the
 * built-in password and the .udl beside it, unless a .udl already there names something else.
 * Connection strings are refused, and every accepted choice ends with a check that the database
 * file exists.
 */
#include "cli/CliRekey.h"

#include "store/DataLocation.h"
#include "store/Statements.h"
#include "store/engine/ConnectionString.h"
#include "store/engine/DataLinkFile.h"
#include "store/engine/EngineError.h"
#include "store/engine/ProviderFactory.h"
#include "store/engine/SqlCipherProvider.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool FromDataLink(const QString& path, CliRekey::Target& target, QString& error)
{
    engine::ConnectionString connection;
    try {
        // Reading or parsing failures arrive as EngineError and are caught below, so the message
        // always tells that the database was not changed.
        connection = engine::ConnectionString::Parse(engine::DataLinkFile::ReadConnectionString(path));
        if (engine::ProviderFactory::KindOf(connection.Value(QStringLiteral("Provider")))
            != engine::ProviderKind::SqlCipher) {
            error = QStringLiteral("%1 指向数据库服务器，服务器上的数据库没有文件密钥；数据库未改动").arg(path);
            return false;
        }
    } catch (const engine::EngineError& failure) {
        error = QStringLiteral("无法读取数据链接文件 %1：%2；数据库未改动").arg(path, failure.Description());
        return false;
    }
    QString file = connection.Value(QStringLiteral("Data Source"));
    // A relative Data Source is taken from the link file's folder: "invoice.ss" in a link at
    // /data/invoice.udl becomes /data/invoice.ss.
    if (QFileInfo(file).isRelative())
        file = QFileInfo(path).absoluteDir().filePath(file);
    // The present key is the one the link's connection string holds, not the built-in password.
    target = {file, engine::SqlCipherProvider::KeyOf(connection), path};
    return true;
}

bool FromDatabaseFile(const QString& path, CliRekey::Target& target, QString& error)
{
    const QFileInfo file(path);
    // completeBaseName drops only the last suffix, so invoice.ss gives invoice.udl and a.b.ss
    // gives a.b.udl in the same folder.
    target = {file.absoluteFilePath(), Statements::DatabasePassword,
              file.absoluteDir().filePath(file.completeBaseName() + QStringLiteral(".udl"))};
    // With no link file yet, the built-in password is the current key and the link file will be
    // new.
    if (!QFileInfo(target.dataLinkFile).isFile())
        return true;
    // A data link file is there already: it is replaced only when it names
    // this very file, whose key it then holds. One naming a server or
    // another file is what the desk opens instead of this file; writing
    // over it would move the desk off that database.
    CliRekey::Target named;
    if (!FromDataLink(target.dataLinkFile, named, error)) {
        error = QStringLiteral("%1 已存在，程序通过它打开数据库，不能替换：%2").arg(target.dataLinkFile, error);
        return false;
    }
    // Canonical paths are compared, so two spellings of the same file, through "..", or a link,
    // count as one.
    if (QFileInfo(named.databaseFile).canonicalFilePath() != QFileInfo(target.databaseFile).canonicalFilePath()) {
        error = QStringLiteral("%1 指向另一个数据库 %2，不能替换；数据库未改动").arg(target.dataLinkFile, named.databaseFile);
        return false;
    }
    // The existing link holds this file's key, so that key, not the built-in password, is the
    // current one.
    target = named;
    return true;
}

} // namespace

bool CliRekey::Resolve(const QString& choice, Target& target, QString& error)
{
    error.clear();
    bool resolved = false;
    if (choice.isEmpty()) {
        const DataLocation location = DataLocation::ForThisProcess();
        resolved = location.DataLinkFile().isEmpty() ? FromDatabaseFile(location.DatabaseFile(), target, error)
                                                     : FromDataLink(location.DataLinkFile(), target, error);
    } else if (!QFileInfo::exists(choice) && choice.contains(QLatin1Char('='))) {
        error = QStringLiteral("rekey 需要数据库文件或数据链接文件，不接受连接字符串");
        return false;
    } else if (choice.endsWith(QStringLiteral(".udl"), Qt::CaseInsensitive)) {
        resolved = FromDataLink(choice, target, error);
    } else {
        resolved = FromDatabaseFile(choice, target, error);
    }
    if (!resolved)
        return false;
    // The check comes after resolution, so a data link file naming a file that is not there is
    // refused as well.
    if (!QFileInfo(target.databaseFile).isFile()) {
        error = QStringLiteral("数据库文件不存在：%1").arg(target.databaseFile);
        return false;
    }
    return true;
}
