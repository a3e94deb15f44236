#include "store/Journal.h"

#include "store/InvoiceLookup.h"
#include "store/InvoiceRowState.h"
#include "store/Sha256.h"
#include "store/StatementValue.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"
#include "text/Clock.h"

#include <QFile>
#include <QRegularExpression>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct KindNames {
    Journal::Kind kind;
    const char* key;
    const char16_t* name;
};

constexpr KindNames kKinds[] = {
    {Journal::Kind::Registered, "registered", u"登记"},
    {Journal::Kind::Imported, "imported", u"导入"},
    {Journal::Kind::FileRegistered, "file-registered", u"文件登记"},
    {Journal::Kind::Voided, "voided", u"作废"},
    {Journal::Kind::Restored, "restored", u"恢复"},
    {Journal::Kind::RemarkChanged, "remark-changed", u"修改备注"},
    {Journal::Kind::Exported, "exported", u"导出"},
    {Journal::Kind::Rekeyed, "rekeyed", u"更换密钥"},
    {Journal::Kind::SchemaUpgraded, "schema-upgraded", u"升级"},
    {Journal::Kind::Existing, "existing", u"升级前已登记"},
    {Journal::Kind::FileAttached, "file-attached", u"补存原件"},
    {Journal::Kind::ArchiveExported, "archive-exported", u"导出电子档案"},
    {Journal::Kind::RetentionSet, "retention-set", u"设置保管期限"},
    {Journal::Kind::FilePurged, "file-purged", u"清除原件"},
};

// Entries written by one statement: a few dozen rows of thirteen values.
constexpr size_t kEntriesPerInsert = 48;
// Invoices recorded by one batch entry: its text stays a few hundred KB.
constexpr int kMembersPerBatch = 1000;
// Room for a batch's members, set aside once: a member line is about 80
// characters, and a long remark takes more room only when it comes.
constexpr qsizetype kBatchCharacters = 100 * kMembersPerBatch;
// How a batch entry's text begins: its members' form (MemberText), so that
// one form can be told from another. The first form, length-prefixed
// fields, is still read.
const QString kBatchForm = QStringLiteral("members=2;");
const QString kLengthPrefixedBatchForm = QStringLiteral("members=1;");

const QString kColumns = QStringLiteral(
    "J_SEQ, J_KIND, J_TIME, J_OSUSER, J_DESK, J_DBUSER, J_CODE, J_NUMBER, J_BEFORE, J_AFTER, J_REASON, J_PREV, J_HASH");
const QString kOneRow = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Appends "name=length:value;" (the length in UTF-16 code units). Written
// for every entry appended and verified: no number text is allocated.
void AppendField(QString& text, const char* name, const QString& value)
{
    char length[24];
    const auto end = std::to_chars(length, length + sizeof length, value.size()).ptr;
    text += QLatin1String(name);
    text += QLatin1Char('=');
    text += QLatin1String(length, end);
    text += QLatin1Char(':');
    text += value;
    text += QLatin1Char(';');
}

QString Text(const engine::Recordset& row, int column)
{
    const engine::Variant value = row.Collect(column);
    return value.IsNull() ? QString() : value.ToText();
}

// The columns of a JOURNAL row, looked up once.
class EntryReader {
public:
    Journal::Entry Read(const engine::Recordset& row)
    {
        if (!m_ordinals) {
            static const char* const names[] = {"J_SEQ",    "J_KIND",   "J_TIME",  "J_OSUSER", "J_DESK",
                                                "J_DBUSER", "J_CODE",   "J_NUMBER", "J_BEFORE", "J_AFTER",
                                                "J_REASON", "J_PREV",   "J_HASH"};
            std::array<int, 13> ordinals;
            for (size_t i = 0; i < ordinals.size(); ++i)
                ordinals[i] = row.ColumnOrdinal(QLatin1String(names[i]));
            m_ordinals = ordinals;
        }
        const auto& at = *m_ordinals;
        Journal::Entry entry;
        entry.seq = row.Collect(at[0]).ToInteger();
        const QString kind = Text(row, at[1]);
        m_kindKnown = false;
        for (const KindNames& known : kKinds) {
            if (kind == QLatin1String(known.key)) {
                entry.kind = known.kind;
                m_kindKnown = true;
            }
        }
        m_kindText = kind;
        entry.time = Text(row, at[2]);
        entry.osUser = Text(row, at[3]);
        entry.desk = Text(row, at[4]);
        entry.dbUser = Text(row, at[5]);
        entry.code = Text(row, at[6]);
        entry.number = Text(row, at[7]);
        entry.before = Text(row, at[8]);
        entry.after = Text(row, at[9]);
        entry.reason = Text(row, at[10]);
        entry.prevHash = Text(row, at[11]);
        entry.hash = Text(row, at[12]);
        return entry;
    }
    // Whether the last entry read had a kind this program knows.
    bool KindKnown() const { return m_kindKnown; }
    const QString& KindText() const { return m_kindText; }

private:
    std::optional<std::array<int, 13>> m_ordinals;
    bool m_kindKnown = false;
    QString m_kindText;
};

quint64 Hash64(QStringView text, size_t seed)
{
    return qHash(text, seed);
}

// An invoice's code and number as two independent 64-bit hashes.
std::pair<quint64, quint64> KeyOf(QStringView code, QStringView number)
{
    QString text;
    text.reserve(code.size() + 1 + number.size());
    text += code;
    text += QChar(0);
    text += number;
    return {Hash64(text, size_t(0x9E3779B97F4A7C15ULL)), Hash64(text, size_t(0xC2B2AE3D27D4EB4FULL))};
}

QString InvoiceName(const QString& code, const QString& number)
{
    return code.isEmpty() ? QStringLiteral("发票（号码 %1）").arg(number)
                          : QStringLiteral("发票（代码 %1，号码 %2）").arg(code, number);
}

} // namespace

QString Journal::KindName(Kind kind)
{
    for (const KindNames& known : kKinds) {
        if (known.kind == kind)
            return QString::fromUtf16(known.name);
    }
    return QString();
}

QString Journal::KindKey(Kind kind)
{
    for (const KindNames& known : kKinds) {
        if (known.kind == kind)
            return QLatin1String(known.key);
    }
    return QString();
}

std::optional<Journal::Kind> Journal::KindFromText(const QString& text)
{
    for (const KindNames& known : kKinds) {
        if (text == QLatin1String(known.key) || text == QString::fromUtf16(known.name))
            return known.kind;
    }
    return std::nullopt;
}

bool Journal::IsInvoiceKind(Kind kind)
{
    return kind != Kind::Exported && kind != Kind::Rekeyed && kind != Kind::SchemaUpgraded
        && kind != Kind::ArchiveExported && kind != Kind::RetentionSet && kind != Kind::FilePurged;
}

QString Journal::ZeroHash()
{
    return QString(64, QLatin1Char('0'));
}

QString Journal::EntryText(const Entry& entry)
{
    QString text;
    text.reserve(256 + entry.before.size() + entry.after.size() + entry.reason.size());
    AppendField(text, "seq", QString::number(entry.seq));
    AppendField(text, "kind", KindKey(entry.kind));
    AppendField(text, "time", entry.time);
    AppendField(text, "osuser", entry.osUser);
    AppendField(text, "desk", entry.desk);
    AppendField(text, "dbuser", entry.dbUser);
    AppendField(text, "code", entry.code);
    AppendField(text, "number", entry.number);
    AppendField(text, "before", entry.before);
    AppendField(text, "after", entry.after);
    AppendField(text, "reason", entry.reason);
    return text;
}

QString Journal::HashOf(const Entry& entry)
{
    QString text = EntryText(entry);
    text += entry.prevHash;
    return QString::fromLatin1(Sha256Hex(text.toUtf8()));
}

QString Journal::TimeText(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Journal::FileReason(const QList<std::pair<QString, QString>>& sha256AndName)
{
    QStringList lines;
    for (const auto& [sha256, name] : sha256AndName) {
        // A line break in a name would start a line of its own, naming a
        // file that was never kept.
        QString oneLine = name;
        for (QChar& c : oneLine) {
            if (c.category() == QChar::Other_Control)
                c = QLatin1Char(' ');
        }
        lines << QStringLiteral("原件 SHA-256 %1 %2").arg(sha256, oneLine);
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList Journal::FilesOfReason(const QString& reason)
{
    static const QRegularExpression line(QStringLiteral("^原件 SHA-256 ([0-9a-f]{64}) "),
                                         QRegularExpression::MultilineOption);
    QStringList sums;
    for (auto match = line.globalMatch(reason); match.hasNext();)
        sums << match.next().captured(1);
    return sums;
}

const QString& Journal::InsertStatement()
{
    static const QString statement = QStringLiteral("INSERT INTO JOURNAL (%1) VALUES %2").arg(kColumns, kOneRow);
    return statement;
}

StatementValues Journal::ValuesOf(const Entry& entry)
{
    engine::Variant seq = engine::Variant::FromInteger(entry.seq);
    return {seq,
            StatementValue::Text(KindKey(entry.kind)),
            StatementValue::Text(entry.time),
            StatementValue::Text(entry.osUser),
            StatementValue::Text(entry.desk),
            StatementValue::Text(entry.dbUser),
            StatementValue::Text(entry.code),
            StatementValue::Text(entry.number),
            StatementValue::Text(entry.before),
            StatementValue::Text(entry.after),
            StatementValue::Text(entry.reason),
            StatementValue::Text(entry.prevHash),
            StatementValue::Text(entry.hash)};
}

std::optional<Journal::Head> Journal::ReadHead(CAdoConnection& connection, QString* error)
{
    if (!connection.OpenRecordset(QStringLiteral("SELECT J_SEQ, J_HASH FROM JOURNAL ORDER BY J_SEQ DESC LIMIT 1"))) {
        if (error)
            *error = QStringLiteral("无法读取日志：%1").arg(connection.LastError());
        return std::nullopt;
    }
    const auto recordset = connection.GetRecordset();
    Head head{0, ZeroHash()};
    try {
        if (!recordset->IsEOF()) {
            head.seq = recordset->Collect(0).ToInteger();
            head.hash = recordset->Collect(1).ToText();
        }
    } catch (const engine::EngineError& failure) {
        recordset->Close();
        if (error)
            *error = QStringLiteral("无法读取日志：%1").arg(failure.Description());
        return std::nullopt;
    }
    recordset->Close();
    return head;
}

Journal::Appender::Appender(CAdoConnection& connection, DeskIdentity identity)
    : m_connection(connection)
    , m_identity(std::move(identity))
{
}

bool Journal::Appender::Start(QString* error)
{
    // Two desks on a server: the second waits here until the first has
    // committed, and then reads the head the first one left.
    if (m_connection.IsServer()
        && !m_connection.Execute(QStringLiteral("LOCK TABLE JOURNAL IN SHARE ROW EXCLUSIVE MODE"))) {
        if (error)
            *error = QStringLiteral("无法锁定日志：%1").arg(m_connection.LastError());
        return false;
    }
    const std::optional<Head> head = ReadHead(m_connection, error);
    if (!head)
        return false;
    m_head = *head;
    m_time = TimeText(Clock::Now());
    m_registration = InvoiceRowState();
    m_registration.Set(InvoiceRowState::OpUser, m_identity.osUser);
    m_registration.Set(InvoiceRowState::OpDesk, m_identity.desk);
    m_registration.Set(InvoiceRowState::OpDbUser, m_identity.dbUser);
    m_registration.Set(InvoiceRowState::OpTime, m_time);
    m_started = true;
    m_pending.clear();
    m_batch.clear();
    m_batchMembers = 0;
    return true;
}

bool Journal::Appender::Append(Kind kind, const QString& code, const QString& number, const QString& before,
                               const QString& after, const QString& reason, QString* error)
{
    if (!m_started) {
        if (error)
            *error = QStringLiteral("日志未在事务开始时读取");
        return false;
    }
    Entry entry;
    entry.seq = m_head.seq + 1;
    entry.kind = kind;
    entry.time = m_time;
    entry.osUser = m_identity.osUser;
    entry.desk = m_identity.desk;
    entry.dbUser = m_identity.dbUser;
    entry.code = code;
    entry.number = number;
    entry.before = before;
    entry.after = after;
    entry.reason = reason;
    entry.prevHash = m_head.hash;
    entry.hash = HashOf(entry);
    m_head = {entry.seq, entry.hash};
    m_pending.push_back(std::move(entry));
    if (m_pending.size() >= kEntriesPerInsert)
        return WritePending(error);
    return true;
}

bool Journal::Appender::AppendMember(Kind kind, const InvoiceRowState& after, QString* error)
{
    if (after.SharesRegistration(m_registration)) {
        if (m_batchMembers > 0 && kind != m_batchKind && !CloseBatch(error))
            return false;
        m_batchKind = kind;
        if (m_batch.isEmpty()) {
            m_batch.reserve(kBatchForm.size() + kBatchCharacters);
            m_batch = kBatchForm;
        }
        if (after.AppendMemberLine(m_batch)) {
            if (++m_batchMembers >= kMembersPerBatch)
                return CloseBatch(error);
            return true;
        }
    }
    return Append(kind, after.Get(InvoiceRowState::Code), after.Get(InvoiceRowState::Number), QString(),
                  after.Text(), QString(), error);
}

bool Journal::Appender::CloseBatch(QString* error)
{
    if (m_batchMembers == 0)
        return true;
    const int members = std::exchange(m_batchMembers, 0);
    const QString after = std::exchange(m_batch, QString());
    // A batch's text is large: written at once rather than kept waiting.
    return Append(m_batchKind, QString(), QString(), QString(), after, BatchReason(members), error)
           && WritePending(error);
}

bool Journal::IsBatch(const Entry& entry)
{
    return IsInvoiceKind(entry.kind) && entry.number.isEmpty();
}

bool Journal::ForEachMember(const Entry& batch, const std::function<bool(const InvoiceRowState& state)>& each)
{
    const bool lengthPrefixed = batch.after.startsWith(kLengthPrefixedBatchForm);
    if ((!lengthPrefixed && !batch.after.startsWith(kBatchForm)) || batch.after.size() == kBatchForm.size())
        return false;
    InvoiceRowState shared;
    shared.Set(InvoiceRowState::OpUser, batch.osUser);
    shared.Set(InvoiceRowState::OpDesk, batch.desk);
    shared.Set(InvoiceRowState::OpDbUser, batch.dbUser);
    shared.Set(InvoiceRowState::OpTime, batch.time);
    const QStringView members =
        QStringView(batch.after).mid((lengthPrefixed ? kLengthPrefixedBatchForm : kBatchForm).size());
    return lengthPrefixed ? InvoiceRowState::ForEachLengthPrefixedMember(members, shared, each)
                          : InvoiceRowState::ForEachMember(members, shared, each);
}

QString Journal::BatchReason(int members)
{
    return QStringLiteral("批量%1张").arg(members);
}

bool Journal::Appender::Flush(QString* error)
{
    return CloseBatch(error) && WritePending(error);
}

bool Journal::Appender::WritePending(QString* error)
{
    if (m_pending.empty())
        return true;
    QString statement = QStringLiteral("INSERT INTO JOURNAL (%1) VALUES ").arg(kColumns);
    StatementValues values;
    values.reserve(qsizetype(m_pending.size() * 13));
    for (size_t i = 0; i < m_pending.size(); ++i) {
        if (i > 0)
            statement += QStringLiteral(", ");
        statement += kOneRow;
        values += ValuesOf(m_pending[i]);
    }
    const qsizetype count = qsizetype(m_pending.size());
    m_pending.clear();
    if (!m_connection.ExecuteInsert(statement, values) || m_connection.GetRecordCount() != count) {
        if (error)
            *error = QStringLiteral("无法写入日志：%1").arg(m_connection.LastError());
        return false;
    }
    return true;
}

namespace {

// One file entry of the journal that names a kept file, or its purge.
struct KeptFileKey {
    quint64 key1;
    quint64 key2;
    qint64 seq;
    bool seen;
    bool purged;
};

QString FileName(const QString& name, const QString& sha256)
{
    return QStringLiteral("原件库中的文件“%1”（SHA-256 %2）").arg(name, sha256);
}

// Every kept file against its SHA-256 and its size, and against the files
// the journal's entries name; every link to a kept file and a stored
// invoice. Empty when all is well, else the first problem.
QString VerifyVault(CAdoConnection& connection, std::vector<KeptFileKey>& named, qint64& files)
{
    std::sort(named.begin(), named.end(), [](const KeptFileKey& a, const KeptFileKey& b) {
        return std::tie(a.key1, a.key2, a.seq) < std::tie(b.key1, b.key2, b.seq);
    });
    if (!connection.OpenForwardRecordset(
            QStringLiteral("SELECT VF_SHA256, VF_NAME, VF_SIZE, VF_CONTENT FROM VAULT_FILE")))
        return QStringLiteral("无法读取原件库：%1").arg(connection.LastError());
    {
        const auto recordset = connection.GetRecordset();
        QString problem;
        try {
            for (; problem.isEmpty() && !recordset->IsEOF(); recordset->MoveNext()) {
                const QString sha256 = Text(*recordset, 0);
                const QString name = Text(*recordset, 1);
                const QByteArray content = recordset->Collect(3).ToBytes();
                ++files;
                const auto [key1, key2] = KeyOf(sha256, QString());
                auto at = std::lower_bound(named.begin(), named.end(), std::make_pair(key1, key2),
                                           [](const KeptFileKey& e, const std::pair<quint64, quint64>& k) {
                                               return std::tie(e.key1, e.key2) < std::tie(k.first, k.second);
                                           });
                // The entries of one file are in journal order: the last decides
                // whether it must be kept (registered) or gone (purged).
                const KeptFileKey* last = nullptr;
                for (auto it = at; it != named.end() && it->key1 == key1 && it->key2 == key2; ++it)
                    last = &*it;
                if (QString::fromLatin1(Sha256Hex(content)) != sha256)
                    problem = QStringLiteral("%1的内容被改动过").arg(FileName(name, sha256));
                else if (recordset->Collect(2).ToInteger() != content.size())
                    problem = QStringLiteral("%1的大小与记载的不符").arg(FileName(name, sha256));
                else if (!last)
                    problem = QStringLiteral("%1在日志中没有记录").arg(FileName(name, sha256));
                else if (last->purged)
                    problem = QStringLiteral("%1已按日志第 %2 条清除，却仍在原件库中").arg(FileName(name, sha256)).arg(last->seq);
                for (; at != named.end() && at->key1 == key1 && at->key2 == key2; ++at)
                    at->seen = true;
            }
        } catch (const engine::EngineError& failure) {
            problem = QStringLiteral("无法读取原件库：%1").arg(failure.Description());
        }
        recordset->Close();
        if (!problem.isEmpty())
            return problem;
    }
    // A file not kept is missing unless its last entry is its purge.
    for (size_t i = 0; i < named.size(); ++i) {
        const KeptFileKey& file = named[i];
        const bool lastOfFile = i + 1 == named.size() || named[i + 1].key1 != file.key1 || named[i + 1].key2 != file.key2;
        if (lastOfFile && !file.seen && !file.purged)
            return QStringLiteral("日志第 %1 条记载的原件不在原件库中（被删除）").arg(file.seq);
    }
    // Links that lead nowhere: to a file or an invoice that is not there.
    if (!connection.OpenRecordset(QStringLiteral(
            "SELECT VL_SHA256, VL_NUMBER FROM VAULT_LINK WHERE NOT EXISTS "
            "(SELECT 1 FROM VAULT_FILE WHERE VF_SHA256 = VL_SHA256) OR NOT EXISTS "
            "(SELECT 1 FROM INVOICE WHERE INV_CODE = VL_CODE AND INV_NUMBER = VL_NUMBER) LIMIT 1")))
        return QStringLiteral("无法读取原件库：%1").arg(connection.LastError());
    const auto links = connection.GetRecordset();
    QString problem;
    try {
        if (!links->IsEOF())
            problem = QStringLiteral("原件库中号码 %1 的原件（SHA-256 %2）所属的文件或发票不存在")
                          .arg(Text(*links, 1), Text(*links, 0));
    } catch (const engine::EngineError& failure) {
        problem = QStringLiteral("无法读取原件库：%1").arg(failure.Description());
    }
    links->Close();
    return problem;
}

// The invoice of entry `seq` that has no row: the entry's own, or the
// first member of a batch entry that is not stored.
QString MissingInvoiceName(CAdoConnection& connection, qint64 seq)
{
    QString name = QStringLiteral("发票");
    if (!connection.OpenRecordset(QStringLiteral("SELECT J_CODE, J_NUMBER, J_AFTER FROM JOURNAL WHERE J_SEQ = ?"),
                                  {engine::Variant::FromInteger(seq)}))
        return name;
    Journal::Entry entry;
    {
        const auto recordset = connection.GetRecordset();
        try {
            if (!recordset->IsEOF()) {
                entry.code = Text(*recordset, 0);
                entry.number = Text(*recordset, 1);
                entry.after = Text(*recordset, 2);
            }
        } catch (const engine::EngineError&) {
        }
        recordset->Close();
    }
    if (!entry.number.isEmpty())
        return InvoiceName(entry.code, entry.number);
    Journal::ForEachMember(entry, [&](const InvoiceRowState& state) {
        const QString& code = state.Get(InvoiceRowState::Code);
        const QString& number = state.Get(InvoiceRowState::Number);
        if (InvoiceLookup::Find(connection, code, number).outcome != InvoiceLookup::Outcome::NotFound)
            return true;
        name = InvoiceName(code, number);
        return false;
    });
    return name;
}

} // namespace

Journal::Verification Journal::Verify(CAdoConnection& connection, const std::optional<Head>& expected)
{
    Verification result;
    // One consistent view: another desk's change between reading the
    // journal and reading the rows would look like a mismatch.
    const bool inTransaction = connection.BeginTrans();
    if (inTransaction && connection.IsServer())
        connection.Execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    const auto finish = [&](bool ok, const QString& problem) {
        if (inTransaction)
            connection.RollbackTrans();
        result.ok = ok;
        result.problem = problem;
        return result;
    };

    struct Expected {
        quint64 key1;
        quint64 key2;
        quint64 state;
        qint64 seq;
        bool seen;
    };
    std::vector<Expected> invoices;
    // The files the journal says were kept, by their SHA-256.
    std::vector<KeptFileKey> files;

    if (!connection.OpenForwardRecordset(QStringLiteral("SELECT * FROM JOURNAL ORDER BY J_SEQ")))
        return finish(false, QStringLiteral("无法读取日志：%1").arg(connection.LastError()));
    {
        const auto recordset = connection.GetRecordset();
        EntryReader reader;
        QString previous = ZeroHash();
        qint64 seq = 0;
        bool expectedSeen = !expected || expected->seq == 0;
        try {
            for (; !recordset->IsEOF(); recordset->MoveNext()) {
                const Entry entry = reader.Read(*recordset);
                ++result.entries;
                QString problem;
                if (entry.seq != seq + 1) {
                    problem = entry.seq > seq + 1
                                  ? QStringLiteral("日志第 %1 条之后缺少第 %2 条（下一条为第 %3 条）")
                                        .arg(seq).arg(seq + 1).arg(entry.seq)
                                  : QStringLiteral("日志第 %1 条的序号有误").arg(entry.seq);
                } else if (!reader.KindKnown()) {
                    problem = QStringLiteral("日志第 %1 条的类别“%2”无法识别").arg(entry.seq).arg(reader.KindText());
                } else if (entry.prevHash != previous) {
                    problem = QStringLiteral("日志第 %1 条与前一条的链接不符（前一条被改动或删除）").arg(entry.seq);
                } else if (HashOf(entry) != entry.hash) {
                    problem = QStringLiteral("日志第 %1 条（%2）的内容被改动过").arg(entry.seq).arg(KindName(entry.kind));
                } else if (expected && entry.seq == expected->seq) {
                    expectedSeen = true;
                    if (entry.hash != expected->hash)
                        problem = QStringLiteral("日志第 %1 条与导出时记下的日志头不符：日志被整体改写过")
                                      .arg(entry.seq);
                }
                if (!problem.isEmpty()) {
                    recordset->Close();
                    return finish(false, problem);
                }
                if (entry.kind == Kind::FileRegistered || entry.kind == Kind::FileAttached) {
                    for (const QString& sum : FilesOfReason(entry.reason)) {
                        const auto [key1, key2] = KeyOf(sum, QString());
                        files.push_back({key1, key2, entry.seq, false, false});
                    }
                } else if (entry.kind == Kind::FilePurged) {
                    for (const QString& sum : FilesOfReason(entry.before)) {
                        const auto [key1, key2] = KeyOf(sum, QString());
                        files.push_back({key1, key2, entry.seq, false, true});
                    }
                }
                if (IsBatch(entry)) {
                    const bool readable = ForEachMember(entry, [&](const InvoiceRowState& state) {
                        const auto [key1, key2] =
                            KeyOf(state.Get(InvoiceRowState::Code), state.Get(InvoiceRowState::Number));
                        invoices.push_back({key1, key2, Hash64(state.Text(), 0x51ED270B), entry.seq, false});
                        return true;
                    });
                    if (!readable)
                        return finish(false, QStringLiteral("日志第 %1 条（%2）记载的发票无法读出")
                                                 .arg(entry.seq).arg(KindName(entry.kind)));
                } else if (IsInvoiceKind(entry.kind)) {
                    const auto [key1, key2] = KeyOf(entry.code, entry.number);
                    invoices.push_back({key1, key2, Hash64(entry.after, 0x51ED270B), entry.seq, false});
                }
                previous = entry.hash;
                seq = entry.seq;
            }
        } catch (const engine::EngineError& failure) {
            recordset->Close();
            return finish(false, QStringLiteral("无法读取日志：%1").arg(failure.Description()));
        }
        recordset->Close();
        if (!expectedSeen)
            return finish(false, QStringLiteral("日志只有 %1 条，导出时已有 %2 条：日志被截短或整体改写过")
                                     .arg(seq).arg(expected->seq));
        if (seq == 0)
            return finish(false, QStringLiteral("日志是空的"));
    }

    // The last entry of each invoice decides what its row must be.
    std::stable_sort(invoices.begin(), invoices.end(), [](const Expected& a, const Expected& b) {
        return std::tie(a.key1, a.key2) < std::tie(b.key1, b.key2);
    });
    {
        size_t kept = 0;
        for (size_t i = 0; i < invoices.size(); ++i) {
            if (i + 1 < invoices.size() && invoices[i + 1].key1 == invoices[i].key1
                && invoices[i + 1].key2 == invoices[i].key2)
                continue;
            invoices[kept++] = invoices[i];
        }
        invoices.resize(kept);
        invoices.shrink_to_fit();
    }

    if (!connection.OpenForwardRecordset(QStringLiteral("SELECT * FROM INVOICE")))
        return finish(false, QStringLiteral("无法读取发票：%1").arg(connection.LastError()));
    {
        const auto recordset = connection.GetRecordset();
        InvoiceRowState::Reader reader;
        try {
            for (; !recordset->IsEOF(); recordset->MoveNext()) {
                const InvoiceRowState row = reader.Read(*recordset);
                ++result.rows;
                const QString& code = row.Get(InvoiceRowState::Code);
                const QString& number = row.Get(InvoiceRowState::Number);
                const auto [key1, key2] = KeyOf(code, number);
                const auto at = std::lower_bound(invoices.begin(), invoices.end(), std::make_pair(key1, key2),
                                                 [](const Expected& e, const std::pair<quint64, quint64>& k) {
                                                     return std::tie(e.key1, e.key2) < std::tie(k.first, k.second);
                                                 });
                QString problem;
                if (at == invoices.end() || at->key1 != key1 || at->key2 != key2)
                    problem = QStringLiteral("%1在日志中没有记录").arg(InvoiceName(code, number));
                else if (at->seen)
                    problem = QStringLiteral("%1在登记簿中出现了不止一次").arg(InvoiceName(code, number));
                else if (Hash64(row.Text(), 0x51ED270B) != at->state)
                    problem = QStringLiteral("%1的数据与日志第 %2 条记载的不符").arg(InvoiceName(code, number)).arg(at->seq);
                if (!problem.isEmpty()) {
                    recordset->Close();
                    return finish(false, problem);
                }
                at->seen = true;
            }
        } catch (const engine::EngineError& failure) {
            recordset->Close();
            return finish(false, QStringLiteral("无法读取发票：%1").arg(failure.Description()));
        }
        recordset->Close();
    }
    qint64 missing = 0;
    for (const Expected& invoice : invoices) {
        if (!invoice.seen && (missing == 0 || invoice.seq < missing))
            missing = invoice.seq;
    }
    if (missing != 0)
        return finish(false, QStringLiteral("日志第 %1 条记载的%2在登记簿中不存在（被删除）")
                                 .arg(missing)
                                 .arg(MissingInvoiceName(connection, missing)));
    const QString vaultProblem = VerifyVault(connection, files, result.files);
    if (!vaultProblem.isEmpty())
        return finish(false, vaultProblem);
    return finish(true, QString());
}

namespace {

// A text matched literally by LIKE … ESCAPE '!'.
QString LikeEscaped(const QString& text)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'!')
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return escaped;
}

// Hands `sink` the batch entry's members that match the filter's invoice,
// each as an entry of its own under the batch's seq, with the member's
// state as its after. False when the sink asked to stop.
bool EachMemberOf(const Journal::Entry& batch, const Journal::Filter& filter,
                  const std::function<bool(const Journal::Entry&)>& sink)
{
    bool more = true;
    Journal::ForEachMember(batch, [&](const InvoiceRowState& state) {
        const QString& code = state.Get(InvoiceRowState::Code);
        const QString& number = state.Get(InvoiceRowState::Number);
        if ((!filter.code.isEmpty() && code != filter.code) || (!filter.number.isEmpty() && number != filter.number))
            return true;
        Journal::Entry member = batch;
        member.code = code;
        member.number = number;
        member.after = state.Text();
        more = sink(member);
        return more;
    });
    return more;
}

} // namespace

QString Journal::List(CAdoConnection& connection, const Filter& filter, const std::function<bool(const Entry&)>& sink)
{
    QString statement = QStringLiteral("SELECT * FROM JOURNAL WHERE 1 = 1");
    StatementValues values;
    if (!filter.osUser.isEmpty()) {
        statement += QStringLiteral(" AND J_OSUSER = ?");
        values << StatementValue::Text(filter.osUser);
    }
    if (filter.from.isValid()) {
        statement += QStringLiteral(" AND J_TIME >= ?");
        values << StatementValue::Text(TimeText(filter.from));
    }
    if (filter.to.isValid()) {
        statement += QStringLiteral(" AND J_TIME <= ?");
        values << StatementValue::Text(TimeText(filter.to));
    }
    // An invoice's entries: its own, and the batch entries that hold its
    // state; the pattern (the code before the number, as both forms of
    // members write them) only narrows the batches read, each member is
    // matched below.
    const bool byInvoice = !filter.code.isEmpty() || !filter.number.isEmpty();
    if (byInvoice) {
        QString own = QStringLiteral("1 = 1");
        QString pattern = QStringLiteral("%");
        StatementValues ownValues;
        if (!filter.code.isEmpty()) {
            own += QStringLiteral(" AND J_CODE = ?");
            ownValues << StatementValue::Text(filter.code);
            pattern += LikeEscaped(filter.code) + QLatin1Char('%');
        }
        if (!filter.number.isEmpty()) {
            own += QStringLiteral(" AND J_NUMBER = ?");
            ownValues << StatementValue::Text(filter.number);
            pattern += LikeEscaped(filter.number) + QLatin1Char('%');
        }
        statement += QStringLiteral(" AND ((%1) OR (J_NUMBER = '' AND J_AFTER LIKE ? ESCAPE '!'))").arg(own);
        values << ownValues << StatementValue::Text(pattern);
    }
    if (filter.kind) {
        statement += QStringLiteral(" AND J_KIND = ?");
        values << StatementValue::Text(KindKey(*filter.kind));
    }
    statement += QStringLiteral(" ORDER BY J_SEQ");
    if (!connection.OpenForwardRecordset(statement, values))
        return QStringLiteral("无法读取日志：%1").arg(connection.LastError());
    const auto recordset = connection.GetRecordset();
    EntryReader reader;
    try {
        for (bool more = true; more && !recordset->IsEOF(); recordset->MoveNext()) {
            const Entry entry = reader.Read(*recordset);
            more = byInvoice && IsBatch(entry) ? EachMemberOf(entry, filter, sink) : sink(entry);
        }
    } catch (const engine::EngineError& failure) {
        recordset->Close();
        return QStringLiteral("无法读取日志：%1").arg(failure.Description());
    }
    recordset->Close();
    return QString();
}

bool Journal::WriteHeadFile(const QString& path, const Head& head, QString* error)
{
    // Written under a hidden name of its own, forced to disk and renamed
    // over the head's name in one step: a process killed meanwhile leaves a
    // hidden ".…part" file at most, never half a head.
    const QFileInfo target(path);
    QTemporaryFile file(target.dir().filePath(QStringLiteral(".%1-XXXXXX.part").arg(target.fileName())));
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("无法写入日志头文件 %1：%2").arg(path, why);
        return false;
    };
    if (!file.open())
        return fail(file.errorString());
    const QByteArray line = QStringLiteral("%1 %2\n").arg(head.seq).arg(head.hash).toLatin1();
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(line) != line.size()
        || !file.flush() || ::fsync(file.handle()) != 0)
        return fail(file.errorString());
    file.close();
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    file.setAutoRemove(false);
    // The new name survives a power cut only with its folder on disk.
    if (const int folder = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

std::optional<Journal::Head> Journal::ReadHeadFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取日志头文件 %1：%2").arg(path, file.errorString());
        return std::nullopt;
    }
    // One short line; anything longer is no head file.
    const QByteArray text = file.read(200);
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,18}) ([0-9a-f]{64})\\s*$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(text));
    if (!match.hasMatch() || !file.atEnd()) {
        if (error)
            *error = QStringLiteral("日志头文件 %1 的格式有误，应为一行“序号 散列”").arg(path);
        return std::nullopt;
    }
    return Head{match.captured(1).toLongLong(), match.captured(2)};
}
