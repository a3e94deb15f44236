/*
 * Computes the display order of a QueryResultMap for one list column as a vector of row places,
 * starting from the order 0, 1, 2… Text columns are compared in place through View. Amounts and
 * days first get one key per row through SortByKey, so each is parsed once rather than at every
 * comparison. Every sort is stable, so ties keep the result's order in either direction; Order
 * then maps the places to row numbers.
 */
#include "query/QuerySort.h"

#include "query/AmountText.h"
#include "query/InvoiceColumns.h"

#include <algorithm>
#include <optional>

namespace {

// Sorts the places `entries` by a key each row gives once; a missing key
// goes last.
template <typename Key, typename MakeKey>
void SortByKey(std::vector<uint32_t>& entries, bool descending, MakeKey makeKey)
{
    std::vector<std::pair<std::optional<Key>, uint32_t>> keyed;
    keyed.reserve(entries.size());
    for (const uint32_t entry : entries)
        keyed.emplace_back(makeKey(entry), entry);
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& left, const auto& right) {
        // A missing key sorts after any present one in both directions: left comes first only when
        // it has a key and right has none, and two missing keys compare equal and keep their
        // order. Keys 5, none, 3 sorted ascending give 3, 5, none.
        if (!left.first || !right.first)
            return left.first.has_value() && !right.first.has_value();
        return descending ? *right.first < *left.first : *left.first < *right.first;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        entries[i] = keyed[i].second;
}

std::optional<QDate> DayKey(const QDate& day)
{
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

} // namespace

std::vector<uint32_t> QuerySort::Places(const QueryResultMap& rows, int column, bool descending)
{
    std::vector<uint32_t> entries(rows.size());
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = static_cast<uint32_t>(i);
    const InvoiceColumn* sorted = InvoiceColumns::At(column);
    if (sorted == nullptr)
        return entries;
    const QueryResultMap::Column field = sorted->field;
    switch (sorted->kind) {
    case InvoiceColumn::Kind::RowNumber:
        // The places already run in ascending row number, so reversing them is the whole sort.
        if (descending)
            std::reverse(entries.begin(), entries.end());
        break;
    case InvoiceColumn::Kind::Text:
        // Texts are compared as stored, code unit by code unit: numbers and
        // codes of one length sort by value, and it stays fast on a million.
        std::stable_sort(entries.begin(), entries.end(), [&rows, field, descending](uint32_t left, uint32_t right) {
            const int order = rows.View(left, field).compare(rows.View(right, field));
            // Descending flips the comparison rather than the result, so equal texts still keep
            // ascending place order.
            return descending ? order > 0 : order < 0;
        });
        break;
    case InvoiceColumn::Kind::Amount:
        SortByKey<int64_t>(entries, descending,
                           [&rows, field](uint32_t i) { return AmountText::ParseFen(rows.Text(i, field)); });
        break;
    case InvoiceColumn::Kind::Day:
        SortByKey<QDate>(entries, descending, [&rows, field](uint32_t i) { return DayKey(rows.DayOf(i, field)); });
        break;
    }
    return entries;
}

std::vector<int32_t> QuerySort::Order(const QueryResultMap& rows, int column, bool descending)
{
    const std::vector<uint32_t> places = Places(rows, column, descending);
    std::vector<int32_t> order;
    order.reserve(places.size());
    for (const uint32_t place : places)
        order.push_back(rows.RowNumber(place));
    return order;
}
