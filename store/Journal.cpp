/*
 * Keeps the register's journal as a hash chain: each entry's hash covers its own length-prefixed
 * fields plus the previous entry's hash, so changing or dropping any entry changes every hash
 * after it. An Appender is started inside a transaction, where it reads the current head (locking
 * the table first on a server). Each Append then chains one more entry onto that head in memory
 * and writes them 48 rows to a statement. AppendMember folds invoices that share the appender's
 * registration into batch entries of up to 1000 members. Flush writes whatever remains. List reads
 * entries back through filters and splits batches into their members, and the head file keeps a
 * copy of the last seq and hash on disk.
 */
#include "store/Journal.h"

#include "store/InvoiceRowState.h"
#include "store/JournalEntryReader.h"
#include "store/JournalVerifier.h"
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

#include <charconv>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Pairs each kind with its key, which is stored in J_KIND and hashed into every entry, and with
// its Chinese name, which is only shown.
struct KindNames {
    Journal::Kind kind;
    const char* key;
    const char16_t* name;
};

// Every lookup below scans this table in order; a kind missing from it gets an empty key and an
// empty name.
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

// The thirteen columns in the order ValuesOf produces its values; kOneRow holds one placeholder
// for each of them.
const QString kColumns = QStringLiteral(
    "J_SEQ, J_KIND, J_TIME, J_OSUSER, J_DESK, J_DBUSER, J_CODE, J_NUMBER, J_BEFORE, J_AFTER, J_REASON, J_PREV, J_HASH");
const QString kOneRow = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Appends "name=length:value;" (the length in UTF-16 code units). Written
// for every entry appended and verified: no number text is allocated.
void AppendField(QString& text, const char* name, const QString& value)
{
    // Twenty-four characters hold any 64-bit length. For example, AppendField(text, "seq", "5")
    // appends "seq=1:5;".
    char length[24];
    const auto end = std::to_chars(length, length + sizeof length, value.size()).ptr;
    text += QLatin1String(name);
    text += QLatin1Char('=');
    text += QLatin1String(length, end);
    text += QLatin1Char(':');
    text += value;
    text += QLatin1Char(';');
}

} // namespace

// Gives an empty text for a kind missing from kKinds.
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

// Only the stored key matches here; KindFromText below also takes the Chinese name, for text a
// person typed.
std::optional<Journal::Kind> Journal::KindFromKey(const QString& key)
{
    for (const KindNames& known : kKinds) {
        if (key == QLatin1String(known.key))
            return known.kind;
    }
    return std::nullopt;
}

std::optional<Journal::Kind> Journal::KindFromText(const QString& text)
{
    for (const KindNames& known : kKinds) {
        if (text == QLatin1String(known.key) || text == QString::fromUtf16(known.name))
            return known.kind;
    }
    return std::nullopt;
}

// The kinds listed here are events of the whole register; every other kind concerns invoices, and
// only those can be batch entries.
bool Journal::IsInvoiceKind(Kind kind)
{
    return kind != Kind::Exported && kind != Kind::Rekeyed && kind != Kind::SchemaUpgraded
        && kind != Kind::ArchiveExported && kind != Kind::RetentionSet && kind != Kind::FilePurged;
}

// Sixty-four '0' characters: the prevHash of the first entry, and the hash of the head of an empty
// journal.
QString Journal::ZeroHash()
{
    return QString(64, QLatin1Char('0'));
}

// Neither prevHash nor hash is part of this text. Because every field is length-prefixed, a field
// value containing ';' or '=' cannot shift the field boundaries.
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

// SHA-256 in hex of the UTF-8 entry text followed by the previous hash, which ties each entry to
// the whole chain before it.
QString Journal::HashOf(const Entry& entry)
{
    QString text = EntryText(entry);
    text += entry.prevHash;
    return QString::fromLatin1(Sha256Hex(text.toUtf8()));
}

QString Journal::TimeText(const QDateTime& when)
{
    // Second precision, zero-padded, so comparing the texts as strings gives the same order as
    // comparing the times; List's J_TIME bounds rely on this.
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Gives one line per file, in the form "原件 SHA-256 <hex> <name>". FilesOfReason reads these lines
// back.
QString Journal::FileReason(const QList<std::pair<QString, QString>>& sha256AndName)
{
    QStringList lines;
    for (const auto& [sha256, name] : sha256AndName) {
        // A line break in a name would start a line of its own, naming a
        // file that was never kept.
        QString oneLine = name;
        // Replaces every control character, not only line breaks, with a space.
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
    // The multiline option lets '^' match at each line start. Only lowercase 64-digit hex followed
    // by a space counts, so the name is never captured.
    static const QRegularExpression line(QStringLiteral("^原件 SHA-256 ([0-9a-f]{64}) "),
                                         QRegularExpression::MultilineOption);
    QStringList sums;
    for (auto match = line.globalMatch(reason); match.hasNext();)
        sums << match.next().captured(1);
    return sums;
}

const QString& Journal::InsertStatement()
{
    // Built once; it serves the single-row insert of CreateInvoiceSchema.
    static const QString statement = QStringLiteral("INSERT INTO JOURNAL (%1) VALUES %2").arg(kColumns, kOneRow);
    return statement;
}

StatementValues Journal::ValuesOf(const Entry& entry)
{
    // The seq is bound as an integer and the other twelve values as text, in kColumns order.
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
    // Reads only the row with the highest seq.
    if (!connection.OpenRecordset(QStringLiteral("SELECT J_SEQ, J_HASH FROM JOURNAL ORDER BY J_SEQ DESC LIMIT 1"))) {
        if (error)
            *error = QStringLiteral("无法读取日志：%1").arg(connection.LastError());
        return std::nullopt;
    }
    const auto recordset = connection.GetRecordset();
    // An empty journal yields seq 0 and the zero hash, so its first entry gets seq 1 and chains to
    // ZeroHash, just as CreationEntry does.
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

// Must run inside the transaction that writes the entries and before any Append; calling it again
// discards everything pending and the open batch.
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
    // One timestamp for every entry this appender writes, so that batch members and their entry
    // agree on the registration time.
    m_time = TimeText(Clock::Now());
    // Holds only the four registration fields. AppendMember compares each invoice with it to
    // decide whether the invoice can join a batch.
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
    // Without Start there is no head to chain to.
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
    // The head advances before anything is written, so the next Append chains to this entry while
    // it still waits in memory.
    m_head = {entry.seq, entry.hash};
    m_pending.push_back(std::move(entry));
    // The 48th pending entry triggers one multi-row insert; fewer wait for the next trigger or for
    // Flush.
    if (m_pending.size() >= kEntriesPerInsert)
        return WritePending(error);
    return true;
}

bool Journal::Appender::AppendMember(Kind kind, const InvoiceRowState& after, QString* error)
{
    // An invoice joins a batch only when it was registered by this appender's user, desk and
    // database user at its time, and is not voided.
    if (after.SharesRegistration(m_registration)) {
        // A batch holds one kind only, so a change of kind first writes the batch collected so
        // far.
        if (m_batchMembers > 0 && kind != m_batchKind && !CloseBatch(error))
            return false;
        m_batchKind = kind;
        // A new batch starts with the form marker so that readers can tell the member format.
        if (m_batch.isEmpty()) {
            m_batch.reserve(kBatchForm.size() + kBatchCharacters);
            m_batch = kBatchForm;
        }
        // When the line is refused, m_batch is left unchanged and the invoice falls through to an
        // entry of its own below.
        if (after.AppendMemberLine(m_batch)) {
            // At 1000 members the batch becomes an entry and is written.
            if (++m_batchMembers >= kMembersPerBatch)
                return CloseBatch(error);
            return true;
        }
    }
    // An invoice's own entry: its code and number in the columns, with its full state as after.
    return Append(kind, after.Get(InvoiceRowState::Code), after.Get(InvoiceRowState::Number), QString(),
                  after.Text(), QString(), error);
}

bool Journal::Appender::CloseBatch(QString* error)
{
    if (m_batchMembers == 0)
        return true;
    // The count and the text are reset before Append, so the next member starts a new batch.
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
    // Both forms accept their prefix. A text that is only the prefix holds no member and is
    // refused; both prefixes have the same length, ten characters.
    const bool lengthPrefixed = batch.after.startsWith(kLengthPrefixedBatchForm);
    if ((!lengthPrefixed && !batch.after.startsWith(kBatchForm)) || batch.after.size() == kBatchForm.size())
        return false;
    // Member lines leave out the registration, so it is rebuilt from the batch entry's own
    // identity and time.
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
    // For example, a batch of 1000 members gives "批量1000张".
    return QStringLiteral("批量%1张").arg(members);
}

bool Journal::Appender::Flush(QString* error)
{
    // The open batch is closed first, because closing it appends one more entry to the pending
    // ones.
    return CloseBatch(error) && WritePending(error);
}

bool Journal::Appender::WritePending(QString* error)
{
    if (m_pending.empty())
        return true;
    // All pending entries go into one INSERT with one row of thirteen placeholders each, at most
    // 48 rows.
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
    // A row count other than the number of entries sent counts as failure, as does a failed
    // statement.
    if (!m_connection.ExecuteInsert(statement, values) || m_connection.GetRecordCount() != count) {
        if (error)
            *error = QStringLiteral("无法写入日志：%1").arg(m_connection.LastError());
        return false;
    }
    return true;
}

Journal::Verification Journal::Verify(CAdoConnection& connection, const std::optional<Head>& expected)
{
    return JournalVerifier(connection, expected).Run();
}

namespace {

// A text matched literally by LIKE … ESCAPE '!'.
QString LikeEscaped(const QString& text)
{
    // '!' is the ESCAPE character, so it is doubled as well. For example, "12_3" becomes "12!_3",
    // and LIKE then matches the underscore literally.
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
    // Stays true when no member matched, so the listing goes on to the next entry.
    bool more = true;
    Journal::ForEachMember(batch, [&](const InvoiceRowState& state) {
        const QString& code = state.Get(InvoiceRowState::Code);
        const QString& number = state.Get(InvoiceRowState::Number);
        // An empty code or number in the filter matches any member.
        if ((!filter.code.isEmpty() && code != filter.code) || (!filter.number.isEmpty() && number != filter.number))
            return true;
        // The copy keeps the batch's seq, kind, time, identity and reason.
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
    // "1 = 1" lets every filter below add itself with " AND …".
    QString statement = QStringLiteral("SELECT * FROM JOURNAL WHERE 1 = 1");
    StatementValues values;
    if (!filter.osUser.isEmpty()) {
        statement += QStringLiteral(" AND J_OSUSER = ?");
        values << StatementValue::Text(filter.osUser);
    }
    // J_TIME is text in TimeText's form, so comparing strings compares the times.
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
        // Batch entries are the rows with an empty J_NUMBER. For example, code 044 and number 123
        // give the pattern "%044%123%".
        statement += QStringLiteral(" AND ((%1) OR (J_NUMBER = '' AND J_AFTER LIKE ? ESCAPE '!'))").arg(own);
        values << ownValues << StatementValue::Text(pattern);
    }
    if (filter.kind) {
        statement += QStringLiteral(" AND J_KIND = ?");
        values << StatementValue::Text(KindKey(*filter.kind));
    }
    statement += QStringLiteral(" ORDER BY J_SEQ");
    // A forward-only cursor: entries are handed to the sink one at a time, so the listing is never
    // held in memory all at once.
    if (!connection.OpenForwardRecordset(statement, values))
        return QStringLiteral("无法读取日志：%1").arg(connection.LastError());
    const auto recordset = connection.GetRecordset();
    JournalEntryReader reader;
    try {
        for (bool more = true; more && !recordset->IsEOF(); recordset->MoveNext()) {
            const Entry entry = reader.Read(*recordset);
            // Without an invoice filter, a batch entry reaches the sink whole, with its members'
            // text as after.
            more = byInvoice && IsBatch(entry) ? EachMemberOf(entry, filter, sink) : sink(entry);
        }
    } catch (const engine::EngineError& failure) {
        recordset->Close();
        // The result is an error text, and an empty text on success.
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
    // The temporary file lies in the target's folder, so the rename below stays within one file
    // system.
    QTemporaryFile file(target.dir().filePath(QStringLiteral(".%1-XXXXXX.part").arg(target.fileName())));
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("无法写入日志头文件 %1：%2").arg(path, why);
        return false;
    };
    if (!file.open())
        return fail(file.errorString());
    // For example, seq 42 with its hash gives "42 <64 hex>\n"; ReadHeadFile expects exactly this
    // form.
    const QByteArray line = QStringLiteral("%1 %2\n").arg(head.seq).arg(head.hash).toLatin1();
    // Readable and writable by the owner only. fsync puts the bytes on disk before the rename
    // makes them the head.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(line) != line.size()
        || !file.flush() || ::fsync(file.handle()) != 0)
        return fail(file.errorString());
    file.close();
    // rename replaces an existing head file in one step.
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // The temporary name no longer exists after the rename, so the object must not try to remove
    // it.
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
    // Up to 18 digits, which always fits in a long long, a space, then 64 lowercase hex digits;
    // trailing white space such as the line break is allowed.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,18}) ([0-9a-f]{64})\\s*$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(text));
    if (!match.hasMatch() || !file.atEnd()) {
        if (error)
            *error = QStringLiteral("日志头文件 %1 的格式有误，应为一行“序号 散列”").arg(path);
        return std::nullopt;
    }
    // The digits have already been checked, so toLongLong cannot fail here.
    return Head{match.captured(1).toLongLong(), match.captured(2)};
}
