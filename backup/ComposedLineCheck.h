#pragma once

#include "backup/BackupLineCheck.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

// The import's reading of a line the export is about to write (split by
// BackupLineParser, then checked by BackupLineCheck), worked out from the
// values the line is made of instead of from its text: the export writes a
// line only when it passes, so a backup file can always be restored.
//
// A line BackupLineComposer makes of values that passed BackupValueCheck
// (no comma, no line break) splits back into exactly those values trimmed,
// the encoded remark after them, except that a line ending in its separator
// (an empty last value and no remark) loses its last field. So the check
// runs on the values themselves, nothing is split again, and the remark,
// whose verdict depends on its text alone, is encoded and checked once per
// distinct remark.
class ComposedLineCheck {
public:
    explicit ComposedLineCheck(const QDate& today);

    // The line's twelfth field for `remark`: empty for none (BackupRemark::Encode).
    QString EncodedRemark(const QString& remark);

    // What the import would refuse in the line of `values` (eleven, in
    // BackupField order, each checked by BackupValueCheck) followed by
    // `encodedRemark` (empty: no remark field). A line the import could not
    // split into its fields is refused as "字段不全" (field BackupAutoScan).
    BackupLineCheck::Problem Check(const QStringList& values, const QString& encodedRemark);

private:
    // Beyond this many distinct remarks each is worked out anew.
    static constexpr qsizetype kMaxRemarks = 1 << 14;

    QDate m_today;
    QStringList m_fields;
    QHash<QString, QString> m_encodedRemarks;
    QHash<QString, BackupLineCheck::Problem> m_remarkProblems; // by encoded remark
};
