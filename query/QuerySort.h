#pragma once

#include "query/QueryResultMap.h"

#include <cstdint>
#include <vector>

// The order the result list shows its rows in after a header click: the
// row numbers (the keys of the result, which deletion goes by) sorted by one
// column. Amounts sort as numbers, dates as dates, the row number as a
// number, everything else as text. Rows without a value (an unreadable
// amount, no date) come last either way; equal rows keep their row order.
class QuerySort {
public:
    // List columns: 0 row number, 1 code, 2 number, 3 amount, 4 invoice
    // date, 5 registration date, 6 type, 7 remark, 8 check code. Any other
    // column keeps the row order.
    static std::vector<int32_t> Order(const QueryResultMap& rows, int column, bool descending);
};
