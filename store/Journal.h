#pragma once

#include "store/CAdoConnection.h"
#include "store/DeskIdentity.h"
#include "store/InvoiceRowState.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The register's journal: an append-only table (JOURNAL) of every change,
// each entry chained to the one before by SHA-256, so that an entry changed,
// removed or slipped in afterwards shows. Entries are appended inside the
// transaction of the change they record (Appender): nothing changes without
// its entry, and no entry stands without its change. The database refuses
// to update or delete an entry (triggers on both engines).
//
// An entry's text (EntryText) is an unambiguous serialization of every field
// but the hash, seq included; its hash is hex SHA-256 of that text followed
// by the previous entry's hash (64 zeros for the first).
class Journal {
public:
    enum class Kind { Registered, Imported, FileRegistered, Voided, Restored, RemarkChanged, Exported, Rekeyed,
                      SchemaUpgraded, Existing, FileAttached, ArchiveExported, RetentionSet, FilePurged };
    // The clerk's word: 登记, 导入, 文件登记, 作废, 恢复, 修改备注, 导出, 更换密钥, 升级, 升级前已登记,
    // 补存原件, 导出电子档案, 设置保管期限, 清除原件.
    static QString KindName(Kind kind);
    // The stored word: registered, imported, file-registered, voided, restored,
    // remark-changed, exported, rekeyed, schema-upgraded, existing, file-attached,
    // archive-exported, retention-set, file-purged.
    static QString KindKey(Kind kind);
    // A kind by its stored word.
    static std::optional<Kind> KindFromKey(const QString& key);
    // A kind by its stored word or its Chinese name.
    static std::optional<Kind> KindFromText(const QString& text);
    // Whether entries of the kind record one invoice (and carry its state).
    static bool IsInvoiceKind(Kind kind);

    struct Entry {
        qint64 seq = 0;
        Kind kind = Kind::Registered;
        QString time; // yyyy-MM-dd HH:mm:ss
        QString osUser;
        QString desk;
        QString dbUser;
        QString code;
        QString number;
        // The invoice's row state (InvoiceRowState::Text) before and after
        // the change; for an export the file and the count (an archive
        // export: its months and counts); for a retention-set the years
        // before and after; for a file-purged the file (FileReason) before.
        QString before;
        QString after;
        QString reason;
        QString prevHash;
        QString hash;
    };

    struct Head {
        qint64 seq = 0;
        QString hash;
    };

    static QString ZeroHash();
    static QString EntryText(const Entry& entry);
    // hex SHA-256 of EntryText(entry) + entry.prevHash.
    static QString HashOf(const Entry& entry);
    // The time of an entry made now.
    static QString TimeText(const QDateTime& when);

    // The last entry's seq and hash; seq 0 and ZeroHash for an empty journal.
    // Nothing, with `error` set, when the journal cannot be read.
    static std::optional<Head> ReadHead(CAdoConnection& connection, QString* error);

    // Appends entries inside the caller's transaction. Start it right after
    // BeginTrans: on the server it takes the journal's lock first, so that two
    // desks appending at once get one order and one chain; the file's write
    // transaction holds its lock from the start already. Entries wait in
    // memory, a few dozen at most, and are written together; Flush writes
    // the rest and must come before CommitTrans. A change gets all of this
    // from JournalledTransaction.
    class Appender {
    public:
        Appender(CAdoConnection& connection, DeskIdentity identity);
        bool Start(QString* error);
        bool Append(Kind kind, const QString& code, const QString& number, const QString& before,
                    const QString& after, const QString& reason, QString* error);
        // Gathers invoices of one kind (an import's) into shared entries of
        // up to a thousand: one entry's hash and row instead of one each.
        // Such an entry has no code or number of its own; its `after` holds
        // the members' states a line each, without the user, desk,
        // database user and time, which are the entry's own (see
        // InvoiceRowState::MemberText), and its reason names the count. Only
        // for invoices that had no row before; a state registered by anyone
        // else or at another time, or one that a line cannot hold, gets an
        // entry of its own.
        bool AppendMember(Kind kind, const InvoiceRowState& after, QString* error);
        bool Flush(QString* error);
        // The head after the entries appended so far.
        Head Last() const { return m_head; }
        // The time written into this transaction's entries (yyyy-MM-dd HH:mm:ss).
        const QString& Time() const { return m_time; }
        const DeskIdentity& Identity() const { return m_identity; }

    private:
        CAdoConnection& m_connection;
        DeskIdentity m_identity;
        QString m_time;
        Head m_head;
        bool m_started = false;
        std::vector<Entry> m_pending;
        // Who registers and when, as a member's state must say to share
        // an entry (AppendMember); set by Start.
        InvoiceRowState m_registration;
        Kind m_batchKind = Kind::Imported;
        QString m_batch;
        int m_batchMembers = 0;

        bool CloseBatch(QString* error);
        bool WritePending(QString* error);
    };

    // Whether the entry records several invoices (AppendMember).
    static bool IsBatch(const Entry& entry);
    // Hands the state of each invoice of a batch entry to `each` (false
    // stops). False when its text is not one this program writes.
    static bool ForEachMember(const Entry& batch, const std::function<bool(const InvoiceRowState& state)>& each);
    // The reason of a batch entry: 批量N张.
    static QString BatchReason(int members);

    // The reason of a file-registered or file-attached entry: one line
    // "原件 SHA-256 <hex> <name>" per file kept with it, and the SHA-256 sums
    // such a reason names.
    static QString FileReason(const QList<std::pair<QString, QString>>& sha256AndName);
    static QStringList FilesOfReason(const QString& reason);

    // The statement that stores one entry, and its values.
    static const QString& InsertStatement();
    static StatementValues ValuesOf(const Entry& entry);

    struct Verification {
        bool ok = false;
        // The first entry or row that does not match, in the clerk's words.
        QString problem;
        qint64 entries = 0;
        qint64 rows = 0;
        qint64 files = 0; // kept in the vault
    };
    // Checks the chain (every hash recomputed, seq contiguous from 1, every
    // link), that every invoice row is what its last entry says of it and
    // that every invoice the journal knows still has its row, and, when
    // given, that the entry with the expected head's seq still has its hash.
    // Then the vault: every kept file still hashes to its SHA-256, is as long
    // as recorded, was named by a file entry of the journal (FileReason), and
    // every entry's file is still kept unless a later file-purged entry (its
    // `before` a FileReason) says it was purged. Memory grows with a few dozen bytes
    // per invoice and per file, not with the texts; one file is held at a time.
    // The work is JournalVerifier's.
    static Verification Verify(CAdoConnection& connection, const std::optional<Head>& expected);

    struct Filter {
        QString osUser;
        QDateTime from, to; // invalid: open
        QString code, number;
        std::optional<Kind> kind;
    };
    // Hands each entry that matches, in order, to `sink` (false stops).
    // Returns the error, or empty.
    static QString List(CAdoConnection& connection, const Filter& filter,
                        const std::function<bool(const Entry&)>& sink);

    // The head file written beside a backup: one line "seq hash", readable
    // by its owner only, replaced as a whole or not at all.
    static bool WriteHeadFile(const QString& path, const Head& head, QString* error);
    static std::optional<Head> ReadHeadFile(const QString& path, QString* error);
};
