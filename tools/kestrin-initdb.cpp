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

const char kUsage[] =
    "usage: kestrin-initdb PATH\n"
    "       kestrin-initdb \"Provider=PostgreSQL;Host=HOST;Port=PORT;Database=NAME;User ID=USER;Password=PASSWORD\"\n"
    "       kestrin-initdb FILE.udl\n"
    "       kestrin-initdb --key PATH [DATA-LINK-FILE]\n"
    "       kestrin-initdb --help | --version\n"
    "\n"
    "PATH: creates a new encrypted invoice database at PATH (normally invoice.ss\n"
    "beside kestrin). An existing file is refused and left untouched.\n"
    "\n"
    "A connection string starting with \"Provider=PostgreSQL\", or the path of a data\n"
    "link file (.udl, such as the invoice.udl beside kestrin) holding one: creates the\n"
    "invoice tables, the configuration row and the indexes in that PostgreSQL\n"
    "database. The database must exist already and hold no table; one that holds\n"
    "tables is refused and left untouched.\n"
    "\n"
    "--key PATH: creates a new encrypted invoice database at PATH with the office's\n"
    "own key (at least 8 characters) instead of the built-in one. It is asked for twice on\n"
    "the terminal (not shown); without a terminal it is read as one line from the\n"
    "standard input. With DATA-LINK-FILE (normally invoice.udl beside kestrin),\n"
    "that file is written naming PATH and the key, readable by its owner only;\n"
    "the program opens the database only through it. Neither file may exist.\n";

bool IsConnectionString(const QString& argument)
{
    return argument.trimmed().startsWith(QLatin1String("Provider="), Qt::CaseInsensitive);
}

bool IsDataLinkFile(const QString& argument)
{
    return argument.endsWith(QLatin1String(".udl"), Qt::CaseInsensitive);
}

int Fail(const QString& message)
{
    std::fprintf(stderr, "kestrin-initdb: %s\n", qUtf8Printable(message));
    return 1;
}

// Names the server database for the messages; never the password.
QString Describe(const engine::ConnectionString& connection)
{
    QString host;
    for (const char* keyword : {"Host", "Server", "Data Source"}) {
        if (host.isEmpty())
            host = connection.Value(QLatin1String(keyword));
    }
    if (host.isEmpty())
        host = QStringLiteral("the local server");
    QString database = connection.Value(QStringLiteral("Database"));
    if (database.isEmpty())
        database = connection.Value(QStringLiteral("Initial Catalog"));
    return QStringLiteral("database %1 on %2").arg(database, host);
}

int CreateOnServer(const QString& connectionString, const QString& source)
{
    const engine::ConnectionString parsed = engine::ConnectionString::Parse(connectionString);
    const QString provider = parsed.Value(QStringLiteral("Provider"));
    bool isServer = false;
    try {
        isServer = engine::ProviderFactory::KindOf(provider) == engine::ProviderKind::PostgreSql;
    } catch (const engine::EngineError& error) {
        return Fail(error.Description());
    }
    if (!isServer)
        return Fail(QStringLiteral("%1 names the provider \"%2\"; a connection string can only name "
                                   "PostgreSQL. For an encrypted file give its path.")
                        .arg(source, provider));
    QString error;
    if (!CreateInvoiceSchema(connectionString, &error))
        return Fail(QStringLiteral("cannot create the invoice tables in %1: %2").arg(Describe(parsed), error));
    std::printf("kestrin-initdb: created the invoice tables in %s\n", qUtf8Printable(Describe(parsed)));
    return 0;
}

int CreateWithKey(const QString& path, const QString& dataLinkFile)
{
    if (QFileInfo::exists(path))
        return Fail(QStringLiteral("%1 already exists; it was left untouched.").arg(path));
    if (!dataLinkFile.isEmpty() && QFileInfo::exists(dataLinkFile))
        return Fail(QStringLiteral("%1 already exists; it was left untouched.").arg(dataLinkFile));
    QString office;
    switch (SecretInput::ReadNewKey("Key for the new invoice database: ", "The same key again: ", office)) {
    case SecretInput::Outcome::Read:
        break;
    case SecretInput::Outcome::NoKey:
        return Fail(QStringLiteral("no key was given."));
    case SecretInput::Outcome::KeysDiffer:
        return Fail(QStringLiteral("the two keys differ; nothing was created."));
    case SecretInput::Outcome::TooShort:
        return Fail(QStringLiteral("the key must have at least %1 characters.").arg(SecretInput::kMinimumLength));
    case SecretInput::Outcome::ControlCharacter:
        return Fail(QStringLiteral("the key may not hold control characters."));
    }
    QString error;
    if (!CreateInvoiceSchema(QStringLiteral("Provider=SQLCipher;Data Source=%1;Password=%2")
                                 .arg(engine::ConnectionString::QuoteValue(path),
                                      engine::ConnectionString::QuoteValue(office)),
                             &error))
        return Fail(QStringLiteral("cannot create %1: %2").arg(path, error));
    if (!dataLinkFile.isEmpty()) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (!InvoiceDatabaseKey::WriteDataLinkFile(dataLinkFile, InvoiceDatabaseKey::DataLinkText(absolute, office), &error)) {
            QFile::remove(path);
            return Fail(QStringLiteral("cannot write %1: %2; %3 was removed again.").arg(dataLinkFile, error, path));
        }
    }
    std::printf("kestrin-initdb: created %s with its own key\n", qUtf8Printable(path));
    if (!dataLinkFile.isEmpty())
        std::printf("kestrin-initdb: wrote %s; only those who may open the register may read it\n",
                    qUtf8Printable(dataLinkFile));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    OversizeWrites::ReportAsErrors();
    if (argc >= 3 && argc <= 4 && std::string(argv[1]) == "--key" && argv[2][0] != '\0')
        return CreateWithKey(QString::fromLocal8Bit(argv[2]), argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString());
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
        return CreateOnServer(argument, QStringLiteral("the connection string"));

    if (IsDataLinkFile(argument)) {
        try {
            return CreateOnServer(engine::DataLinkFile::ReadConnectionString(argument),
                                  QStringLiteral("the data link file %1").arg(argument));
        } catch (const engine::EngineError& error) {
            return Fail(error.Description());
        }
    }

    if (QFileInfo::exists(argument))
        return Fail(QStringLiteral("%1 already exists; it was left untouched.").arg(argument));
    QString error;
    if (!CreateInvoiceDatabase(argument, &error))
        return Fail(QStringLiteral("cannot create %1: %2").arg(argument, error));
    std::printf("kestrin-initdb: created %s\n", argv[1]);
    return 0;
}
