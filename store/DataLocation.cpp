#include "store/DataLocation.h"

#include "platform/GetModuleDirectory.h"
#include "store/InvoiceSchema.h"
#include "store/Statements.h"
#include "store/engine/ConnectionString.h"
#include "store/engine/DataLinkFile.h"
#include "store/engine/EngineError.h"
#include "store/engine/ProviderFactory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

QString WithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

QString DataLocation::DatabaseFileName()
{
    return Statements::DatabaseFileName;
}

QString DataLocation::DataLinkFileName()
{
    return QStringLiteral("invoice.udl");
}

DataLocation DataLocation::Resolve(const Folders& folders)
{
    DataLocation location;
    const QString program = WithSlash(folders.program);
    // /usr is the package manager's: nothing of the clerk's is written there,
    // even when the program runs as root.
    const bool installed = program.startsWith(QLatin1String("/usr/")) || !folders.programWritable;
    if (!installed) {
        location.m_layout = Layout::Portable;
        location.m_dataFolder = program;
        const QString link = program + DataLinkFileName();
        if (QFileInfo::exists(link))
            location.m_dataLinkFile = link;
        return location;
    }

    location.m_layout = Layout::Installed;
    location.m_dataFolder = WithSlash(folders.dataHome) + QStringLiteral("kestrin/");
    // The user's own link wins over the office-wide one: a desk may be
    // pointed at another server without the administrator.
    for (const QString& folder : {folders.configHome, folders.systemConfig}) {
        if (folder.isEmpty())
            continue;
        const QString link = WithSlash(folder) + DataLinkFileName();
        if (QFileInfo::exists(link)) {
            location.m_dataLinkFile = link;
            break;
        }
    }
    return location;
}

DataLocation DataLocation::ForThisProcess()
{
    Folders folders;
    folders.program = GetModuleDirectory();
    // access() asks for this user, as the file would be created.
    folders.programWritable = ::access(QFile::encodeName(folders.program).constData(), W_OK) == 0;
    folders.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    folders.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/kestrin");
    folders.systemConfig = QStringLiteral("/etc/kestrin");
    return Resolve(folders);
}

bool DataLocation::IsDatabaseMissing() const
{
    return m_dataLinkFile.isEmpty() && !m_dataFolder.isEmpty() && !QFileInfo::exists(DatabaseFile());
}

bool DataLocation::CreateDatabase(QString* error) const
{
    QDir folder(m_dataFolder);
    if (!folder.exists()) {
        if (!QDir().mkpath(m_dataFolder)) {
            if (error)
                *error = QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(m_dataFolder));
            return false;
        }
        // Only the new folder is narrowed; a portable folder keeps its rights.
        QFile::setPermissions(m_dataFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
    }
    return CreateInvoiceDatabase(DatabaseFile(), error);
}

namespace {

// What a data link file names, for the clerk: the server and database, or
// the encrypted file; never the key or password.
QString LinkedDatabase(const QString& dataLinkFile)
{
    try {
        const engine::ConnectionString link =
            engine::ConnectionString::Parse(engine::DataLinkFile::ReadConnectionString(dataLinkFile));
        if (engine::ProviderFactory::KindOf(link.Value(QStringLiteral("Provider"))) == engine::ProviderKind::SqlCipher)
            return link.Value(QStringLiteral("Data Source"));
        QString host = link.Value(QStringLiteral("Host"));
        if (host.isEmpty())
            host = link.Value(QStringLiteral("Server"));
        if (const QString port = link.Value(QStringLiteral("Port")); !port.isEmpty())
            host += u':' + port;
        return QStringLiteral("服务器 %1 上的数据库 %2").arg(host, link.Value(QStringLiteral("Database")));
    } catch (const engine::EngineError&) {
        return QStringLiteral("数据链接文件所指的数据库（无法读取该文件）");
    }
}

} // namespace

QString DataLocation::Describe() const
{
    if (m_dataFolder.isEmpty())
        return QString();
    // Two lines; the home folder is written ~ so that the path fits the box.
    const auto shown = [](QString path) {
        const QString home = QDir::homePath() + u'/';
        if (home.size() > 1 && path.startsWith(home))
            path.replace(0, home.size() - 1, u'~');
        return path;
    };
    if (!m_dataLinkFile.isEmpty())
        return QStringLiteral("数据库：%1\n（数据链接文件 %2）").arg(LinkedDatabase(m_dataLinkFile), shown(m_dataLinkFile));
    const QString where =
        m_layout == Layout::Portable ? QStringLiteral("程序文件夹") : QStringLiteral("用户数据文件夹");
    return QStringLiteral("数据库（%1）：\n%2").arg(where, shown(DatabaseFile()));
}

QString DataLocation::RegisterKey() const
{
    // The same file reached through another path or a link is the same
    // register, also before its folder exists: the part that exists is
    // resolved, the rest kept as written.
    QString rest;
    QString existing = QDir::cleanPath(m_dataLinkFile.isEmpty() ? DatabaseFile() : m_dataLinkFile);
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0)
            return QDir::cleanPath(existing + rest);
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    return QFileInfo(existing).canonicalFilePath() + rest;
}
