/*
 * Checks the register against its journal and the file vault in one pass over each table. Run
 * reads JOURNAL in J_SEQ order, validating each entry's seq, kind, link and hash. It notes every
 * invoice an entry records as two 64-bit key hashes plus a hash of its state, and every file an
 * entry names as key hashes with the entry's seq. It then keeps only each invoice's last state,
 * matches every INVOICE row against it, and looks for invoices left unseen. Finally it sorts the
 * file notes and checks VAULT_FILE contents, files that should be kept, and VAULT_LINK rows. Each
 * step runs only if the steps before it found nothing, and the first problem found becomes the
 * result.
 */
#include "store/JournalVerifier.h"

#include "store/CAdoConnection.h"
#include "store/InvoiceLookup.h"
#include "store/InvoiceRowState.h"
#include "store/JournalEntryReader.h"
#include "store/JournalledTransaction.h"
#include "store/Sha256.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace {

// The seed of the hash that stands for an invoice's state.
constexpr size_t kStateSeed = 0x51ED270B;

quint64 Hash64(QStringView text, size_t seed)
{
    return qHash(text, seed);
}

// An invoice's code and number as two independent 64-bit hashes.
std::pair<quint64, quint64> KeyOf(QStringView code, QStringView number)
{
    // The NUL between code and number keeps pairs such as ("12","3") and ("1","23") apart. Two
    // keys count as equal only when both seeded hashes match, so a clash in one hash alone does
    // not merge two invoices.
    QString text;
    text.reserve(code.size() + 1 + number.size());
    text += code;
    text += QChar(0);
    text += number;
    return {Hash64(text, size_t(0x9E3779B97F4A7C15ULL)), Hash64(text, size_t(0xC2B2AE3D27D4EB4FULL))};
}

// The first of the sorted `keys` at or after `key`.
template <typename Key>
typename std::vector<Key>::iterator LowerBound(std::vector<Key>& keys, const std::pair<quint64, quint64>& key)
{
    // Serves both m_invoices and m_files, so each vector must already be sorted by (key1, key2)
    // before it is searched.
    return std::lower_bound(keys.begin(), keys.end(), key, [](const Key& e, const std::pair<quint64, quint64>& k) {
        return std::tie(e.key1, e.key2) < std::tie(k.first, k.second);
    });
}

// An empty code gives the wording that names the number alone.
QString InvoiceName(const QString& code, const QString& number)
{
    return code.isEmpty() ? QStringLiteral("发票（号码 %1）").arg(number)
                          : QStringLiteral("发票（代码 %1，号码 %2）").arg(code, number);
}

QString FileName(const QString& name, const QString& sha256)
{
    return QStringLiteral("原件库中的文件“%1”（SHA-256 %2）").arg(name, sha256);
}

} // namespace

JournalVerifier::JournalVerifier(CAdoConnection& connection, const std::optional<Journal::Head>& expected)
    : m_connection(connection)
    , m_expected(expected)
{
}

Journal::Verification JournalVerifier::Run()
{
    // One consistent view: another desk's change between reading the
    // journal and reading the rows would look like a mismatch. Nothing is
    // written, so the view is rolled back as Run returns; the check goes on
    // without one when it cannot begin.
    JournalledTransaction view(m_connection, DeskIdentity());
    const bool inTransaction = !view.BeginTransaction();
    if (inTransaction && m_connection.IsServer())
        m_connection.Execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));

    QString problem = CheckChain();
    // KeepLastStates must come before CheckRows because RowProblem's binary search needs
    // m_invoices sorted, with one element per invoice.
    if (problem.isEmpty()) {
        KeepLastStates();
        problem = CheckRows();
    }
    // CheckNoneMissing depends on the seen flags that CheckRows set through RowProblem, so the two
    // must run in this order.
    if (problem.isEmpty())
        problem = CheckNoneMissing();
    if (problem.isEmpty())
        problem = CheckVault();
    // When a check stops early, the counts in m_result show how far reading got, not the totals.
    m_result.ok = problem.isEmpty();
    m_result.problem = problem;
    return m_result;
}

QString JournalVerifier::CheckChain()
{
    // Reading forward in J_SEQ order lets each entry be checked against the previous hash and seq
    // while only one entry is held at a time.
    if (!m_connection.OpenForwardRecordset(QStringLiteral("SELECT * FROM JOURNAL ORDER BY J_SEQ")))
        return QStringLiteral("无法读取日志：%1").arg(m_connection.LastError());
    const auto recordset = m_connection.GetRecordset();
    JournalEntryReader reader;
    QString previous = Journal::ZeroHash();
    qint64 seq = 0;
    // With no expected head, or one at seq 0, there is nothing to find, so the head counts as seen
    // from the start.
    bool expectedSeen = !m_expected || m_expected->seq == 0;
    try {
        for (; !recordset->IsEOF(); recordset->MoveNext()) {
            const Journal::Entry entry = reader.Read(*recordset);
            ++m_result.entries;
            const QString problem = EntryProblem(entry, reader, seq, previous, expectedSeen);
            if (!problem.isEmpty()) {
                recordset->Close();
                return problem;
            }
            // Files and invoices are noted only once the entry has passed every chain check.
            NoteFiles(entry);
            if (!NoteInvoices(entry))
                return QStringLiteral("日志第 %1 条（%2）记载的发票无法读出")
                    .arg(entry.seq)
                    .arg(Journal::KindName(entry.kind));
            previous = entry.hash;
            seq = entry.seq;
        }
    } catch (const engine::EngineError& failure) {
        recordset->Close();
        return QStringLiteral("无法读取日志：%1").arg(failure.Description());
    }
    recordset->Close();
    // For example, an expected head at seq 120 and a journal that ends at seq 100: no entry ever
    // matched, so the journal has been cut short.
    if (!expectedSeen)
        return QStringLiteral("日志只有 %1 条，导出时已有 %2 条：日志被截短或整体改写过").arg(seq).arg(m_expected->seq);
    if (seq == 0)
        return QStringLiteral("日志是空的");
    return QString();
}

QString JournalVerifier::EntryProblem(const Journal::Entry& entry, const JournalEntryReader& reader, qint64 seq,
                                      const QString& previous, bool& expectedSeen) const
{
    // seq is the previous entry's seq (0 before the first). For example, seq 4 followed by entry 6
    // reports that 5 is missing, while an entry at seq 4 or lower is reported as a wrong seq.
    if (entry.seq != seq + 1) {
        return entry.seq > seq + 1 ? QStringLiteral("日志第 %1 条之后缺少第 %2 条（下一条为第 %3 条）")
                                         .arg(seq)
                                         .arg(seq + 1)
                                         .arg(entry.seq)
                                   : QStringLiteral("日志第 %1 条的序号有误").arg(entry.seq);
    }
    // An unknown kind is reported before the hash check, because the reader left entry.kind at a
    // default and so the recomputed hash could not match anyway.
    if (!reader.KindKnown())
        return QStringLiteral("日志第 %1 条的类别“%2”无法识别").arg(entry.seq).arg(reader.KindText());
    if (entry.prevHash != previous)
        return QStringLiteral("日志第 %1 条与前一条的链接不符（前一条被改动或删除）").arg(entry.seq);
    if (Journal::HashOf(entry) != entry.hash)
        return QStringLiteral("日志第 %1 条（%2）的内容被改动过").arg(entry.seq).arg(Journal::KindName(entry.kind));
    // The expected head is checked only at its own seq; if that seq is never reached, CheckChain
    // reports it after the loop.
    if (m_expected && entry.seq == m_expected->seq) {
        expectedSeen = true;
        if (entry.hash != m_expected->hash)
            return QStringLiteral("日志第 %1 条与导出时记下的日志头不符：日志被整体改写过").arg(entry.seq);
    }
    return QString();
}

void JournalVerifier::NoteFiles(const Journal::Entry& entry)
{
    // Registered and attached files are taken from the reason, and a purge from `before`, marked
    // purged. All of them are stored with the entry's seq, so the latest entry for a file can
    // decide later.
    if (entry.kind == Journal::Kind::FileRegistered || entry.kind == Journal::Kind::FileAttached) {
        for (const QString& sum : Journal::FilesOfReason(entry.reason)) {
            const auto [key1, key2] = KeyOf(sum, QString());
            m_files.push_back({key1, key2, entry.seq, false, false});
        }
    } else if (entry.kind == Journal::Kind::FilePurged) {
        for (const QString& sum : Journal::FilesOfReason(entry.before)) {
            const auto [key1, key2] = KeyOf(sum, QString());
            m_files.push_back({key1, key2, entry.seq, false, true});
        }
    }
}

bool JournalVerifier::NoteInvoices(const Journal::Entry& entry)
{
    // A batch fails only when ForEachMember cannot parse its text. Each member's state is hashed
    // from state.Text(), the same text RowProblem hashes for a row.
    if (Journal::IsBatch(entry)) {
        return Journal::ForEachMember(entry, [&](const InvoiceRowState& state) {
            const auto [key1, key2] = KeyOf(state.Get(InvoiceRowState::Code), state.Get(InvoiceRowState::Number));
            m_invoices.push_back({key1, key2, Hash64(state.Text(), kStateSeed), entry.seq, false});
            return true;
        });
    }
    // For a single-invoice kind, `after` is the state the row must now have; a later entry for the
    // same invoice overrides it in KeepLastStates.
    if (Journal::IsInvoiceKind(entry.kind)) {
        const auto [key1, key2] = KeyOf(entry.code, entry.number);
        m_invoices.push_back({key1, key2, Hash64(entry.after, kStateSeed), entry.seq, false});
    }
    return true;
}

void JournalVerifier::KeepLastStates()
{
    // Stable: of one invoice's entries, in journal order, the last decides.
    std::stable_sort(m_invoices.begin(), m_invoices.end(), [](const InvoiceKey& a, const InvoiceKey& b) {
        return std::tie(a.key1, a.key2) < std::tie(b.key1, b.key2);
    });
    // For example, entries for one invoice at seq 3 and 7 stay in that order after the stable
    // sort, and only the element from seq 7 is kept, being the last of its run.
    size_t kept = 0;
    for (size_t i = 0; i < m_invoices.size(); ++i) {
        if (i + 1 < m_invoices.size() && m_invoices[i + 1].key1 == m_invoices[i].key1
            && m_invoices[i + 1].key2 == m_invoices[i].key2)
            continue;
        m_invoices[kept++] = m_invoices[i];
    }
    m_invoices.resize(kept);
    m_invoices.shrink_to_fit();
}

QString JournalVerifier::CheckRows()
{
    if (!m_connection.OpenForwardRecordset(QStringLiteral("SELECT * FROM INVOICE")))
        return QStringLiteral("无法读取发票：%1").arg(m_connection.LastError());
    const auto recordset = m_connection.GetRecordset();
    InvoiceRowState::Reader reader;
    try {
        for (; !recordset->IsEOF(); recordset->MoveNext()) {
            const InvoiceRowState row = reader.Read(*recordset);
            ++m_result.rows;
            const QString problem = RowProblem(row);
            if (!problem.isEmpty()) {
                recordset->Close();
                return problem;
            }
        }
    } catch (const engine::EngineError& failure) {
        recordset->Close();
        return QStringLiteral("无法读取发票：%1").arg(failure.Description());
    }
    recordset->Close();
    return QString();
}

QString JournalVerifier::RowProblem(const InvoiceRowState& row)
{
    const QString& code = row.Get(InvoiceRowState::Code);
    const QString& number = row.Get(InvoiceRowState::Number);
    const std::pair<quint64, quint64> key = KeyOf(code, number);
    // m_invoices holds one element per invoice, so this finds the invoice's only element or none.
    const auto at = LowerBound(m_invoices, key);
    if (at == m_invoices.end() || at->key1 != key.first || at->key2 != key.second)
        return QStringLiteral("%1在日志中没有记录").arg(InvoiceName(code, number));
    // A second row with the same code and number finds the element already marked seen by the
    // first row.
    if (at->seen)
        return QStringLiteral("%1在登记簿中出现了不止一次").arg(InvoiceName(code, number));
    if (Hash64(row.Text(), kStateSeed) != at->state)
        return QStringLiteral("%1的数据与日志第 %2 条记载的不符").arg(InvoiceName(code, number)).arg(at->seq);
    at->seen = true;
    return QString();
}

QString JournalVerifier::CheckNoneMissing()
{
    qint64 missing = 0;
    for (const InvoiceKey& invoice : m_invoices) {
        // Reports the lowest seq among invoices no row matched. For example, unseen invoices last
        // recorded at seq 12 and seq 5 give 5.
        if (!invoice.seen && (missing == 0 || invoice.seq < missing))
            missing = invoice.seq;
    }
    if (missing == 0)
        return QString();
    return QStringLiteral("日志第 %1 条记载的%2在登记簿中不存在（被删除）").arg(missing).arg(MissingInvoiceName(missing));
}

QString JournalVerifier::MissingInvoiceName(qint64 seq)
{
    QString name = QStringLiteral("发票");
    // The journal is read again only for the one failing seq, so the invoice's name needs no text
    // kept in memory. If the read fails, the plain word is used.
    if (!m_connection.OpenRecordset(QStringLiteral("SELECT J_CODE, J_NUMBER, J_AFTER FROM JOURNAL WHERE J_SEQ = ?"),
                                    {engine::Variant::FromInteger(seq)}))
        return name;
    Journal::Entry entry;
    {
        const auto recordset = m_connection.GetRecordset();
        try {
            if (!recordset->IsEOF()) {
                entry.code = JournalEntryReader::Text(*recordset, 0);
                entry.number = JournalEntryReader::Text(*recordset, 1);
                entry.after = JournalEntryReader::Text(*recordset, 2);
            }
        } catch (const engine::EngineError&) {
        }
        recordset->Close();
    }
    // Single-invoice entries carry a number. Batch entries do not, so each member is looked up in
    // turn, and the first one that is not found gets named.
    if (!entry.number.isEmpty())
        return InvoiceName(entry.code, entry.number);
    Journal::ForEachMember(entry, [&](const InvoiceRowState& state) {
        const QString& code = state.Get(InvoiceRowState::Code);
        const QString& number = state.Get(InvoiceRowState::Number);
        if (InvoiceLookup::Find(m_connection, code, number).outcome != InvoiceLookup::Outcome::NotFound)
            return true;
        name = InvoiceName(code, number);
        return false;
    });
    return name;
}

QString JournalVerifier::CheckVault()
{
    // Sorting by seq within each key puts one file's entries in journal order, which
    // KeptFileProblem and CheckNamedFilesKept rely on.
    std::sort(m_files.begin(), m_files.end(), [](const FileKey& a, const FileKey& b) {
        return std::tie(a.key1, a.key2, a.seq) < std::tie(b.key1, b.key2, b.seq);
    });
    QString problem = CheckKeptFiles();
    if (problem.isEmpty())
        problem = CheckNamedFilesKept();
    if (problem.isEmpty())
        problem = CheckLinks();
    return problem;
}

QString JournalVerifier::CheckKeptFiles()
{
    if (!m_connection.OpenForwardRecordset(
            QStringLiteral("SELECT VF_SHA256, VF_NAME, VF_SIZE, VF_CONTENT FROM VAULT_FILE")))
        return QStringLiteral("无法读取原件库：%1").arg(m_connection.LastError());
    const auto recordset = m_connection.GetRecordset();
    QString problem;
    try {
        for (; problem.isEmpty() && !recordset->IsEOF(); recordset->MoveNext())
            problem = KeptFileProblem(*recordset);
    } catch (const engine::EngineError& failure) {
        problem = QStringLiteral("无法读取原件库：%1").arg(failure.Description());
    }
    recordset->Close();
    return problem;
}

QString JournalVerifier::KeptFileProblem(const engine::Recordset& row)
{
    const QString sha256 = JournalEntryReader::Text(row, 0);
    const QString name = JournalEntryReader::Text(row, 1);
    const QByteArray content = row.Collect(3).ToBytes();
    ++m_result.files;
    const std::pair<quint64, quint64> key = KeyOf(sha256, QString());
    auto at = LowerBound(m_files, key);
    const auto ofThisFile = [&key](const FileKey& file) { return file.key1 == key.first && file.key2 == key.second; };
    // The entries of one file are in journal order: the last decides
    // whether it must be kept (registered) or gone (purged).
    const FileKey* last = nullptr;
    // Walks the whole run of this file's entries, so that `last` ends on the latest one.
    for (auto it = at; it != m_files.end() && ofThisFile(*it); ++it)
        last = &*it;
    QString problem;
    // The content hash is checked first, then the recorded size, then whether the journal knows
    // the file, and last whether its latest entry purged it.
    if (QString::fromLatin1(Sha256Hex(content)) != sha256)
        problem = QStringLiteral("%1的内容被改动过").arg(FileName(name, sha256));
    else if (row.Collect(2).ToInteger() != content.size())
        problem = QStringLiteral("%1的大小与记载的不符").arg(FileName(name, sha256));
    else if (!last)
        problem = QStringLiteral("%1在日志中没有记录").arg(FileName(name, sha256));
    else if (last->purged)
        problem = QStringLiteral("%1已按日志第 %2 条清除，却仍在原件库中").arg(FileName(name, sha256)).arg(last->seq);
    // Every entry of the file is marked seen, so CheckNamedFilesKept knows this file is still in
    // the vault.
    for (; at != m_files.end() && ofThisFile(*at); ++at)
        at->seen = true;
    return problem;
}

QString JournalVerifier::CheckNamedFilesKept() const
{
    // A file not kept is missing unless its last entry is its purge.
    for (size_t i = 0; i < m_files.size(); ++i) {
        const FileKey& file = m_files[i];
        // Only the last entry of each file's run decides. For example, a file registered at seq 5
        // and purged at seq 9 ends on a purged entry and is not reported.
        const bool lastOfFile =
            i + 1 == m_files.size() || m_files[i + 1].key1 != file.key1 || m_files[i + 1].key2 != file.key2;
        if (lastOfFile && !file.seen && !file.purged)
            return QStringLiteral("日志第 %1 条记载的原件不在原件库中（被删除）").arg(file.seq);
    }
    return QString();
}

QString JournalVerifier::CheckLinks()
{
    // Links that lead nowhere: to a file or an invoice that is not there.
    if (!m_connection.OpenRecordset(QStringLiteral(
            "SELECT VL_SHA256, VL_NUMBER FROM VAULT_LINK WHERE NOT EXISTS "
            "(SELECT 1 FROM VAULT_FILE WHERE VF_SHA256 = VL_SHA256) OR NOT EXISTS "
            "(SELECT 1 FROM INVOICE WHERE INV_CODE = VL_CODE AND INV_NUMBER = VL_NUMBER) LIMIT 1")))
        return QStringLiteral("无法读取原件库：%1").arg(m_connection.LastError());
    const auto links = m_connection.GetRecordset();
    QString problem;
    try {
        if (!links->IsEOF())
            problem = QStringLiteral("原件库中号码 %1 的原件（SHA-256 %2）所属的文件或发票不存在")
                          .arg(JournalEntryReader::Text(*links, 1), JournalEntryReader::Text(*links, 0));
    } catch (const engine::EngineError& failure) {
        problem = QStringLiteral("无法读取原件库：%1").arg(failure.Description());
    }
    links->Close();
    return problem;
}
