#include "query/QuerySort.h"

#include "query/AmountText.h"

#include <algorithm>
#include <optional>

namespace {

struct Entry {
    int32_t rowNumber;
    const QueryRow* row;
};

// Sorts `entries` by a key each row gives once; a missing key goes last.
template <typename Key, typename MakeKey>
void SortByKey(std::vector<Entry>& entries, bool descending, MakeKey makeKey)
{
    std::vector<std::pair<std::optional<Key>, size_t>> keyed;
    keyed.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keyed.emplace_back(makeKey(*entries[i].row), i);
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& left, const auto& right) {
        if (!left.first || !right.first)
            return left.first.has_value() && !right.first.has_value();
        return descending ? *right.first < *left.first : *left.first < *right.first;
    });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (const auto& [key, index] : keyed)
        sorted.push_back(entries[index]);
    entries = std::move(sorted);
}

std::optional<QDate> DayKey(const QDate& day)
{
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

} // namespace

std::vector<int32_t> QuerySort::Order(const std::map<int32_t, QueryRow>& rows, int column, bool descending)
{
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (const auto& [rowNumber, row] : rows)
        entries.push_back({rowNumber, &row});

    const auto byText = [&](QString QueryRow::*field) {
        // Texts are compared as stored, code unit by code unit: numbers and
        // codes of one length sort by value, and it stays fast on a million.
        std::stable_sort(entries.begin(), entries.end(), [field, descending](const Entry& left, const Entry& right) {
            const int order = QString::compare(left.row->*field, right.row->*field);
            return descending ? order > 0 : order < 0;
        });
    };
    switch (column) {
    case 0:
        if (descending)
            std::reverse(entries.begin(), entries.end());
        break;
    case 1: byText(&QueryRow::Code); break;
    case 2: byText(&QueryRow::Number); break;
    case 3:
        SortByKey<int64_t>(entries, descending, [](const QueryRow& row) { return AmountText::ParseFen(row.Value); });
        break;
    case 4: SortByKey<QDate>(entries, descending, [](const QueryRow& row) { return DayKey(row.InvoiceDay); }); break;
    case 5: SortByKey<QDate>(entries, descending, [](const QueryRow& row) { return DayKey(row.RegisteredDay); }); break;
    case 6: byText(&QueryRow::TypeName); break;
    case 7: byText(&QueryRow::Backup); break;
    case 8: byText(&QueryRow::CheckCode); break;
    default: break;
    }
    std::vector<int32_t> order;
    order.reserve(entries.size());
    for (const Entry& entry : entries)
        order.push_back(entry.rowNumber);
    return order;
}
