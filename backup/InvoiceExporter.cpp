#include "backup/InvoiceExporter.h"

#include "backup/BackupField.h"
#include "backup/BackupFilePublisher.h"
#include "backup/BackupFileWriter.h"
#include "backup/BackupLineCheck.h"
#include "backup/BackupLineComposer.h"
#include "backup/BackupLineParser.h"
#include "backup/BackupProgress.h"
#include "backup/BackupValueCheck.h"
#include "store/CAdoConnection.h"
#include "store/engine/Dialect.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"

#include <QDate>
#include <QLocale>

#include <array>

namespace {

constexpr qsizetype kLinesPerWrite = 256;

QString FieldText(const engine::Variant& value, const QLocale& locale)
{
    if (value.IsNull())
        return QString();
    // One fixed form, whatever the regional settings.
    if (value.IsDate())
        return engine::Dialect::StorageText(value.ToDateTime());
    return value.ToText(locale);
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
    if (!connection.OpenRecordset(Statements::SelectAllInvoices)) {
        result.outcome = Outcome::QueryFailed;
        return result;
    }

    std::array<QString, BackupFieldCount> columns;
    for (int i = 0; i < BackupFieldCount; ++i)
        columns[i] = QLatin1String(kBackupColumnNames[i]);
    const QString remarkColumn = QLatin1String(kBackupRemarkColumn);

    // Lines go to the file a few hundred at a time: one write each, not one
    // per line. The writer keeps whole lines only, so a failure part-way
    // still leaves a file of complete lines.
    QStringList pending;
    auto writePending = [&] {
        const qsizetype written = writer.WriteLines(pending);
        result.rowsWritten += static_cast<int32_t>(written);
        const bool allWritten = written == pending.size();
        pending.clear();
        if (!allWritten) {
            result.outcome = Outcome::FileFailed;
            result.error = writerError();
        }
        return allWritten;
    };

    // Looked up once: other values are written in the regional settings.
    const QLocale locale = QLocale::system();
    // Asked once: the clock's day costs a look at the time zone each time.
    const QDate today = QDate::currentDate();
    const auto recordset = connection.GetRecordset();
    try {
        BackupProgress share(recordset->RecordCount());
        qint64 rowsHandled = 0;
        QStringList values;
        values.reserve(BackupFieldCount);
        QStringList readFields;
        QStringList readExtra;
        for (; !recordset->IsEOF(); recordset->MoveNext()) {
            values.clear();
            for (const QString& column : columns)
                values.append(FieldText(recordset->Collect(column), locale));

            ++rowsHandled;
            if (const auto percent = share.Update(rowsHandled); percent && progress)
                progress(*percent);

            const auto skip = [&result](const QString& reason) {
                ++result.rowsSkipped;
                if (!result.skipReasons.contains(reason))
                    result.skipReasons.append(reason);
            };
            const BackupValueCheck::Problem problem = BackupValueCheck::CheckAll(values);
            if (problem != BackupValueCheck::Problem::None) {
                skip(BackupValueCheck::Describe(problem));
                continue;
            }
            const engine::Variant remark = recordset->Collect(remarkColumn);
            QString line = BackupLineComposer::Compose(values, remark.IsNull() ? QString() : remark.ToText(locale));
            // A line the import would refuse would make the whole file
            // useless for a restore: it is read back here as the import
            // reads it, and left out if it does not pass.
            QString readRemark;
            if (!BackupLineParser::Parse(line, readFields, readExtra)) {
                skip(QStringLiteral("字段不全"));
                continue;
            }
            BackupLineCheck::Problem refused = BackupLineCheck::Check(readFields, readExtra, readRemark, today);
            if (refused.field == BackupRemarkField) {
                // The invoice itself is sound: it goes without its remark,
                // and the clerk is told.
                ++result.remarksLeftOut;
                if (!result.remarkReasons.contains(refused.rule))
                    result.remarkReasons.append(refused.rule);
                line = BackupLineComposer::Compose(values);
                readExtra.clear();
                refused = BackupLineCheck::Check(readFields, readExtra, readRemark, today);
            }
            if (!refused.IsNone()) {
                skip(refused.rule);
                continue;
            }
            pending.append(std::move(line));
            if (pending.size() == kLinesPerWrite && !writePending())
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
    return result;
}
