#pragma once

#include "store/CAdoConnection.h"

#include <QString>
#include <QStringList>

#include <optional>

// The values that store the invoice of one backup line with
// Statements::InsertImportedInvoice: the line's eleven fields (BackupField
// order), the dates as dates, and the remark. A date field left empty
// stores no date (Null), and so does an empty remark, as in the Windows
// program's import.
class ImportStatement {
public:
    // Nothing when a date field holds no date; `problem` then says which.
    static std::optional<StatementValues> Values(const QStringList& fields, const QString& remark = QString(),
                                                 QString* problem = nullptr);
};
