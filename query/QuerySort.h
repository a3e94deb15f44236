#pragma once

#include "query/QueryResultMap.h"

#include <cstdint>
#include <vector>

// The order the result list shows its rows in after a header click: the
// places of the rows in the result sorted by one list column
// (InvoiceColumns). Amounts sort as numbers, dates as dates, the row number
// as a number, everything else as text. Rows without a value (an unreadable
// amount, no date) come last either way; equal rows keep their row order.
class QuerySort {
public:
    // The places (from 0, in the result's order). A column outside the
    // table keeps the result's order.
    static std::vector<uint32_t> Places(const QueryResultMap& rows, int column, bool descending);
    // The same as row numbers, the keys of the result.
    static std::vector<int32_t> Order(const QueryResultMap& rows, int column, bool descending);
};
