#pragma once

#include "store/CAdoConnection.h"

#include <QString>
#include <QStringList>

#include <optional>

// The values that store the invoice of one backup line: the line's eleven
// fields (BackupField order), the dates as dates, and a remark when there
// is one. A date field left empty stores no date (Null).
class ImportStatement {
public:
    // The statement for `values`: with INV_BACKUP only when they carry a remark.
    static const QString& For(const StatementValues& values);
    // Nothing when a date field holds no date; `problem` then says which.
    static std::optional<StatementValues> Values(const QStringList& fields, const QString& remark = QString(),
                                                 QString* problem = nullptr);
};
