/*
 * Exports the invoices registered in a date range as one folder per month. Each folder holds the
 * invoices' metadata XML, their kept files, an index.csv and a SHA256SUMS manifest. Export checks
 * the range and the target folder, counts the rows, then walks the months. ExportRun reads each
 * month a page at a time in code-number order, and MonthPackage writes the files into a hidden
 * staging folder beside the target. Only when every month is complete are the packages renamed
 * into place, none over an existing one. The export is then logged in a transaction of its own,
 * whose failure is reported apart from the outcome.
 */
#include "archive/ArchiveExporter.h"

#include "store/CAdoConnection.h"
#include "store/DeskIdentity.h"
#include "store/InvoiceRowState.h"
#include "store/Journal.h"
#include "store/JournalledTransaction.h"
#include "store/Sha256.h"
#include "store/StatementValue.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"
#include "text/CsvField.h"
#include "vault/InvoiceVault.h"
#include "vault/VaultFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Outcome = ArchiveExporter::Outcome;

// Invoices read from the database at once: their rows, never their files.
constexpr int kInvoicesPerPage = 500;
// Longest name part of a kept file's path, in UTF-8 bytes: well within a
// file system's 255 with the sum in front.
constexpr int kMaxNameBytes = 160;

// The manifest gets one line per file written, with the index's line added last by Finish.
const QString kManifestName = QStringLiteral("SHA256SUMS");
const QString kIndexName = QStringLiteral("index.csv");

// Must be called right after the failing call, before anything else can change errno.
QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Text XML 1.0 can carry: control characters, unpaired surrogates and the
// two non-characters would make the file unreadable for any parser.
QString XmlText(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The pair test comes before the surrogate test so that a valid pair is copied intact; the
        // index then skips past the low half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += text.at(++i);
        } else if (c.isSurrogate() || (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                   || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            clean += QChar(0xFFFD);
        } else {
            clean += c;
        }
    }
    return clean;
}

// Letters and digits of a code or number; anything else becomes "_", so
// that no stored value names a path.
QString SafeKeyPart(const QString& text)
{
    QString safe;
    // At most 40 characters are used, and only ASCII letters and digits survive. A Chinese
    // character becomes "_" as well, so "12-ab" gives "12_ab".
    for (const QChar c : text.left(40))
        safe += (c.unicode() < 0x80 && c.isLetterOrNumber()) ? c : QLatin1Char('_');
    return safe;
}

bool IsDigitalType(const QString& type)
{
    // Types "31" and "32" are expected to come with an XML original; without one, the invoice is
    // marked as missing it.
    return type == QLatin1String("31") || type == QLatin1String("32");
}

// Files get owner read and write. Folders also need owner execute so that they can be entered.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerOnly | QFileDevice::ExeOwner;

// Writes `content` as a new file, readable by its owner alone, as a
// backup is: the package holds the invoices and their files. The package
// goes to disk as a whole when it is finished (SyncPackage): a flush per
// file would cost more than the writing.
bool WriteNewFile(const QString& path, const QByteArray& content, QString& error)
{
    QFile file(path);
    // NewOnly refuses an existing file, so nothing in the package is ever overwritten. The rights
    // are narrowed before any content is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !file.setPermissions(kOwnerOnly)
        || file.write(content) != content.size() || !file.flush()) {
        error = QStringLiteral("无法写入 %1：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Everything written below `path` forced to disk at once, its file
// system's writeback errors included.
bool SyncPackage(const QString& path, QString& error)
{
    // syncfs flushes the whole file system that holds the folder and reports its writeback errors,
    // which covers every file of the package in one call.
    const int folder = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    const bool synced = folder >= 0 && ::syncfs(folder) == 0;
    if (!synced)
        error = QStringLiteral("无法把电子档案写入磁盘 %1：%2").arg(path, ErrnoText());
    if (folder >= 0)
        ::close(folder);
    return synced;
}

// Errors are ignored here. The fsync only makes the folder's entries themselves durable.
void SyncFolder(const QString& path)
{
    if (const int folder = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// One month's package while it is written.
class MonthPackage {
public:
    // Only paths are set here; nothing is created on disk until Open.
    MonthPackage(const QString& path, const QString& month)
        : m_dir(path)
        , m_month(month)
        , m_index(m_dir.filePath(kIndexName))
        , m_manifest(m_dir.filePath(kManifestName))
    {
    }

    bool Open(QString& error)
    {
        // The package folder and its files and invoices subfolders are each created and then
        // narrowed to the owner.
        for (const QString& folder : {m_dir.path(), m_dir.filePath(QStringLiteral("files")),
                                      m_dir.filePath(QStringLiteral("invoices"))}) {
            if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kOwnerFolder)) {
                error = QStringLiteral("无法建立文件夹 %1").arg(folder);
                return false;
            }
        }
        for (QFile* file : {&m_index, &m_manifest}) {
            if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly) || !file->setPermissions(kOwnerOnly)) {
                error = QStringLiteral("无法写入 %1：%2").arg(file->fileName(), file->errorString());
                return false;
            }
        }
        const QStringList headers = {
            QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("发票类型"),
            QStringLiteral("开票日期"), QStringLiteral("金额"), QStringLiteral("登记日期"),
            QStringLiteral("登记时间"), QStringLiteral("登记人"), QStringLiteral("登记台"),
            QStringLiteral("数据库用户"), QStringLiteral("已作废"), QStringLiteral("作废时间"),
            QStringLiteral("作废人"), QStringLiteral("作废原因"), QStringLiteral("元数据"),
            QStringLiteral("原件"), QStringLiteral("原件SHA-256"), QStringLiteral("说明")};
        // The byte-order mark lets spreadsheet programs read the index as UTF-8. The header line
        // is also hashed, like every other line.
        return WriteIndexLine(QString(QChar(0xFEFF)) + headers.join(QLatin1Char(',')), error);
    }

    // Keyed by sum, so a file shared by several invoices in the month is written once, while each
    // invoice still lists it.
    bool HasFile(const QString& sha256) const { return m_filesWritten.contains(sha256); }

    // Adds a file under `relative`, whose SHA-256 the caller knows.
    bool Add(const QString& relative, const QByteArray& content, const QString& sha256, QString& error)
    {
        if (!WriteNewFile(m_dir.filePath(relative), content, error))
            return false;
        return AddToManifest(relative, sha256, error);
    }
    // Kept files are recorded for HasFile. Metadata files go through Add alone, since each invoice
    // has its own.
    bool AddKeptFile(const QString& relative, const QByteArray& content, const QString& sha256, QString& error)
    {
        if (!Add(relative, content, sha256, error))
            return false;
        m_filesWritten.insert(sha256);
        return true;
    }

    // A metadata file's path, unique in the package.
    QString InvoicePath(const QString& code, const QString& number)
    {
        // Code "044" and number "123" give "044-123", and a second invoice with the same key gives
        // "044-123-2". An empty code leaves the number alone, and if both are empty the name is
        // "invoice".
        QString base = code.isEmpty() ? SafeKeyPart(number) : SafeKeyPart(code) + QLatin1Char('-') + SafeKeyPart(number);
        if (base.isEmpty())
            base = QStringLiteral("invoice");
        QString name = base;
        for (int n = 2; m_invoiceNames.contains(name); ++n)
            name = QStringLiteral("%1-%2").arg(base).arg(n);
        m_invoiceNames.insert(name);
        return QStringLiteral("invoices/%1.xml").arg(name);
    }

    bool WriteIndexLine(const QString& line, QString& error)
    {
        // Lines end in CRLF. The bytes are hashed exactly as written, so the index's sum is known
        // without reading the file back.
        const QByteArray bytes = (line + QStringLiteral("\r\n")).toUtf8();
        if (m_index.write(bytes) != bytes.size()) {
            error = QStringLiteral("无法写入 %1：%2").arg(m_index.fileName(), m_index.errorString());
            return false;
        }
        m_indexHash.Add(bytes);
        return true;
    }

    // The index's sum last, then the manifest closed: the package is whole.
    bool Finish(QString& error)
    {
        // The order matters: the index is flushed and closed, its sum becomes the manifest's last
        // line, and the manifest is closed. Only then is the whole package synced and each
        // folder's entries fsynced.
        if (!m_index.flush()) {
            error = QStringLiteral("无法写入 %1：%2").arg(m_index.fileName(), m_index.errorString());
            return false;
        }
        m_index.close();
        if (!AddToManifest(kIndexName, QString::fromLatin1(m_indexHash.HexResult()), error))
            return false;
        if (!m_manifest.flush()) {
            error = QStringLiteral("无法写入 %1：%2").arg(m_manifest.fileName(), m_manifest.errorString());
            return false;
        }
        m_manifest.close();
        if (!SyncPackage(m_dir.path(), error))
            return false;
        SyncFolder(m_dir.filePath(QStringLiteral("files")));
        SyncFolder(m_dir.filePath(QStringLiteral("invoices")));
        SyncFolder(m_dir.path());
        return true;
    }

    QString Path() const { return m_dir.path(); }
    const QString& Month() const { return m_month; }

private:
    bool AddToManifest(const QString& relative, const QString& sha256, QString& error)
    {
        // sha256sum's text form: the sum, two spaces, the path.
        const QByteArray line = (sha256 + QStringLiteral("  ") + relative + QLatin1Char('\n')).toUtf8();
        if (m_manifest.write(line) != line.size()) {
            error = QStringLiteral("无法写入 %1：%2").arg(m_manifest.fileName(), m_manifest.errorString());
            return false;
        }
        return true;
    }

    QDir m_dir;
    QString m_month;
    QFile m_index;
    QFile m_manifest;
    // A running hash over every index line, read by Finish.
    Sha256Digest m_indexHash;
    QSet<QString> m_filesWritten;
    // Metadata names already used in this package, so that InvoicePath can add a counter.
    QSet<QString> m_invoiceNames;
};

// Builds one invoice's metadata document. The void details appear only when the row is voided,
// each file carries its path inside the package, and a problem element appears only when an XML
// original is expected and absent.
QByteArray MetadataXml(const InvoiceRowState& row, const QList<VaultFile>& files, bool missingXml)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("invoice"));
    // Every text element goes through XmlText, so a stored value can never break the document.
    const auto field = [&writer](const char* name, const QString& value) {
        writer.writeTextElement(QLatin1String(name), XmlText(value));
    };
    field("code", row.Get(InvoiceRowState::Code));
    field("number", row.Get(InvoiceRowState::Number));
    field("type", row.Get(InvoiceRowState::SubType));
    field("date", row.Get(InvoiceRowState::Date));
    field("amount", row.Get(InvoiceRowState::Value));
    field("remark", row.Get(InvoiceRowState::Remark));
    writer.writeStartElement(QStringLiteral("registered"));
    field("day", row.Get(InvoiceRowState::OpDate));
    field("time", row.Get(InvoiceRowState::OpTime));
    field("user", row.Get(InvoiceRowState::OpUser));
    field("desk", row.Get(InvoiceRowState::OpDesk));
    field("dbUser", row.Get(InvoiceRowState::OpDbUser));
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("voided"));
    writer.writeAttribute(QStringLiteral("value"), row.IsVoided() ? QStringLiteral("true") : QStringLiteral("false"));
    if (row.IsVoided()) {
        field("time", row.Get(InvoiceRowState::VoidTime));
        field("by", row.Get(InvoiceRowState::VoidBy));
        field("reason", row.Get(InvoiceRowState::VoidReason));
    }
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("files"));
    for (const VaultFile& file : files) {
        writer.writeStartElement(QStringLiteral("file"));
        // The name is cleaned like any text; type and time are written as stored.
        writer.writeAttribute(QStringLiteral("name"), XmlText(file.name));
        writer.writeAttribute(QStringLiteral("path"), ArchiveExporter::KeptFilePath(file.sha256, file.name));
        writer.writeAttribute(QStringLiteral("sha256"), file.sha256);
        writer.writeAttribute(QStringLiteral("size"), QString::number(file.size));
        writer.writeAttribute(QStringLiteral("type"), file.type);
        writer.writeAttribute(QStringLiteral("registered"), file.time);
        writer.writeEndElement();
    }
    writer.writeEndElement();
    if (missingXml)
        field("problem", ArchiveExporter::MissingXmlMark());
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

// The month being written and the whole export's counts.
class ExportRun {
public:
    // The progress callback and the result are held by reference and belong to Export, so the run
    // must not outlive that call.
    ExportRun(CAdoConnection& connection, const QString& folder, const ArchiveExporter::Progress& progress,
           ArchiveExporter::Result& result)
        : m_connection(connection)
        , m_folder(folder)
        , m_progress(progress)
        , m_result(result)
    {
    }

    // Always returns false, so callers can write `return Fail(...)`.
    bool Fail(Outcome outcome, const QString& error)
    {
        m_result.outcome = outcome;
        m_result.error = error;
        return false;
    }

    // The range is half-open with `to` plus one day, so the whole last day counts. A `to` of the
    // 31st compares below the 1st of the next month.
    std::optional<qint64> Count(const QDate& from, const QDate& to)
    {
        if (!m_connection.OpenRecordset(
                QStringLiteral("SELECT count(*) FROM INVOICE WHERE INV_OPDATE >= ? AND INV_OPDATE < ?"),
                {StatementValue::Day(from), StatementValue::Day(to.addDays(1))})) {
            Fail(Outcome::DatabaseFailed, m_connection.LastError());
            return std::nullopt;
        }
        const auto recordset = m_connection.GetRecordset();
        qint64 count = 0;
        try {
            // An empty result counts as zero.
            count = recordset->IsEOF() ? 0 : recordset->Collect(0).ToInteger();
        } catch (const engine::EngineError& failure) {
            recordset->Close();
            Fail(Outcome::DatabaseFailed, failure.Description());
            return std::nullopt;
        }
        recordset->Close();
        return count;
    }

    // The month's invoices a page at a time, in the order of their key.
    bool Month(const QString& staging, const QDate& first, const QDate& last)
    {
        // The month string, such as "yyyy-MM", names both the staging folder and the published
        // package.
        const QString month = first.toString(QStringLiteral("yyyy-MM"));
        std::unique_ptr<MonthPackage> package;
        const QString range = QStringLiteral("SELECT * FROM INVOICE WHERE INV_OPDATE >= ? AND INV_OPDATE < ?");
        const QString order = QStringLiteral(" ORDER BY COALESCE(INV_CODE, ''), COALESCE(INV_NUMBER, '') LIMIT %1")
                                  .arg(kInvoicesPerPage);
        // Keyset paging: `after` holds the last row's code and number, with nulls read as ''. Each
        // later page asks for keys strictly greater in the same text order. A page ending on
        // ("044","999") continues with code "044" and a number above "999", or with any code above
        // "044".
        std::optional<std::pair<QString, QString>> after;
        for (;;) {
            StatementValues values = {StatementValue::Day(first), StatementValue::Day(last.addDays(1))};
            QString statement = range;
            if (after) {
                statement += QStringLiteral(" AND (COALESCE(INV_CODE, '') > ? OR (COALESCE(INV_CODE, '') = ? "
                                            "AND COALESCE(INV_NUMBER, '') > ?))");
                values << StatementValue::Text(after->first) << StatementValue::Text(after->first)
                       << StatementValue::Text(after->second);
            }
            std::vector<InvoiceRowState> rows;
            if (!ReadPage(statement + order, values, rows))
                return false;
            // The package is made only once a row is found, so an empty month leaves no folder. An
            // existing published month is refused before anything is written.
            if (!rows.empty() && !package) {
                if (QFileInfo::exists(QDir(m_folder).filePath(month)))
                    return Fail(Outcome::PackageExists,
                                QStringLiteral("电子档案 %1 已经存在，不会覆盖：%2")
                                    .arg(month, QDir(m_folder).filePath(month)));
                package = std::make_unique<MonthPackage>(QDir(staging).filePath(month), month);
                QString error;
                if (!package->Open(error))
                    return Fail(Outcome::FileFailed, error);
            }
            for (const InvoiceRowState& row : rows) {
                if (!Invoice(*package, row))
                    return false;
            }
            // A short page ends the loop. A month whose last page is exactly full costs one more,
            // empty query.
            if (rows.size() < size_t(kInvoicesPerPage))
                break;
            after = {rows.back().Get(InvoiceRowState::Code), rows.back().Get(InvoiceRowState::Number)};
        }
        // A month with no rows is not listed, so Publish skips it.
        if (!package)
            return true;
        QString error;
        if (!package->Finish(error))
            return Fail(Outcome::FileFailed, error);
        m_months << package->Month();
        return true;
    }

    const QStringList& Months() const { return m_months; }
    void SetTotal(qint64 total) { m_total = total; }

private:
    // Rows are appended. The recordset is closed on both paths, including when the engine throws
    // partway through.
    bool ReadPage(const QString& statement, const StatementValues& values, std::vector<InvoiceRowState>& rows)
    {
        if (!m_connection.OpenRecordset(statement, values))
            return Fail(Outcome::DatabaseFailed, m_connection.LastError());
        const auto recordset = m_connection.GetRecordset();
        InvoiceRowState::Reader reader;
        try {
            for (; !recordset->IsEOF(); recordset->MoveNext())
                rows.push_back(reader.Read(*recordset));
        } catch (const engine::EngineError& failure) {
            recordset->Close();
            return Fail(Outcome::DatabaseFailed, failure.Description());
        }
        recordset->Close();
        return true;
    }

    bool Invoice(MonthPackage& package, const InvoiceRowState& row)
    {
        const QString& code = row.Get(InvoiceRowState::Code);
        const QString& number = row.Get(InvoiceRowState::Number);
        InvoiceVault vault(m_connection);
        QString error;
        const std::optional<QList<VaultFile>> files = vault.FilesOf(code, number, error);
        if (!files)
            return Fail(Outcome::DatabaseFailed, error);
        bool hasXml = false;
        QStringList paths;
        QStringList sums;
        for (const VaultFile& file : *files) {
            hasXml = hasXml || file.type == QLatin1String("xml");
            const QString path = ArchiveExporter::KeptFilePath(file.sha256, file.name);
            paths << path;
            sums << file.sha256;
            // A file already in the package is skipped, but it is still listed in this invoice's
            // paths and sums.
            if (package.HasFile(file.sha256))
                continue;
            // One file's bytes at a time, checked before they are archived:
            // a changed file is never packaged as the original.
            const std::optional<QByteArray> content = vault.Content(file.sha256, error);
            if (!content)
                return Fail(Outcome::DatabaseFailed, error);
            // The sum is recomputed from the bytes read. A mismatch stops the whole export rather
            // than packaging altered content.
            if (InvoiceVault::Sha256Of(*content) != file.sha256)
                return Fail(Outcome::DatabaseFailed,
                            QStringLiteral("原件“%1”（SHA-256 %2）的内容被改动过，电子档案未导出")
                                .arg(XmlText(file.name), file.sha256));
            if (!package.AddKeptFile(path, *content, file.sha256, error))
                return Fail(Outcome::FileFailed, error);
            ++m_result.files;
        }
        const bool missingXml = IsDigitalType(row.Get(InvoiceRowState::SubType)) && !hasXml;
        if (missingXml)
            ++m_result.missingXml;
        const QString metadataPath = package.InvoicePath(code, number);
        const QByteArray metadata = MetadataXml(row, *files, missingXml);
        // The metadata's sum comes from the bytes in memory, the same bytes that are written.
        if (!package.Add(metadataPath, metadata, QString::fromLatin1(Sha256Hex(metadata)), error))
            return Fail(Outcome::FileFailed, error);

        QStringList fields;
        for (const InvoiceRowState::Field field :
             {InvoiceRowState::Code, InvoiceRowState::Number, InvoiceRowState::SubType, InvoiceRowState::Date,
              InvoiceRowState::Value, InvoiceRowState::OpDate, InvoiceRowState::OpTime, InvoiceRowState::OpUser,
              InvoiceRowState::OpDesk, InvoiceRowState::OpDbUser})
            fields << CsvTextField(row.Get(field));
        // The three void fields stay blank unless the row is voided, even if values are stored for
        // them.
        fields << CsvTextField(row.IsVoided() ? QStringLiteral("是") : QStringLiteral("否"));
        for (const InvoiceRowState::Field field :
             {InvoiceRowState::VoidTime, InvoiceRowState::VoidBy, InvoiceRowState::VoidReason})
            fields << CsvTextField(row.IsVoided() ? row.Get(field) : QString());
        // Paths and sums are joined by ';' in the same order, so the nth sum belongs to the nth
        // path.
        fields << CsvTextField(metadataPath) << CsvTextField(paths.join(QLatin1Char(';')))
               << CsvTextField(sums.join(QLatin1Char(';')))
               << CsvTextField(missingXml ? ArchiveExporter::MissingXmlMark() : QString());
        if (!package.WriteIndexLine(fields.join(QLatin1Char(',')), error))
            return Fail(Outcome::FileFailed, error);

        ++m_result.invoices;
        // Progress is sent only when the whole percent changes. With a total of 3 it reports 33,
        // 66 and 100. m_percent starts at -1, so the first invoice always reports.
        if (m_progress && m_total > 0) {
            const int percent = int(std::min<qint64>(100, m_result.invoices * 100 / m_total));
            if (percent != m_percent)
                m_progress(m_percent = percent);
        }
        return true;
    }

    CAdoConnection& m_connection;
    QString m_folder;
    const ArchiveExporter::Progress& m_progress;
    ArchiveExporter::Result& m_result;
    QStringList m_months;
    qint64 m_total = 0;
    int m_percent = -1;
};

// Moves the staged months into the folder, none over an existing one; on
// failure the ones moved go back, so that the folder is as it was.
bool Publish(const QString& staging, const QString& folder, const QStringList& months, QStringList& published,
             Outcome& outcome, QString& error)
{
    // renameat2 with RENAME_NOREPLACE fails with EEXIST instead of replacing a package that
    // appeared meanwhile.
    for (const QString& month : months) {
        const QString from = QDir(staging).filePath(month);
        const QString to = QDir(folder).filePath(month);
        if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                        RENAME_NOREPLACE)
            != 0) {
            const bool exists = errno == EEXIST;
            error = exists ? QStringLiteral("电子档案 %1 已经存在，不会覆盖：%2").arg(month, to)
                           : QStringLiteral("无法把电子档案 %1 放入 %2：%3").arg(month, folder, ErrnoText());
            outcome = exists ? Outcome::PackageExists : Outcome::FileFailed;
            // The packages already moved are renamed back into staging under their month name, and
            // any errors there are ignored. The staging folder is removed with everything in it
            // when the QTemporaryDir goes out of scope.
            for (const QString& moved : published)
                ::rename(QFile::encodeName(moved).constData(),
                         QFile::encodeName(QDir(staging).filePath(QFileInfo(moved).fileName())).constData());
            published.clear();
            return false;
        }
        published << to;
    }
    // The fsync on the target folder makes the renames durable.
    SyncFolder(folder);
    return true;
}

QString JournalError(CAdoConnection& connection, const QDate& from, const QDate& to, const ArchiveExporter::Result& result)
{
    // The journal entry is written under the current desk's identity, in its own transaction after
    // the packages are in place.
    JournalledTransaction transaction(connection, DeskIdentity::Current(connection));
    QStringList months;
    for (const QString& package : result.packages)
        months << QFileInfo(package).fileName();
    // For example "2024-01、2024-02（12 张发票，30 个原件）": the months, the invoice count and the count of
    // files written.
    const QString what = QStringLiteral("%1（%2 张发票，%3 个原件）")
                             .arg(months.join(QStringLiteral("、")))
                             .arg(result.invoices)
                             .arg(result.files);
    const QString range = QStringLiteral("登记日期 %1 至 %2")
                              .arg(from.toString(QStringLiteral("yyyy-MM-dd")), to.toString(QStringLiteral("yyyy-MM-dd")));
    QString error;
    std::optional<QString> failure = transaction.Begin();
    // Begin, Append and Commit run in turn, each only if nothing failed before it. The first
    // failure is the one reported.
    if (!failure
        && !transaction.Journal().Append(Journal::Kind::ArchiveExported, QString(), QString(), QString(), what, range,
                                         &error))
        failure = error;
    if (!failure)
        failure = transaction.Commit();
    // An empty string means the export was journalled.
    return failure ? QStringLiteral("电子档案导出未记入日志：%1").arg(*failure) : QString();
}

} // namespace

QString ArchiveExporter::MissingXmlMark()
{
    return QStringLiteral("缺少XML原件");
}

// The path is "files/" plus the first 16 hex digits of the sum plus the cleaned name. Files with
// the same name but different content therefore get different paths.
QString ArchiveExporter::KeptFilePath(const QString& sha256, const QString& name)
{
    QString safe = VaultFileWriter::SafeName(name);
    for (qsizetype i = 0; i < safe.size(); ++i) {
        // Control characters and the backslash would make sha256sum escape
        // the line; a line break would end it; half a surrogate pair is no
        // UTF-8 at all.
        const QChar c = safe.at(i);
        if (c.isHighSurrogate() && i + 1 < safe.size() && safe.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        // Each such character is replaced in place, so the name keeps its length.
        if (c.unicode() < 0x20 || c == u'\\' || c.category() == QChar::Other_Control || c.isSurrogate())
            safe[i] = QLatin1Char('_');
    }
    // Long names are cut in the middle: the end keeps the suffix.
    if (safe.toUtf8().size() > kMaxNameBytes) {
        // The suffix is kept to at most 10 characters so that a long one cannot eat the whole
        // name.
        const QString suffix = QFileInfo(safe).suffix().left(10);
        QString stem = safe.left(safe.size() - (suffix.isEmpty() ? 0 : suffix.size() + 1));
        while (!stem.isEmpty() && (stem + suffix).toUtf8().size() > kMaxNameBytes - 1)
            stem.chop(1);
        // Chopping by QChar can leave half a surrogate pair at the end; that half is dropped too.
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
        safe = suffix.isEmpty() ? stem : stem + QLatin1Char('.') + suffix;
    }
    return QStringLiteral("files/%1-%2").arg(sha256.left(16), safe);
}

ArchiveExporter::Result ArchiveExporter::Export(CAdoConnection& connection, const QDate& from, const QDate& to,
                                                const QString& folder, const Progress& progress)
{
    Result result;
    // An invalid date, or an end before the start, is refused before the database is touched.
    if (!from.isValid() || !to.isValid() || to < from) {
        result.outcome = Outcome::BadRange;
        result.error = QStringLiteral("日期有误，截止日期不能早于起始日期");
        return result;
    }
    // Only the error text is set here; the outcome keeps Result's default.
    if (!QFileInfo(folder).isDir()) {
        result.error = QStringLiteral("文件夹不存在：%1").arg(folder);
        return result;
    }
    // Hidden, beside the packages: the moves at the end stay on one file
    // system, and a process killed meanwhile leaves only this.
    QTemporaryDir staging(QDir(folder).filePath(QStringLiteral(".kestrin-archive-XXXXXX")));
    if (!staging.isValid()) {
        result.error = QStringLiteral("无法在 %1 中写入：%2").arg(folder, staging.errorString());
        return result;
    }
    ExportRun exporting(connection, folder, progress, result);
    // On failure, Count has already filled in the outcome and the error through Fail.
    const std::optional<qint64> total = exporting.Count(from, to);
    if (!total)
        return result;
    if (*total == 0) {
        result.outcome = Outcome::NothingFound;
        result.error = QStringLiteral("%1 至 %2 没有登记的发票")
                           .arg(from.toString(QStringLiteral("yyyy-MM-dd")), to.toString(QStringLiteral("yyyy-MM-dd")));
        return result;
    }
    exporting.SetTotal(*total);
    // Months run from the first of `from`'s month, and each is clamped to the range. From the 15th
    // of one month to the 10th of the month after next gives three packages: the 15th to the
    // month's end, one whole month, and the 1st to the 10th.
    for (QDate month(from.year(), from.month(), 1); month <= to; month = month.addMonths(1)) {
        const QDate first = std::max(from, month);
        const QDate last = std::min(to, month.addMonths(1).addDays(-1));
        if (!exporting.Month(staging.path(), first, last)) {
            // The counts are cleared so that a failed export reports none. The partial packages
            // vanish with the staging folder.
            result.invoices = result.files = result.missingXml = 0;
            return result;
        }
    }
    if (exporting.Months().isEmpty()) {
        // Registered meanwhile under another day: nothing to package after all.
        result.outcome = Outcome::NothingFound;
        result.error = QStringLiteral("%1 至 %2 没有登记的发票")
                           .arg(from.toString(QStringLiteral("yyyy-MM-dd")), to.toString(QStringLiteral("yyyy-MM-dd")));
        return result;
    }
    // FileFailed is assumed unless Publish reports that a package already exists.
    Outcome failure = Outcome::FileFailed;
    if (!Publish(staging.path(), folder, exporting.Months(), result.packages, failure, result.error)) {
        result.outcome = failure;
        result.invoices = result.files = result.missingXml = 0;
        return result;
    }
    result.outcome = Outcome::Done;
    // The outcome stays Done even if journalling fails; that failure is reported only in
    // journalError.
    result.journalError = JournalError(connection, from, to, result);
    return result;
}
