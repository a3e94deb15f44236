#include "backup/InvoiceExporter.h"

#include "backup/BackupField.h"
#include "backup/BackupFilePublisher.h"
#include "backup/BackupFileWriter.h"
#include "backup/BackupLineCheck.h"
#include "backup/BackupLineComposer.h"
#include "backup/BackupProgress.h"
#include "backup/BackupValueCheck.h"
#include "backup/ComposedLineCheck.h"
#include "backup/StoredLineComposer.h"
#include "store/CAdoConnection.h"
#include "store/DeskIdentity.h"
#include "store/Journal.h"
#include "store/JournalledTransaction.h"
#include "store/engine/Dialect.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"
#include "text/Clock.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <array>
#include <optional>
#include <vector>

namespace {

constexpr size_t kLinesPerWrite = 256;

// The fixed texts of the dates met: a register holds few distinct days,
// and each is formatted once.
class DateTexts {
public:
    QString Of(const QDateTime& when)
    {
        const qint64 key = when.toMSecsSinceEpoch();
        const auto known = m_texts.constFind(key);
        if (known != m_texts.constEnd())
            return known.value();
        QString text = engine::Dialect::StorageText(when);
        if (m_texts.size() < kMaxDays)
            m_texts.insert(key, text);
        return text;
    }

private:
    // Beyond this many distinct dates (hostile data) a date is formatted anew.
    static constexpr qsizetype kMaxDays = 1 << 16;
    QHash<qint64, QString> m_texts;
};

QString FieldText(const engine::Variant& value, const QLocale& locale, DateTexts& dates)
{
    if (value.IsNull())
        return QString();
    // One fixed form, whatever the regional settings.
    if (value.IsDate())
        return dates.Of(value.ToDateTime());
    return value.ToText(locale);
}

using StoredRow = engine::RowCursor::StoredRow;

// A value read as stored, as Collect would have given it: a text decoded,
// and in a date column read as a date when it is one.
QString StoredText(const StoredRow& row, const StoredRow::Value& value, const QLocale& locale, DateTexts& dates)
{
    if (!value.isText)
        return FieldText(value.value, locale, dates);
    const QString text = QString::fromUtf8(row.Text(value));
    if (value.dateColumn) {
        if (const auto date = engine::Dialect::ParseStorageText(text))
            return dates.Of(*date);
    }
    return text;
}

bool IsKept(const StoredRow& row, const StoredRow::Value& value)
{
    return value.isText ? row.Text(value) == "1" : value.value.ToInteger() == 1;
}

// How many invoices the export will read, for its progress: nothing when
// the query failed (the connection keeps why), -1 when the count could
// not be read (the export then goes on without a bar).
std::optional<qint64> CountInvoices(CAdoConnection& connection)
{
    if (!connection.OpenRecordset(Statements::CountExportRows))
        return std::nullopt;
    const auto recordset = connection.GetRecordset();
    qint64 count = -1;
    try {
        if (!recordset->IsEOF())
            count = recordset->Collect(0).ToInteger();
    } catch (const engine::EngineError&) {
    }
    recordset->Close();
    return count;
}

// The export's entry, then the head after it beside the file.
void RecordInJournal(CAdoConnection& connection, InvoiceExporter::Result& result)
{
    JournalledTransaction transaction(connection, DeskIdentity::Current(connection));
    const QString what = QStringLiteral("%1（%2 张）").arg(QFileInfo(result.path).fileName()).arg(result.rowsWritten);
    QString error;
    std::optional<QString> failure = transaction.Begin();
    if (!failure && !transaction.Journal().Append(Journal::Kind::Exported, QString(), QString(), QString(), what,
                                                  QString(), &error))
        failure = error;
    if (!failure)
        failure = transaction.Commit();
    if (failure) {
        result.journalError = QStringLiteral("导出未记入日志：%1").arg(*failure);
        return;
    }
    const QString headPath = result.path + QStringLiteral(".journal");
    if (!Journal::WriteHeadFile(headPath, transaction.Journal().Last(), &error)) {
        result.journalError = error;
        return;
    }
    result.headPath = headPath;
}

} // namespace

InvoiceExporter::Result InvoiceExporter::Export(CAdoConnection& connection, const QString& path,
                                                const Progress& progress)
{
    Result result;
    BackupFilePublisher publisher;
    BackupFileWriter writer;
    if (!publisher.Begin(path)) {
        result.outcome = Outcome::FileFailed;
        result.error = publisher.ErrorString();
        return result;
    }
    // The clerk knows the file by the name it was to have, not by the
    // hidden name it is written under.
    const auto writerError = [&writer, &publisher, &path] {
        return writer.ErrorString().replace(publisher.TemporaryPath(), path);
    };
    if (!writer.Open(publisher.TemporaryPath())) {
        result.outcome = Outcome::FileFailed;
        result.error = writerError();
        return result;
    }
    // The rows are read one at a time, as they are written: a register of
    // millions of invoices never stands in memory. The count, read first,
    // only moves the progress bar.
    const std::optional<qint64> total = CountInvoices(connection);
    if (!total || !connection.OpenStoredRecordset(Statements::SelectExportRows)) {
        result.outcome = Outcome::QueryFailed;
        result.error = connection.LastError();
        return result;
    }

    // Lines go to the file a few hundred at a time: one write each, not one
    // per line. The writer keeps whole lines only, so a failure part-way
    // still leaves a file of complete lines.
    QByteArray pending;
    std::vector<qsizetype> lineEnds;
    lineEnds.reserve(kLinesPerWrite);
    auto writePending = [&] {
        const qsizetype written = writer.WriteFileLines(pending, lineEnds);
        result.rowsWritten += static_cast<int32_t>(written);
        const bool allWritten = written == static_cast<qsizetype>(lineEnds.size());
        pending.clear();
        lineEnds.clear();
        if (!allWritten) {
            result.outcome = Outcome::FileFailed;
            result.error = writerError();
        }
        return allWritten;
    };

    // Looked up once: other values are written in the regional settings.
    const QLocale locale = QLocale::system();
    // Asked once: the clock's day costs a look at the time zone each time.
    // A line the import would refuse would make the whole file useless for
    // a restore: each is checked as the import will read it, and left out
    // if it does not pass.
    const QDate today = Clock::Today();
    ComposedLineCheck importCheck(today);
    const auto recordset = connection.GetRecordset();
    try {
        std::array<int, BackupFieldCount> columns;
        for (int i = 0; i < BackupFieldCount; ++i)
            columns[i] = recordset->ColumnOrdinal(QLatin1String(kBackupColumnNames[i]));
        const int remarkColumn = recordset->ColumnOrdinal(QLatin1String(kBackupRemarkColumn));
        const int keptColumn = recordset->ColumnOrdinal(QStringLiteral("INV_KEPT"));
        // Most rows are plain ASCII and take the quick way; the others are
        // decoded and checked in full.
        StoredLineComposer plainLines(columns, remarkColumn, today);
        QString remarkRefused;
        DateTexts dates;
        BackupProgress share(*total);
        qint64 rowsHandled = 0;
        QStringList values;
        values.reserve(BackupFieldCount);
        const auto skip = [&result](const QString& reason) {
            ++result.rowsSkipped;
            if (!result.skipReasons.contains(reason))
                result.skipReasons.append(reason);
        };
        const auto leaveRemarkOut = [&result](const QString& rule) {
            ++result.remarksLeftOut;
            if (!result.remarkReasons.contains(rule))
                result.remarkReasons.append(rule);
        };
        for (; !recordset->IsEOF(); recordset->MoveNext()) {
            const StoredRow& row = recordset->CollectStored();
            ++rowsHandled;
            if (const auto percent = share.Update(rowsHandled); percent && progress)
                progress(*percent);
            if (!IsKept(row, row.values[static_cast<size_t>(keptColumn)]))
                continue;

            if (plainLines.Append(row, pending, remarkRefused)) {
                if (!remarkRefused.isEmpty())
                    leaveRemarkOut(remarkRefused);
            } else {
                values.clear();
                for (const int column : columns)
                    values.append(StoredText(row, row.values[static_cast<size_t>(column)], locale, dates));
                const BackupValueCheck::Problem problem = BackupValueCheck::CheckAll(values);
                if (problem != BackupValueCheck::Problem::None) {
                    skip(BackupValueCheck::Describe(problem));
                    continue;
                }
                const StoredRow::Value& remark = row.values[static_cast<size_t>(remarkColumn)];
                QString encodedRemark = importCheck.EncodedRemark(StoredText(row, remark, locale, dates));
                BackupLineCheck::Problem refused = importCheck.Check(values, encodedRemark);
                if (refused.field == BackupRemarkField) {
                    // The invoice itself is sound: it goes without its remark,
                    // and the clerk is told.
                    leaveRemarkOut(refused.rule);
                    if (remark.isText)
                        plainLines.KnowRemark(row.Text(remark), QString(), refused.rule);
                    encodedRemark.clear();
                    refused = importCheck.Check(values, encodedRemark);
                } else if (refused.IsNone() && remark.isText) {
                    plainLines.KnowRemark(row.Text(remark), encodedRemark, QString());
                }
                if (!refused.IsNone()) {
                    skip(refused.rule);
                    continue;
                }
                BackupLineComposer::AppendFileLine(pending, values, encodedRemark);
            }
            lineEnds.push_back(pending.size());
            if (lineEnds.size() == kLinesPerWrite && !writePending())
                break;
        }
    } catch (const engine::EngineError& error) {
        result.outcome = Outcome::ReadFailed;
        result.error = error.Description();
    }
    recordset->Close();
    if (!pending.isEmpty() && result.outcome == Outcome::Done)
        writePending();

    if (!writer.Close() && result.outcome == Outcome::Done) {
        result.outcome = Outcome::FileFailed;
        result.error = writerError();
    }
    // Half a backup would restore half a register without a word: a failed
    // export leaves nothing, and so does one with no line to write.
    if (result.outcome != Outcome::Done || result.rowsWritten == 0) {
        publisher.Discard();
        if (result.outcome != Outcome::Done)
            result.rowsWritten = 0;
        return result;
    }
    if (!publisher.Publish()) {
        result.outcome = Outcome::FileFailed;
        result.error = publisher.ErrorString();
        result.rowsWritten = 0;
        return result;
    }
    result.path = publisher.PublishedPath();
    RecordInJournal(connection, result);
    return result;
}
