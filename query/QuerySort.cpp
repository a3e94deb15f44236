#include "query/QuerySort.h"

#include "query/AmountText.h"

#include <algorithm>
#include <optional>

namespace {

// Sorts the places `entries` by a key each row gives once; a missing key
// goes last.
template <typename Key, typename MakeKey>
void SortByKey(std::vector<size_t>& entries, bool descending, MakeKey makeKey)
{
    std::vector<std::pair<std::optional<Key>, size_t>> keyed;
    keyed.reserve(entries.size());
    for (const size_t entry : entries)
        keyed.emplace_back(makeKey(entry), entry);
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& left, const auto& right) {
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

std::vector<int32_t> QuerySort::Order(const QueryResultMap& rows, int column, bool descending)
{
    std::vector<size_t> entries(rows.size());
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = i;

    const auto byText = [&](QueryResultMap::Column field) {
        // Texts are compared as stored, code unit by code unit: numbers and
        // codes of one length sort by value, and it stays fast on a million.
        std::stable_sort(entries.begin(), entries.end(), [&rows, field, descending](size_t left, size_t right) {
            const int order = rows.View(left, field).compare(rows.View(right, field));
            return descending ? order > 0 : order < 0;
        });
    };
    switch (column) {
    case 0:
        if (descending)
            std::reverse(entries.begin(), entries.end());
        break;
    case 1: byText(QueryResultMap::Code); break;
    case 2: byText(QueryResultMap::Number); break;
    case 3:
        SortByKey<int64_t>(entries, descending,
                           [&rows](size_t i) { return AmountText::ParseFen(rows.Text(i, QueryResultMap::Value)); });
        break;
    case 4: SortByKey<QDate>(entries, descending, [&rows](size_t i) { return DayKey(rows.InvoiceDay(i)); }); break;
    case 5: SortByKey<QDate>(entries, descending, [&rows](size_t i) { return DayKey(rows.RegisteredDay(i)); }); break;
    case 6: byText(QueryResultMap::TypeName); break;
    case 7: byText(QueryResultMap::Backup); break;
    case 8: byText(QueryResultMap::CheckCode); break;
    default: break;
    }
    std::vector<int32_t> order;
    order.reserve(entries.size());
    for (const size_t entry : entries)
        order.push_back(rows.RowNumber(entry));
    return order;
}
