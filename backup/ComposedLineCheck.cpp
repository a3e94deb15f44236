#include "backup/ComposedLineCheck.h"

#include "backup/BackupField.h"
#include "backup/BackupRemark.h"

ComposedLineCheck::ComposedLineCheck(const QDate& today)
    : m_today(today)
{
    m_fields.reserve(BackupFieldCount);
}

QString ComposedLineCheck::EncodedRemark(const QString& remark)
{
    const auto known = m_encodedRemarks.constFind(remark);
    if (known != m_encodedRemarks.constEnd())
        return known.value();
    const QString encoded = remark.isEmpty() ? QString() : BackupRemark::Encode(remark);
    if (m_encodedRemarks.size() < kMaxRemarks)
        m_encodedRemarks.insert(remark, encoded);
    return encoded;
}

BackupLineCheck::Problem ComposedLineCheck::Check(const QStringList& values, const QString& encodedRemark)
{
    // Each field as the import's split gives it back.
    m_fields.clear();
    for (int i = 0; i < BackupFieldCount; ++i)
        m_fields.append(i < values.size() ? values.at(i).trimmed() : QString());
    if (encodedRemark.isEmpty() && m_fields.at(BackupAutoScan).isEmpty()) {
        BackupLineCheck::Problem incomplete;
        incomplete.field = BackupAutoScan;
        incomplete.why = QStringLiteral("字段不全");
        incomplete.rule = incomplete.why;
        return incomplete;
    }
    QString decoded;
    BackupLineCheck::Problem problem = BackupLineCheck::Check(m_fields, QStringList(), decoded, m_today);
    if (!problem.IsNone() || encodedRemark.isEmpty())
        return problem;
    // The remark is checked after every other field, as the import does,
    // and its verdict is worked out once per remark.
    const auto known = m_remarkProblems.constFind(encodedRemark);
    if (known != m_remarkProblems.constEnd())
        return known.value();
    // Only the remark decides now: the other fields have passed.
    problem = BackupLineCheck::Check(m_fields, QStringList{encodedRemark}, decoded, m_today);
    if (m_remarkProblems.size() < kMaxRemarks)
        m_remarkProblems.insert(encodedRemark, problem);
    return problem;
}
