#pragma once

#include <vector>

namespace engine {
class Recordset;
}

// Where the list's columns lie in a query's record set: its stored columns
// in the order of the list's table (InvoiceColumns), -1 for the row number
// (not stored) and for a computed column the statement left out; then the
// voiding columns, -1 when the query did not read them.
struct QueryColumnPlaces {
    enum VoidColumn { Voided, VoidedAt, VoidedBy, VoidReason, VoidColumnCount };

    static QueryColumnPlaces Of(const engine::Recordset& recordset);

    std::vector<int> columns;
    int voidColumns[VoidColumnCount] = {-1, -1, -1, -1};
};
