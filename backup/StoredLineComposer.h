#pragma once

#include "backup/BackupField.h"
#include "store/engine/RowCursor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QString>

#include <array>

// The export's line for an INVOICE row read as stored (CollectStored), made
// without decoding a value, for the usual row: every field null or
// printable ASCII that BackupLineCheck::Passes (dates in the yyyy-mm-dd
// form), and a remark the export has met before. Any other row is the full
// way's (InvoiceExporter), which decodes each value as Collect would and
// tells this class what it made of the row's remark (KnowRemark). Both ways
// give a row the same bytes: a stored text of printable ASCII is its own
// Latin-1 form.
class StoredLineComposer {
public:
    // `columns` holds the place of each field's column in the row, in
    // BackupField order; `remarkColumn` that of the remark.
    StoredLineComposer(const std::array<int, BackupFieldCount>& columns, int remarkColumn, const QDate& today);

    // For a usual row: appends its line with CR LF to `line` and returns
    // true; `remarkRefused` is then why its remark was left off, or empty
    // when it was not. Appends nothing and returns false for any other row.
    bool Append(const engine::RowCursor::StoredRow& row, QByteArray& line, QString& remarkRefused);

    // What the full way made of a line with the remark stored as `stored`
    // (UTF-8), whose other fields passed: the twelfth field it wrote
    // (empty: none), or why it left the remark off.
    void KnowRemark(QByteArrayView stored, const QString& encoded, const QString& refusedRule);

private:
    struct Remark {
        QByteArray field;    // "," and the encoded remark, or empty
        QString refusedRule; // empty when the remark was kept
    };
    // Remarks repeat (the people reimbursed): each is encoded and checked
    // once. Beyond this many bytes kept (hostile data) a new remark takes
    // the full way every time.
    static constexpr qsizetype kMaxRemarkBytes = 8 << 20;

    std::array<int, BackupFieldCount> m_columns;
    int m_remarkColumn;
    QDate m_today;
    QHash<QByteArray, Remark> m_remarks;
    qsizetype m_remarkBytes = 0;
};
