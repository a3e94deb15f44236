#include "store/InvoiceSchema.h"

#include "store/CAdoConnection.h"
#include "store/DeskIdentity.h"
#include "store/InvoiceRowState.h"
#include "store/Journal.h"
#include "store/JournalledTransaction.h"
#include "store/StatementValue.h"
#include "store/Statements.h"
#include "store/engine/Recordset.h"
#include "text/Clock.h"
#include "store/engine/Connection.h"
#include "store/engine/ConnectionString.h"
#include "store/engine/DataLinkFile.h"
#include "store/engine/EngineError.h"

#include <QFile>

#include <optional>

namespace {

// The file the file binding made, to be removed again when the schema fails.
QString DatabaseFile(const QString& connectionString)
{
    const QString fileName = QStringLiteral("File Name");
    engine::ConnectionString parsed = engine::ConnectionString::Parse(connectionString);
    if (parsed.Contains(fileName))
        parsed = engine::ConnectionString::Parse(engine::DataLinkFile::ReadConnectionString(parsed.Value(fileName)));
    return parsed.Value(QStringLiteral("Data Source"));
}

} // namespace

namespace {

// The columns this version adds to INVOICE: who registered an invoice, at
// which desk and when, and its voiding.
struct AddedColumn {
    const char* name;
    const char* type;
};
constexpr AddedColumn kAddedColumns[] = {
    {"INV_OPUSER", "TEXT"},     {"INV_OPDESK", "TEXT"},   {"INV_OPDBUSER", "TEXT"},
    {"INV_OPTIME", "TEXT"},     {"INV_VOIDED", "INTEGER NOT NULL DEFAULT 0"},
    {"INV_VOIDTIME", "TEXT"},   {"INV_VOIDBY", "TEXT"},   {"INV_VOIDREASON", "TEXT"},
};

// The journal's table and the rules that keep it append-only. String
// literals of the dialect become values, which a definition cannot take:
// the messages are quoted the engines' other ways.
QStringList JournalStatements(engine::ProviderKind kind)
{
    const bool server = kind == engine::ProviderKind::PostgreSql;
    QStringList statements = {
        QStringLiteral("CREATE TABLE JOURNAL (J_SEQ %1 PRIMARY KEY, J_KIND TEXT NOT NULL, J_TIME TEXT NOT NULL, "
                       "J_OSUSER TEXT, J_DESK TEXT, J_DBUSER TEXT, J_CODE TEXT, J_NUMBER TEXT, J_BEFORE TEXT, "
                       "J_AFTER TEXT, J_REASON TEXT, J_PREV TEXT NOT NULL, J_HASH TEXT NOT NULL)")
            .arg(server ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER")),
    };
    if (server) {
        statements << QStringLiteral("CREATE OR REPLACE FUNCTION kestrin_journal_append_only() RETURNS trigger "
                                     "LANGUAGE plpgsql AS $body$ BEGIN "
                                     "RAISE EXCEPTION $m$日志只能追加，不能修改或删除$m$; END $body$")
                   << QStringLiteral("CREATE TRIGGER JOURNAL_APPEND_ONLY BEFORE UPDATE OR DELETE ON JOURNAL "
                                     "FOR EACH ROW EXECUTE FUNCTION kestrin_journal_append_only()")
                   << QStringLiteral("CREATE TRIGGER JOURNAL_NO_TRUNCATE BEFORE TRUNCATE ON JOURNAL "
                                     "FOR EACH STATEMENT EXECUTE FUNCTION kestrin_journal_append_only()");
    } else {
        statements << QStringLiteral("CREATE TRIGGER JOURNAL_NO_UPDATE BEFORE UPDATE ON JOURNAL "
                                     "BEGIN SELECT RAISE(ABORT, \"日志只能追加，不能修改或删除\"); END")
                   << QStringLiteral("CREATE TRIGGER JOURNAL_NO_DELETE BEFORE DELETE ON JOURNAL "
                                     "BEGIN SELECT RAISE(ABORT, \"日志只能追加，不能修改或删除\"); END");
    }
    return statements;
}

// The vault: the e-invoice files that registered invoices, byte for byte,
// one row a content (its SHA-256 is the key, so the same file is never kept
// twice), and which invoices each file holds. A file taken out of another
// (the XML inside an OFD) names that one as its parent. "If not exists":
// an upgrade completes a vault that lost one of its tables.
QStringList VaultStatements(engine::ProviderKind kind)
{
    const bool server = kind == engine::ProviderKind::PostgreSql;
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS VAULT_FILE (VF_SHA256 TEXT PRIMARY KEY, VF_NAME TEXT NOT NULL, "
                       "VF_TYPE TEXT NOT NULL, VF_SIZE %1 NOT NULL, VF_TIME TEXT NOT NULL, VF_OSUSER TEXT, "
                       "VF_DESK TEXT, VF_DBUSER TEXT, VF_PARENT TEXT, VF_CONTENT %2 NOT NULL)")
            .arg(server ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER"),
                 server ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")),
        QStringLiteral("CREATE TABLE IF NOT EXISTS VAULT_LINK (VL_SHA256 TEXT NOT NULL, VL_CODE TEXT NOT NULL, "
                       "VL_NUMBER TEXT NOT NULL, PRIMARY KEY (VL_SHA256, VL_CODE, VL_NUMBER))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS IX_VAULT_LINK_NUMBER ON VAULT_LINK (VL_NUMBER)"),
    };
}

// The first entry of a new register's journal.
Journal::Entry CreationEntry(const DeskIdentity& identity)
{
    Journal::Entry entry;
    entry.seq = 1;
    entry.kind = Journal::Kind::SchemaUpgraded;
    entry.time = Journal::TimeText(Clock::Now());
    entry.osUser = identity.osUser;
    entry.desk = identity.desk;
    entry.dbUser = identity.dbUser;
    entry.reason = QStringLiteral("新建登记簿");
    entry.prevHash = Journal::ZeroHash();
    entry.hash = Journal::HashOf(entry);
    return entry;
}

} // namespace

QStringList InvoiceSchemaStatements(engine::ProviderKind kind)
{
    const QString dateType =
        kind == engine::ProviderKind::PostgreSql ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
    QString added;
    for (const AddedColumn& column : kAddedColumns)
        added += QStringLiteral(", %1 %2").arg(QLatin1String(column.name), QLatin1String(column.type));
    QStringList statements = {
        QStringLiteral("CREATE TABLE INVOICE ("
                       "INV_TOPTYPE TEXT, INV_SUBTYPE TEXT, INV_CODE TEXT, INV_NUMBER TEXT, "
                       "INV_VALUE TEXT, INV_DATE %1, INV_CHECKCODE TEXT, INV_CHECKBIT TEXT, "
                       "INV_OPDATE %1, INV_STATUS TEXT, IS_AUTOSCAN TEXT, INV_BACKUP TEXT%2)")
            .arg(dateType, added),
        QStringLiteral("CREATE TABLE config (id INTEGER, url TEXT)"),
        QStringLiteral("INSERT INTO config (id, url) VALUES (1, '')"),
        QStringLiteral("CREATE INDEX IX_INVOICE_DATE ON INVOICE (INV_DATE)"),
        QStringLiteral("CREATE INDEX IX_INVOICE_NUMBER ON INVOICE (INV_NUMBER)"),
        QStringLiteral("CREATE UNIQUE INDEX UX_INVOICE_CODE_NUMBER ON INVOICE (INV_CODE, INV_NUMBER)"),
    };
    return statements + JournalStatements(kind) + VaultStatements(kind);
}

QStringList InvoiceSchemaUpgradeStatements()
{
    // Both databases know "if not exists": a register that has the index
    // (a new one, or one upgraded before) is left alone.
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS IX_INVOICE_NUMBER ON INVOICE (INV_NUMBER)")};
}

namespace {

// What of this version's schema a register has.
struct SchemaState {
    QStringList missingColumns;
    bool hasJournal = false;
    bool hasVault = false;
    bool Complete() const { return missingColumns.isEmpty() && hasJournal && hasVault; }
};

// Whether the register has the table `lowerName`.
std::optional<bool> HasTable(CAdoConnection& connection, const QString& lowerName, QString* error)
{
    const QString tableQuery = connection.IsServer()
        ? QStringLiteral("SELECT count(*) AS N FROM information_schema.tables "
                         "WHERE table_schema = current_schema() AND table_name = ?")
        : QStringLiteral("SELECT count(*) AS N FROM sqlite_master WHERE type = 'table' AND lower(name) = ?");
    if (!connection.OpenRecordset(tableQuery, {StatementValue::Text(lowerName)})) {
        *error = connection.LastError();
        return std::nullopt;
    }
    const auto tables = connection.GetRecordset();
    bool present = false;
    try {
        present = !tables->IsEOF() && tables->Collect(0).ToInteger() > 0;
    } catch (const engine::EngineError& failure) {
        tables->Close();
        *error = failure.Description();
        return std::nullopt;
    }
    tables->Close();
    return present;
}

std::optional<SchemaState> ReadSchemaState(CAdoConnection& connection, QString* error)
{
    SchemaState state;
    if (!connection.OpenRecordset(QStringLiteral("SELECT * FROM INVOICE WHERE 1 = 0"))) {
        *error = connection.LastError();
        return std::nullopt;
    }
    const auto recordset = connection.GetRecordset();
    QStringList present;
    try {
        for (const QString& name : recordset->FieldNames())
            present << name.toUpper();
    } catch (const engine::EngineError& failure) {
        recordset->Close();
        *error = failure.Description();
        return std::nullopt;
    }
    recordset->Close();
    for (const AddedColumn& column : kAddedColumns) {
        if (!present.contains(QLatin1String(column.name)))
            state.missingColumns << QLatin1String(column.name);
    }
    const std::optional<bool> journal = HasTable(connection, QStringLiteral("journal"), error);
    const std::optional<bool> files = journal ? HasTable(connection, QStringLiteral("vault_file"), error) : std::nullopt;
    const std::optional<bool> links = files ? HasTable(connection, QStringLiteral("vault_link"), error) : std::nullopt;
    if (!links)
        return std::nullopt;
    state.hasJournal = *journal;
    state.hasVault = *files && *links;
    return state;
}

constexpr int kExistingPerPage = 1000;

// One "existing" entry for every invoice stored, read a page at a time in
// the order of the unique key, so that neither the rows nor their entries
// stand in memory all at once.
bool JournalExistingInvoices(CAdoConnection& connection, Journal::Appender& journal, QString* error)
{
    const QString columns = QStringLiteral("SELECT * FROM INVOICE WHERE INV_CODE IS NOT NULL AND INV_NUMBER IS NOT NULL");
    const QString order = QStringLiteral(" ORDER BY INV_CODE, INV_NUMBER LIMIT %1").arg(kExistingPerPage);
    InvoiceRowState::Reader reader;
    QString lastCode;
    QString lastNumber;
    bool first = true;
    const auto readPage = [&](const QString& statement, const StatementValues& values, int& rows) {
        rows = 0;
        if (!connection.OpenRecordset(statement, values)) {
            *error = connection.LastError();
            return false;
        }
        const auto recordset = connection.GetRecordset();
        std::vector<InvoiceRowState> states;
        try {
            for (; !recordset->IsEOF(); recordset->MoveNext())
                states.push_back(reader.Read(*recordset));
        } catch (const engine::EngineError& failure) {
            recordset->Close();
            *error = failure.Description();
            return false;
        }
        recordset->Close();
        for (const InvoiceRowState& state : states) {
            const QString& code = state.Get(InvoiceRowState::Code);
            const QString& number = state.Get(InvoiceRowState::Number);
            if (!journal.Append(Journal::Kind::Existing, code, number, QString(), state.Text(), QString(), error))
                return false;
            lastCode = code;
            lastNumber = number;
        }
        rows = int(states.size());
        return true;
    };
    for (;;) {
        int rows = 0;
        const bool read = first ? readPage(columns + order, {}, rows)
                                : readPage(columns + QStringLiteral(" AND (INV_CODE > ? OR (INV_CODE = ? AND INV_NUMBER > ?))") + order,
                                           {StatementValue::Text(lastCode), StatementValue::Text(lastCode),
                                            StatementValue::Text(lastNumber)},
                                           rows);
        if (!read)
            return false;
        first = false;
        if (rows < kExistingPerPage)
            break;
    }
    // Rows without a code or a number (not written by this program) all at once.
    int rows = 0;
    return readPage(QStringLiteral("SELECT * FROM INVOICE WHERE INV_CODE IS NULL OR INV_NUMBER IS NULL"), {}, rows);
}

SchemaUpgradeResult FailUpgrade(const QString& why)
{
    SchemaUpgradeResult result;
    result.error = QStringLiteral("登记簿升级失败，登记簿保持原样：%1")
                       .arg(why.isEmpty() ? QStringLiteral("数据库没有说明原因") : why);
    return result;
}

SchemaUpgradeResult Upgraded()
{
    SchemaUpgradeResult result;
    result.done = true;
    return result;
}

} // namespace

SchemaUpgradeResult UpgradeInvoiceSchema(CAdoConnection& connection)
{
    QString why;
    std::optional<SchemaState> state = ReadSchemaState(connection, &why);
    if (!state)
        return FailUpgrade(why);
    // A register of this version: only the number's index, as every start
    // has made sure of it. Without it the register works, only slower, so
    // a database that refuses it (read-only) is still opened.
    if (state->Complete()) {
        for (const QString& statement : InvoiceSchemaUpgradeStatements())
            connection.Execute(statement);
        return Upgraded();
    }

    // The journal is started once its table is there: after the statements.
    JournalledTransaction transaction(connection, DeskIdentity::Current(connection));
    if (const std::optional<QString> failure = transaction.BeginTransaction())
        return FailUpgrade(transaction.Busy() ? QStringLiteral("登记簿正被其他程序使用，请稍后再试（%1）").arg(*failure)
                                              : *failure);
    // Two desks starting at once on a server: the second waits here, and
    // then finds the register upgraded.
    if (connection.IsServer() && !connection.Execute(QStringLiteral("LOCK TABLE INVOICE IN SHARE ROW EXCLUSIVE MODE")))
        return FailUpgrade(connection.LastError());
    state = ReadSchemaState(connection, &why);
    if (!state)
        return FailUpgrade(why);
    if (state->Complete())
        return Upgraded();
    QStringList statements = InvoiceSchemaUpgradeStatements();
    for (const AddedColumn& column : kAddedColumns) {
        if (state->missingColumns.contains(QLatin1String(column.name)))
            statements << QStringLiteral("ALTER TABLE INVOICE ADD COLUMN %1 %2")
                              .arg(QLatin1String(column.name), QLatin1String(column.type));
    }
    const engine::ProviderKind kind =
        connection.IsServer() ? engine::ProviderKind::PostgreSql : engine::ProviderKind::SqlCipher;
    const bool newJournal = !state->hasJournal;
    if (newJournal)
        statements += JournalStatements(kind);
    if (!state->hasVault)
        statements += VaultStatements(kind);
    // The entry names what this upgrade added.
    QStringList added;
    if (!state->missingColumns.isEmpty())
        added << QStringLiteral("登记人、登记台、作废");
    if (newJournal)
        added << QStringLiteral("日志");
    if (!state->hasVault)
        added << QStringLiteral("电子发票原件库");
    for (const QString& statement : statements) {
        if (!connection.Execute(statement))
            return FailUpgrade(connection.LastError());
    }
    if (const std::optional<QString> failure = transaction.StartJournal())
        return FailUpgrade(*failure);
    Journal::Appender& journal = transaction.Journal();
    if (!journal.Append(Journal::Kind::SchemaUpgraded, QString(), QString(), QString(), QString(),
                        QStringLiteral("登记簿升级：%1").arg(added.join(QStringLiteral("、"))), &why)
        || (newJournal && !JournalExistingInvoices(connection, journal, &why)))
        return FailUpgrade(why);
    if (const std::optional<QString> failure = transaction.Commit())
        return FailUpgrade(*failure);
    return Upgraded();
}

bool UpgradeInvoiceSchema(CAdoConnection& connection, QString* error)
{
    const SchemaUpgradeResult result = UpgradeInvoiceSchema(connection);
    if (!result.done && error)
        *error = result.error;
    return result.done;
}

bool CreateInvoiceSchema(const QString& connectionString, QString* error)
{
    engine::Connection connection;
    bool created = false;
    try {
        connection.Create(connectionString);
        created = true;
        const engine::ProviderKind kind = connection.GetProviderKind();
        // The server runs table definitions inside the transaction too, so a
        // failure leaves its database as empty as it was.
        connection.BeginTrans();
        for (const QString& statement : InvoiceSchemaStatements(kind))
            connection.Execute(statement);
        DeskIdentity identity = DeskIdentity::Local();
        if (kind == engine::ProviderKind::PostgreSql) {
            const engine::StatementResult user = connection.Run(QStringLiteral("SELECT current_user AS U"));
            if (!user.Rows.empty() && !user.Rows.front().empty())
                identity.dbUser = user.Rows.front().front().ToText();
        }
        connection.Execute(Journal::InsertStatement(), Journal::ValuesOf(CreationEntry(identity)));
        connection.CommitTrans();
        connection.Close();
        return true;
    } catch (const engine::EngineError& failure) {
        const bool madeFile = created && connection.State() == engine::adStateOpen
            && connection.GetProviderKind() == engine::ProviderKind::SqlCipher;
        connection.Close();
        if (madeFile) {
            try {
                QFile::remove(DatabaseFile(connectionString));
            } catch (const engine::EngineError&) {
                // The data link file went away meanwhile; the error to tell is the first.
            }
        }
        if (error)
            *error = failure.Description();
        return false;
    }
}

bool CreateInvoiceDatabase(const QString& path, QString* error)
{
    return CreateInvoiceSchema(Statements::ConnectionString(path), error);
}
