/*
 * Writes an export line for a stored row by copying each field's stored bytes straight into the
 * output, and returns false without touching the output for any row it cannot compose this way. A
 * row is refused if a value is neither text nor null, if the fields fail BackupLineCheck, or if
 * its remark is not yet in m_remarks. KnowRemark fills that cache, so a remark handled once by the
 * full way can be composed here afterwards, until kMaxRemarkBytes is reached.
 */
#include "backup/StoredLineComposer.h"

#include "backup/BackupLineCheck.h"

#include <cstring>

StoredLineComposer::StoredLineComposer(const std::array<int, BackupFieldCount>& columns, int remarkColumn,
                                       const QDate& today)
    : m_columns(columns), m_remarkColumn(remarkColumn), m_today(today)
{
}

bool StoredLineComposer::Append(const engine::RowCursor::StoredRow& row, QByteArray& line,
                                QString& remarkRefused)
{
    std::array<QByteArrayView, BackupFieldCount> fields;
    // BackupFieldCount - 1 commas plus CR LF; with 11 fields, for example, that is 10 + 2 = 12
    // bytes before any field text.
    qsizetype size = BackupFieldCount - 1 + 2; // the separators and CR LF
    for (int i = 0; i < BackupFieldCount; ++i) {
        const engine::RowCursor::StoredRow::Value& value = row.values[static_cast<size_t>(m_columns[i])];
        if (!value.isText) {
            // A non-text, non-null value, such as a number, refuses the whole row.
            if (!value.value.IsNull())
                return false;
            continue; // an empty field
        }
        fields[i] = row.Text(value);
        // A date is written in the engine's storage form, which drops a
        // midnight time of day. A text that is no date is not passed below.
        if (value.dateColumn && fields[i].size() == 19 && fields[i].endsWith(" 00:00:00"))
            fields[i] = fields[i].first(10);
        size += fields[i].size();
    }
    if (!BackupLineCheck::Passes(fields, m_today))
        return false;

    const Remark* remark = nullptr;
    const engine::RowCursor::StoredRow::Value& stored = row.values[static_cast<size_t>(m_remarkColumn)];
    if (stored.isText) {
        const QByteArrayView text = row.Text(stored);
        // The raw-data key wraps the row's bytes for the lookup without copying them.
        const auto known = m_remarks.constFind(QByteArray::fromRawData(text.data(), text.size()));
        if (known == m_remarks.constEnd())
            return false;
        remark = &known.value();
        size += remark->field.size();
    } else if (!stored.value.IsNull()) {
        return false;
    }

    const qsizetype at = line.size();
    // The line is grown once to its final size, so each write below fills bytes that already
    // exist.
    line.resize(at + size);
    char* out = line.data() + at;
    for (int i = 0; i < BackupFieldCount; ++i) {
        if (!fields[i].isEmpty())
            std::memcpy(out, fields[i].data(), static_cast<size_t>(fields[i].size()));
        out += fields[i].size();
        if (i + 1 < BackupFieldCount)
            *out++ = ',';
    }
    if (remark && !remark->field.isEmpty()) {
        std::memcpy(out, remark->field.constData(), static_cast<size_t>(remark->field.size()));
        out += remark->field.size();
    }
    *out++ = '\r';
    *out = '\n';
    // A successful row always overwrites remarkRefused, so a reason from a previous row never
    // carries over.
    if (remark && !remark->refusedRule.isEmpty())
        remarkRefused = remark->refusedRule;
    else
        remarkRefused.clear();
    return true;
}

void StoredLineComposer::KnowRemark(QByteArrayView stored, const QString& encoded, const QString& refusedRule)
{
    Remark remark;
    if (!encoded.isEmpty())
        remark.field = ',' + encoded.toLatin1();
    remark.refusedRule = refusedRule;
    const qsizetype bytes = stored.size() + remark.field.size();
    // A duplicate key, or an entry past the byte cap, leaves the cache and its byte count
    // unchanged.
    if (m_remarkBytes + bytes > kMaxRemarkBytes || m_remarks.contains(stored.toByteArray()))
        return;
    m_remarkBytes += bytes;
    m_remarks.insert(stored.toByteArray(), remark);
}
