/*
 * Finds, for an open record set, the ordinal of each list column in InvoiceColumns order and of
 * each voiding column, leaving -1 where the record set does not carry it.
 */
#include "query/QueryColumnPlaces.h"

#include "query/InvoiceColumns.h"
#include "store/engine/Recordset.h"

QueryColumnPlaces QueryColumnPlaces::Of(const engine::Recordset& recordset)
{
    QueryColumnPlaces places;
    const QStringList names = recordset.FieldNames();
    const auto present = [&names](const char* name) { return names.contains(QLatin1String(name), Qt::CaseInsensitive); };
    for (const InvoiceColumn& column : InvoiceColumns::All()) {
        // Only a computed column is first looked for among the field names, case aside; a column
        // with no stored name stays -1.
        const bool read = column.storedColumn != nullptr
            && (!InvoiceColumns::IsComputed(column) || present(column.storedColumn));
        places.columns.push_back(read ? recordset.ColumnOrdinal(QLatin1String(column.storedColumn)) : -1);
    }
    const char* const voidColumns[] = {"INV_VOIDED", "INV_VOIDTIME", "INV_VOIDBY", "INV_VOIDREASON"};
    for (int i = 0; i < VoidColumnCount; ++i) {
        if (present(voidColumns[i]))
            places.voidColumns[i] = recordset.ColumnOrdinal(QLatin1String(voidColumns[i]));
    }
    return places;
}
