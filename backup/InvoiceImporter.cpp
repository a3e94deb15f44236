#include "backup/InvoiceImporter.h"

#include "backup/BackupField.h"
#include "backup/BackupFileReader.h"
#include "backup/BackupLineCheck.h"
#include "backup/BackupLineParser.h"
#include "backup/BackupProgress.h"
#include "backup/ImportStatement.h"
#include "store/CAdoConnection.h"
#include "store/DeskIdentity.h"
#include "store/InvoiceRowState.h"
#include "store/Journal.h"
#include "store/JournalledTransaction.h"
#include "store/StatementValue.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"
#include "text/Clock.h"

#include <QDate>

#include <algorithm>
#include <optional>

#include <unordered_set>
#include <utility>

namespace {

// An invoice's code and number as two independent 64-bit hashes: a few
// dozen bytes per line however long the file, where the texts themselves
// would take several times that. Only the count of repeats depends on them;
// what is stored is decided by the database's own look-ups.
using Key = std::pair<quint64, quint64>;

struct KeyHash {
    size_t operator()(const Key& key) const noexcept { return static_cast<size_t>(key.first); }
};

Key KeyOf(const QString& code, const QString& number)
{
    const QByteArray text = code.toUtf8() + '\0' + number.toUtf8();
    return {qHash(text, size_t(0x9E3779B97F4A7C15ULL)), qHash(text, size_t(0xC2B2AE3D27D4EB4FULL))};
}

// The row a line stores, as the journal records it.
InvoiceRowState StateOf(const StatementValues& values, const QString& remark, const DeskIdentity& who,
                        const QString& time)
{
    static constexpr InvoiceRowState::Field kFields[BackupFieldCount] = {
        InvoiceRowState::TopType,   InvoiceRowState::SubType, InvoiceRowState::Number,   InvoiceRowState::Code,
        InvoiceRowState::Value,     InvoiceRowState::Date,    InvoiceRowState::CheckCode, InvoiceRowState::Status,
        InvoiceRowState::CheckBit,  InvoiceRowState::OpDate,  InvoiceRowState::AutoScan};
    InvoiceRowState state;
    for (int field = 0; field < BackupFieldCount; ++field)
        state.Set(kFields[field], values.at(field));
    state.Set(InvoiceRowState::Remark, remark);
    state.Set(InvoiceRowState::OpUser, who.osUser);
    state.Set(InvoiceRowState::OpDesk, who.desk);
    state.Set(InvoiceRowState::OpDbUser, who.dbUser);
    state.Set(InvoiceRowState::OpTime, time);
    state.Set(InvoiceRowState::Voided, QStringLiteral("0"));
    return state;
}

} // namespace

InvoiceImporter::InvoiceImporter(CAdoConnection& connection) : m_connection(connection) {}

InvoiceImporter::~InvoiceImporter() = default;

int InvoiceImporter::RefuseLine(int code, const QString& why)
{
    m_strProblem = QStringLiteral("第 %1 行：%2").arg(m_nLines).arg(why);
    m_reader.reset();
    return code;
}

int InvoiceImporter::FailStore(const QString& error)
{
    m_nNew = 0;
    m_strError = error;
    return kStoreFailed;
}

int InvoiceImporter::ReadFile(const QString& path, const Progress& progress)
{
    m_nLines = m_nNew = m_nDuplicates = m_nRepeats = 0;
    m_strProblem.clear();
    m_strError.clear();

    m_reader = std::make_unique<BackupFileReader>();
    m_reader->SetMaxLineLength(kMaxLineLength);
    if (!m_reader->Open(path)) {
        m_reader.reset();
        return kOpenFailed;
    }
    if (m_reader->Size() > kMaxFileSize) {
        m_strProblem = QStringLiteral("文件有 %1 MB，超过 %2 MB，不是发票的备份文件")
                           .arg((m_reader->Size() + 1024 * 1024 - 1) / (1024 * 1024))
                           .arg(kMaxFileSize / (1024 * 1024));
        m_reader.reset();
        return kBadValue;
    }
    // Line ends count in the size but not in the characters read, so the
    // bar stays just under a quarter while the file is checked.
    BackupProgress share(m_reader->Size(), 25);
    std::unordered_set<Key, KeyHash> keys;
    // Asked once, and kept for Store, which checks every line again by the
    // same day: the clock's day costs a look at the time zone each time.
    m_today = Clock::Today();
    const QDate today = m_today;
    QString line;
    QStringList fields;
    QStringList extra;
    QString remark;
    while (m_reader->ReadLine(line)) {
        if (m_stopRequested) {
            m_reader.reset();
            return kStopped;
        }
        ++m_nLines;
        if (!BackupLineParser::Parse(line, fields, extra)) {
            const QString why = line.trimmed().isEmpty()
                ? QStringLiteral("空行")
                : QStringLiteral("只有 %1 个字段，应有 %2 个").arg(fields.size()).arg(int(BackupFieldCount));
            return RefuseLine(kFormatError, why);
        }
        const BackupLineCheck::Problem problem = BackupLineCheck::Check(fields, extra, remark, today);
        if (!problem.IsNone())
            return RefuseLine(kBadValue, problem.why);
        if (!keys.insert(KeyOf(fields.at(BackupCode), fields.at(BackupNumber))).second)
            ++m_nRepeats;
        if (const auto percent = share.Update(m_reader->CharactersRead()); percent && progress)
            progress(*percent);
    }
    if (m_reader->IsLineTooLong()) {
        ++m_nLines;
        return RefuseLine(kBadValue, m_reader->ErrorString());
    }
    if (m_reader->HasFailed()) {
        m_reader.reset();
        return kOpenFailed;
    }
    return 0;
}

int InvoiceImporter::Store(const Lookup& isStored, const Progress& progress)
{
    // The file is let go (and its lock with it) however this ends.
    const std::unique_ptr<BackupFileReader> reader = std::move(m_reader);
    if (!reader)
        return kOpenFailed;
    if (m_nLines == 0)
        return kNoLines;

    const qint64 size = reader->Size();
    if (!reader->Rewind())
        return kOpenFailed;
    // One transaction that holds the write lock from its start: every
    // look-up and insert below runs without waiting for anyone.
    // Every return before the commit rolls it back.
    const DeskIdentity who = DeskIdentity::Current(m_connection);
    JournalledTransaction transaction(m_connection, who);
    if (const std::optional<QString> failure = transaction.Begin()) {
        if (transaction.Busy()) {
            m_strError = *failure;
            return kBusy;
        }
        return FailStore(*failure);
    }
    Journal::Appender& journal = transaction.Journal();
    QString journalError;
    const StatementValues whoValues = {StatementValue::Text(who.osUser), StatementValue::Text(who.desk),
                                       StatementValue::Text(who.dbUser), StatementValue::Text(journal.Time())};

    BackupProgress share(size, 25);
    const QDate today = m_today;
    QString line;
    QStringList fields;
    QStringList extra;
    QString remark;
    int32_t lines = 0;
    // Look-ups that found the invoice: those stored before the import, and
    // the repeats, whose first line this transaction has stored already.
    int32_t found = 0;
    m_nNew = m_nDuplicates = 0;
    while (reader->ReadLine(line)) {
        if (m_stopRequested) {
            m_nNew = 0;
            return kStopped;
        }
        ++lines;
        // The file is held locked since ReadFile checked it; a line that no
        // longer passes means it changed under us all the same.
        if (!BackupLineParser::Parse(line, fields, extra)
            || !BackupLineCheck::Check(fields, extra, remark, today).IsNone())
            break;
        const QString& code = fields.at(BackupCode);
        const QString& number = fields.at(BackupNumber);
        const InvoiceLookup::Result stored =
            isStored ? isStored(code, number) : InvoiceLookup::Find(m_connection, code, number);
        if (stored.outcome == InvoiceLookup::Outcome::Failed)
            return FailStore(stored.error);
        std::optional<InvoiceRowState> voided;
        if (stored.outcome == InvoiceLookup::Outcome::Found && stored.row) {
            try {
                if (InvoiceRowState state = InvoiceRowState::Reader().Read(*stored.row); state.IsVoided())
                    voided = std::move(state);
            } catch (const engine::EngineError& error) {
                return FailStore(error.Description());
            }
        }
        if (stored.outcome == InvoiceLookup::Outcome::Found && !voided) {
            ++found;
        } else {
            QString problem;
            std::optional<StatementValues> values = ImportStatement::Values(fields, remark, &problem);
            if (!values)
                return FailStore(problem);
            const InvoiceRowState after = StateOf(*values, remark, who, journal.Time());
            if (voided) {
                // Voided before: the line registers it anew, as a new invoice.
                StatementValues again;
                for (const int field : {BackupTopType, BackupSubType, BackupValue, BackupDate, BackupCheckCode,
                                        BackupStatus, BackupCheckBit, BackupOpDate, BackupAutoScan})
                    again << values->at(field);
                again << (remark.isEmpty() ? engine::Variant() : StatementValue::Text(remark)) << whoValues
                      << values->at(BackupCode) << values->at(BackupNumber);
                if (!m_connection.ExecuteInsert(Statements::ImportVoidedInvoiceAgain, again))
                    return FailStore(m_connection.LastError());
            } else {
                const bool withRemark = values->size() > BackupFieldCount;
                *values << whoValues;
                if (!m_connection.ExecuteInsert(withRemark ? Statements::InsertImportedInvoiceWithRemarkBy
                                                           : Statements::InsertImportedInvoiceBy,
                                                *values))
                    return FailStore(m_connection.LastError());
            }
            // A new invoice shares an entry with others of the import; one
            // voided before keeps an entry of its own that shows its past.
            const bool journalled = voided ? journal.Append(Journal::Kind::Imported, code, number, voided->Text(),
                                                            after.Text(), QString(), &journalError)
                                           : journal.AppendMember(Journal::Kind::Imported, after, &journalError);
            if (!journalled)
                return FailStore(journalError);
            ++m_nNew;
        }
        if (const auto percent = share.Update(reader->CharactersRead()); percent && progress)
            progress(25 + *percent);
    }
    if (lines != m_nLines || reader->HasFailed()) {
        m_nNew = 0;
        return kOpenFailed;
    }
    m_nDuplicates = std::max(0, found - m_nRepeats);
    if (m_nNew == 0)
        return kAllStored;
    if (const std::optional<QString> failure = transaction.Commit())
        return FailStore(*failure);
    return kStored;
}
