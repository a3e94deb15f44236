/*
 * Builds a fresh invoice database and opens the program's connection on it. Make chooses either a
 * file in the temporary folder or a new database on the shared PostgreSQL test server, and creates
 * the schema. It sets m_valid only when it reaches its end, otherwise leaving the reason in
 * m_error. ReadRows and Run each open a separate engine::Connection from ConnectionString. The
 * destructor releases the program's connection before dropping the server database.
 */
#include "tests/support/TempInvoiceDatabase.h"

#include "store/InvoiceSchema.h"
#include "store/Statements.h"
#include "store/engine/Connection.h"
#include "store/engine/Recordset.h"
#include "tests/support/PostgreSqlServer.h"

TempInvoiceDatabase::TempInvoiceDatabase(Connect connect)
    : TempInvoiceDatabase(engine::ProviderKind::SqlCipher, connect)
{
}

TempInvoiceDatabase::TempInvoiceDatabase(engine::ProviderKind kind, Connect connect)
    : m_kind(kind)
    , m_connection(std::make_unique<CAdoConnection>())
{
    Make(connect);
}

void TempInvoiceDatabase::Make(Connect connect)
{
    // Checked for either kind, because the folder is offered to tests even when the data lives on
    // the server.
    if (!m_directory.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_directory.errorString();
        return;
    }
    if (m_kind == engine::ProviderKind::PostgreSql) {
        PostgreSqlServer& server = PostgreSqlServer::Instance();
        if (!server.IsRunning()) {
            m_error = QStringLiteral("the PostgreSQL test server did not start: ") + server.Error();
            return;
        }
        m_databaseName = server.CreateDatabase(&m_error);
        // An empty name means no database was made; CreateDatabase was handed m_error for the
        // reason.
        if (m_databaseName.isEmpty())
            return;
        if (!CreateInvoiceSchema(ConnectionString(), &m_error))
            return;
    } else {
        m_path = m_directory.filePath(Statements::DatabaseFileName);
        if (!CreateInvoiceDatabase(m_path, &m_error))
            return;
    }
    if (connect == Connect::Yes
        && !m_connection->Open(QString(), QString(), QString(), -1, ConnectionString())) {
        // The reason is taken from the captured message boxes, because Open's failure is read from
        // them here.
        m_error = QStringLiteral("cannot open: ") + m_messageBoxes.Messages().join(QLatin1Char('\n'));
        return;
    }
    m_valid = true;
}

TempInvoiceDatabase::~TempInvoiceDatabase()
{
    // The connection is released first, so it no longer holds the server database when that
    // database is dropped.
    m_connection.reset();
    if (!m_databaseName.isEmpty())
        PostgreSqlServer::Instance().DropDatabase(m_databaseName);
}

QString TempInvoiceDatabase::ConnectionString() const
{
    if (m_kind == engine::ProviderKind::PostgreSql)
        return PostgreSqlServer::Instance().ConnectionString(m_databaseName);
    return Statements::ConnectionString(m_path);
}

QString TempInvoiceDatabase::ProgramColumnName(const QString& name)
{
    // Matching ignores case, so a server's inv_code maps back to INV_CODE, and a name not listed,
    // such as an alias, comes back unchanged.
    static const QStringList columns = {
        "INV_TOPTYPE", "INV_SUBTYPE", "INV_CODE", "INV_NUMBER", "INV_VALUE", "INV_DATE", "INV_CHECKCODE",
        "INV_CHECKBIT", "INV_OPDATE", "INV_STATUS", "IS_AUTOSCAN", "INV_BACKUP", "INV_OPUSER", "INV_OPDESK",
        "INV_OPDBUSER", "INV_OPTIME", "INV_VOIDED", "INV_VOIDTIME", "INV_VOIDBY", "INV_VOIDREASON", "id", "url"};
    for (const QString& column : columns) {
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    return name;
}

QList<QMap<QString, engine::Variant>> TempInvoiceDatabase::ReadRows(const QString& query) const
{
    // Each call opens its own connection, leaving the program's CAdoConnection untouched.
    engine::Connection connection;
    connection.Open(ConnectionString());
    const auto recordset = connection.Execute(query);
    QList<QMap<QString, engine::Variant>> rows;
    const QStringList columns = recordset->FieldNames();
    for (; !recordset->IsEOF(); recordset->MoveNext()) {
        QMap<QString, engine::Variant> row;
        for (const QString& column : columns)
            row.insert(ProgramColumnName(column), recordset->Collect(column));
        rows.append(row);
    }
    return rows;
}

void TempInvoiceDatabase::Run(const QString& statement, const QList<engine::Variant>& values) const
{
    // Opens a fresh connection for each statement, as ReadRows does.
    engine::Connection connection;
    connection.Open(ConnectionString());
    connection.Execute(statement, values);
}
