// kestrin-initdb: makes the invoice database of a new installation.
//
//   kestrin-initdb PATH              a new encrypted file at PATH
//   kestrin-initdb CONNECTION        the tables in an empty PostgreSQL database
//   kestrin-initdb FILE.udl          the same, with the string read from a data link file
//   kestrin-initdb --key PATH [UDL]  a new encrypted file with the office's own key, asked
//                                    for on the terminal; UDL: the data link file to write
//
// It never touches a database that already holds data.

#include "cli/SecretInput.h"
#include "store/InvoiceDatabaseKey.h"
#include "store/InvoiceSchema.h"
#include "store/OversizeWrites.h"
#include "store/engine/ConnectionString.h"
#include "store/engine/DataLinkFile.h"
#include "store/engine/EngineError.h"
#include "store/engine/ProviderFactory.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Printed to standard error with exit code 2 when the arguments fit no form, and to standard
// output for --help.
const char kUsage[] =
    "用法: kestrin-initdb 路径\n"
    "      kestrin-initdb \"Provider=PostgreSQL;Host=主机;Port=端口;Database=库名;User ID=用户;Password=密码\"\n"
    "      kestrin-initdb 文件.udl\n"
    "      kestrin-initdb --key 路径 [数据链接文件]\n"
    "      kestrin-initdb --help | --version\n"
    "\n"
    "路径：在该路径新建一个加密的发票数据库（通常是 kestrin 旁的 invoice.ss），\n"
    "只有本人可以读写。已有的文件不会被改动，命令被拒绝。\n"
    "\n"
    "以 \"Provider=PostgreSQL\" 开头的连接字符串，或保存连接字符串的数据链接文件\n"
    "（.udl，如 kestrin 旁的 invoice.udl）：在该 PostgreSQL 数据库中建立发票表、\n"
    "配置行和索引。数据库须已存在且没有任何表；已有表的数据库不会被改动，命令被拒绝。\n"
    "\n"
    "--key 路径：用本单位自己的密钥（至少 8 个字符）代替内置密钥新建加密的发票数据库。\n"
    "密钥在终端输入两次（不显示）；没有终端时从标准输入读一行。给出数据链接文件\n"
    "（通常是 kestrin 旁的 invoice.udl）时，写入该文件，指明路径和密钥，只有本人可读；\n"
    "程序只通过它打开数据库。两个文件都不能已经存在。\n";

bool IsConnectionString(const QString& argument)
{
    // Leading blanks and letter case are ignored, so "provider=postgresql;…" counts; whatever is
    // neither this nor a .udl name is taken as a file path.
    return argument.trimmed().startsWith(QLatin1String("Provider="), Qt::CaseInsensitive);
}

bool IsDataLinkFile(const QString& argument)
{
    // Tested after IsConnectionString, so a connection string that happens to end in ".udl" is
    // still read as one.
    return argument.endsWith(QLatin1String(".udl"), Qt::CaseInsensitive);
}

QString AlreadyThere(const QString& path)
{
    return QStringLiteral("%1 已经存在，未作任何改动").arg(path);
}

int Fail(const QString& message)
{
    // Returns 1 so that callers can end with return Fail(…).
    std::fprintf(stderr, "kestrin-initdb: %s\n", qUtf8Printable(message));
    return 1;
}

// Names the server database for the messages; never the password.
QString Describe(const engine::ConnectionString& connection)
{
    // Takes the first non-empty of Host, Server and Data Source, and Database or else Initial
    // Catalog; only these keys are read, so the password stays out of the text. In the format, %1
    // is the database and %2 the host.
    QString host;
    for (const char* keyword : {"Host", "Server", "Data Source"}) {
        if (host.isEmpty())
            host = connection.Value(QLatin1String(keyword));
    }
    if (host.isEmpty())
        host = QStringLiteral("本机服务器");
    QString database = connection.Value(QStringLiteral("Database"));
    if (database.isEmpty())
        database = connection.Value(QStringLiteral("Initial Catalog"));
    return QStringLiteral("%2 上的数据库 %1").arg(database, host);
}

int CreateOnServer(const QString& connectionString, const QString& source)
{
    // KindOf throws EngineError for a provider it does not know, and that description becomes the
    // message. A known provider other than PostgreSQL is refused, and `source` says where the
    // string came from.
    const engine::ConnectionString parsed = engine::ConnectionString::Parse(connectionString);
    const QString provider = parsed.Value(QStringLiteral("Provider"));
    bool isServer = false;
    try {
        isServer = engine::ProviderFactory::KindOf(provider) == engine::ProviderKind::PostgreSql;
    } catch (const engine::EngineError& error) {
        return Fail(error.Description());
    }
    if (!isServer)
        return Fail(QStringLiteral("%1指定的提供程序是“%2”；连接字符串只能指定 PostgreSQL。"
                                   "加密的数据库文件请直接给出路径。")
                        .arg(source, provider));
    QString error;
    if (!CreateInvoiceSchema(connectionString, &error))
        return Fail(QStringLiteral("无法在 %1 中建立发票表：%2").arg(Describe(parsed), error));
    std::printf("kestrin-initdb: 已在 %s 中建立发票表\n", qUtf8Printable(Describe(parsed)));
    return 0;
}

int CreateWithKey(const QString& path, const QString& dataLinkFile)
{
    // Both files are checked before the key is asked for, so a run that would be refused prompts
    // for nothing.
    if (QFileInfo::exists(path))
        return Fail(AlreadyThere(path));
    if (!dataLinkFile.isEmpty() && QFileInfo::exists(dataLinkFile))
        return Fail(AlreadyThere(dataLinkFile));
    QString office;
    switch (SecretInput::ReadNewKey("新数据库的密钥：", "再输入一次：", office)) {
    case SecretInput::Outcome::Read:
        break;
    case SecretInput::Outcome::NoKey:
        return Fail(QStringLiteral("没有输入密钥，什么也没有建立"));
    case SecretInput::Outcome::KeysDiffer:
        return Fail(QStringLiteral("两次输入的密钥不同，什么也没有建立"));
    case SecretInput::Outcome::TooShort:
        return Fail(QStringLiteral("密钥至少要有 %1 个字符，什么也没有建立").arg(SecretInput::kMinimumLength));
    case SecretInput::Outcome::ControlCharacter:
        return Fail(QStringLiteral("密钥不能含控制字符，什么也没有建立"));
    }
    QString error;
    // The path and the key pass through QuoteValue before they are put into the connection string.
    if (!CreateInvoiceSchema(QStringLiteral("Provider=SQLCipher;Data Source=%1;Password=%2")
                                 .arg(engine::ConnectionString::QuoteValue(path),
                                      engine::ConnectionString::QuoteValue(office)),
                             &error))
        return Fail(QStringLiteral("无法建立 %1：%2").arg(path, error));
    if (!dataLinkFile.isEmpty()) {
        // The data link file gets the absolute path, so the path in it does not depend on the
        // working directory. If writing it fails, the database just made is removed.
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (!InvoiceDatabaseKey::WriteDataLinkFile(dataLinkFile, InvoiceDatabaseKey::DataLinkText(absolute, office), &error)) {
            QFile::remove(path);
            return Fail(QStringLiteral("无法写入 %1：%2；已删除刚建立的 %3").arg(dataLinkFile, error, path));
        }
    }
    std::printf("kestrin-initdb: 已用本单位的密钥建立 %s\n", qUtf8Printable(path));
    if (!dataLinkFile.isEmpty())
        std::printf("kestrin-initdb: 已写入 %s；只有可以使用发票库的人才应能读取这个文件\n",
                    qUtf8Printable(dataLinkFile));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    OversizeWrites::ReportAsErrors();
    // The --key form is tested first: it needs a non-empty path and at most one more argument, the
    // data link file; "kestrin-initdb --key /srv/invoice.ss" gives argc 3 and no data link file.
    if (argc >= 3 && argc <= 4 && std::string(argv[1]) == "--key" && argv[2][0] != '\0')
        return CreateWithKey(QString::fromLocal8Bit(argv[2]), argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    // Every other form takes exactly one non-empty argument.
    if (argc != 2 || argv[1][0] == '\0') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString argument = QString::fromLocal8Bit(argv[1]);
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
        std::printf("kestrin-initdb %s\n", KESTRIN_VERSION);
        return 0;
    }

    if (IsConnectionString(argument))
        return CreateOnServer(argument, QStringLiteral("连接字符串"));

    if (IsDataLinkFile(argument)) {
        try {
            return CreateOnServer(engine::DataLinkFile::ReadConnectionString(argument),
                                  QStringLiteral("数据链接文件 %1 ").arg(argument));
        } catch (const engine::EngineError& error) {
            return Fail(error.Description());
        }
    }

    // A path that already exists is refused before anything is created.
    if (QFileInfo::exists(argument))
        return Fail(AlreadyThere(argument));
    QString error;
    if (!CreateInvoiceDatabase(argument, &error))
        return Fail(QStringLiteral("无法建立 %1：%2").arg(argument, error));
    // The path is printed as the bytes given on the command line.
    std::printf("kestrin-initdb: 已建立 %s\n", argv[1]);
    return 0;
}
