/*
 * Runs the vault's SQL on the connection given at construction: Find and Content look a row up by
 * SHA-256, FilesOf joins VAULT_FILE to VAULT_LINK for one invoice, and Keep and Link insert rows.
 * Every statement binds its values as parameters. Each reader opens a recordset, takes it with
 * GetRecordset, catches engine::EngineError while reading and closes the recordset before
 * returning. kFileColumns fixes the column order that ReadFile reads by index.
 */
#include "vault/InvoiceVault.h"

#include "store/CAdoConnection.h"
#include "store/Sha256.h"
#include "store/StatementValue.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"

#include <QFileInfo>

namespace {

// This order is the order of ReadFile's indices and of Keep's first nine bound values, so adding
// or moving a column means changing all three.
const QString kFileColumns = QStringLiteral(
    "VF_SHA256, VF_NAME, VF_TYPE, VF_SIZE, VF_TIME, VF_OSUSER, VF_DESK, VF_DBUSER, VF_PARENT");

// A null column reads as an empty QString, so a null VF_PARENT and an empty one look the same to
// callers.
QString Text(const engine::Recordset& row, int column)
{
    const engine::Variant value = row.Collect(column);
    return value.IsNull() ? QString() : value.ToText();
}

// A row of kFileColumns.
VaultFile ReadFile(const engine::Recordset& row)
{
    VaultFile file;
    file.sha256 = Text(row, 0);
    file.name = Text(row, 1);
    file.type = Text(row, 2);
    file.size = row.Collect(3).ToInteger();
    file.time = Text(row, 4);
    file.osUser = Text(row, 5);
    file.desk = Text(row, 6);
    file.dbUser = Text(row, 7);
    file.parent = Text(row, 8);
    return file;
}

} // namespace

InvoiceVault::InvoiceVault(CAdoConnection& connection)
    : m_connection(connection)
{
}

QString InvoiceVault::TypeOf(const QString& fileName)
{
    // Only the last suffix counts, lower-cased: "scan.PDF" gives "pdf", "a.tar.xml" gives "xml",
    // and "x.jpg" or a name with no suffix gives "picture".
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("pdf") || suffix == QLatin1String("ofd") || suffix == QLatin1String("xml"))
        return suffix;
    return QStringLiteral("picture");
}

QString InvoiceVault::Sha256Of(const QByteArray& content)
{
    // The hex digest is turned into text one byte per character.
    return QString::fromLatin1(Sha256Hex(content));
}

InvoiceVault::Found InvoiceVault::Find(const QString& sha256)
{
    Found found;
    // ok stays false only when the query cannot be opened or read; no matching row leaves ok true
    // with no file, which callers take as not kept yet.
    if (!m_connection.OpenRecordset(QStringLiteral("SELECT %1 FROM VAULT_FILE WHERE VF_SHA256 = ?").arg(kFileColumns),
                                    {StatementValue::Text(sha256)})) {
        found.error = m_connection.LastError();
        return found;
    }
    const auto recordset = m_connection.GetRecordset();
    try {
        // At most the first row is read.
        if (!recordset->IsEOF())
            found.file = ReadFile(*recordset);
        found.ok = true;
    } catch (const engine::EngineError& failure) {
        found.error = failure.Description();
    }
    // Reached after an engine error as well, so the recordset is closed either way.
    recordset->Close();
    return found;
}

bool InvoiceVault::Keep(const VaultFile& file, const QByteArray& content, bool& alreadyKept, QString& error)
{
    alreadyKept = false;
    // Ten values: kFileColumns in order, then VF_CONTENT. The size bound is content.size(), not
    // file.size, and an empty parent binds a null Variant, so VF_PARENT is null rather than empty
    // text.
    const StatementValues values = {StatementValue::Text(file.sha256),
                                    StatementValue::Text(file.name),
                                    StatementValue::Text(file.type),
                                    engine::Variant::FromInteger(content.size()),
                                    StatementValue::Text(file.time),
                                    StatementValue::Text(file.osUser),
                                    StatementValue::Text(file.desk),
                                    StatementValue::Text(file.dbUser),
                                    file.parent.isEmpty() ? engine::Variant() : StatementValue::Text(file.parent),
                                    engine::Variant::FromBytes(content)};
    // ExecuteInsert fills alreadyKept; the registrar answers it by retrying the whole file rather
    // than failing.
    if (!m_connection.ExecuteInsert(
            QStringLiteral("INSERT INTO VAULT_FILE (%1, VF_CONTENT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kFileColumns),
            values, alreadyKept)) {
        error = m_connection.LastError();
        return false;
    }
    return true;
}

bool InvoiceVault::Link(const QString& sha256, const QString& code, const QString& number, QString& error)
{
    // This overload reports no key refusal separately, so a duplicate link comes back as an
    // ordinary failure.
    if (!m_connection.ExecuteInsert(QStringLiteral("INSERT INTO VAULT_LINK (VL_SHA256, VL_CODE, VL_NUMBER) VALUES (?, ?, ?)"),
                                    {StatementValue::Text(sha256), StatementValue::Text(code),
                                     StatementValue::Text(number)})) {
        error = m_connection.LastError();
        return false;
    }
    return true;
}

std::optional<QList<VaultFile>> InvoiceVault::FilesOf(const QString& code, const QString& number, QString& error)
{
    // Without the bytes: a list names the files, it does not carry them.
    if (!m_connection.OpenRecordset(QStringLiteral("SELECT %1 FROM VAULT_FILE JOIN VAULT_LINK ON VL_SHA256 = VF_SHA256 "
                                                   "WHERE VL_CODE = ? AND VL_NUMBER = ? ORDER BY VF_TIME, VF_NAME")
                                        .arg(kFileColumns),
                                    {StatementValue::Text(code), StatementValue::Text(number)})) {
        error = m_connection.LastError();
        return std::nullopt;
    }
    const auto recordset = m_connection.GetRecordset();
    QList<VaultFile> files;
    try {
        // VF_TIME is yyyy-MM-dd HH:mm:ss text, so sorting it as text sorts by time; files kept in
        // the same second fall back to name order.
        for (; !recordset->IsEOF(); recordset->MoveNext())
            files << ReadFile(*recordset);
    } catch (const engine::EngineError& failure) {
        // The recordset is closed before the early return too.
        recordset->Close();
        error = failure.Description();
        return std::nullopt;
    }
    recordset->Close();
    return files;
}

std::optional<QByteArray> InvoiceVault::Content(const QString& sha256, QString& error)
{
    if (!m_connection.OpenRecordset(QStringLiteral("SELECT VF_CONTENT FROM VAULT_FILE WHERE VF_SHA256 = ?"),
                                    {StatementValue::Text(sha256)})) {
        error = m_connection.LastError();
        return std::nullopt;
    }
    const auto recordset = m_connection.GetRecordset();
    std::optional<QByteArray> content;
    try {
        // A missing row and an engine error both leave content empty; only the message in error
        // tells them apart.
        if (recordset->IsEOF())
            error = QStringLiteral("原件库中没有 SHA-256 为 %1 的文件").arg(sha256);
        else
            content = recordset->Collect(0).ToBytes();
    } catch (const engine::EngineError& failure) {
        error = failure.Description();
    }
    recordset->Close();
    return content;
}
