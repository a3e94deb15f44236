#pragma once

#include "query/BlockVector.h"
#include "query/QueryRow.h"

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The rows of the last query: an ordered map from row number to QueryRow,
// kept small enough for a register of many years. A row holds indexes
// instead of eight strings of its own. The columns that repeat (codes of a
// batch, amounts, days, types, the people reimbursed) keep each distinct
// text once in a table; numbers and check codes, one per invoice, are kept
// one after another in a single block of characters.
//
// Rows are appended in ascending row number. Iterating gives pairs of row
// number and QueryRow, built as they are reached; Text, View and the day
// getters read one value without building a row.
class QueryResultMap {
public:
    // A row's texts, in the order of the result list's columns 1 to 8.
    // The list's columns, then the voiding of a row (not listed as columns).
    enum Column { Code, Number, Value, Date, OpDate, TypeName, Backup, CheckCode, Operator, Desk, OpTime, Originals,
                  VoidedAt, VoidedBy, VoidReason, ColumnCount };

    class const_iterator {
    public:
        using value_type = std::pair<int32_t, QueryRow>;
        using difference_type = std::ptrdiff_t;

        const_iterator() = default;
        value_type operator*() const { return {m_map->RowNumber(m_index), m_map->Row(m_index)}; }
        const_iterator& operator++() { ++m_index; return *this; }
        const_iterator operator++(int) { const_iterator before = *this; ++m_index; return before; }
        bool operator==(const const_iterator& other) const = default;
        size_t Index() const { return m_index; }

    private:
        friend class QueryResultMap;
        const_iterator(const QueryResultMap* map, size_t index) : m_map(map), m_index(index) {}
        const QueryResultMap* m_map = nullptr;
        size_t m_index = 0;
    };

    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    // Lets every row and text go, and the memory they held.
    void clear();

    // Adds `row` under `rowNumber`, which must be greater than every row
    // number held; a smaller one is refused (false) and nothing changes.
    bool Append(int32_t rowNumber, const QueryRow& row);

    // A row put together from texts kept one by one: a reader that knows
    // which values it has met before (by their stored bytes) keeps each new
    // text once and hands its token over again, making no text per row.
    using Kept = uint32_t;
    struct KeptRow {
        Kept texts[ColumnCount];
        QDate invoiceDay;
        QDate registeredDay;
        bool voided = false;
    };
    // A row whose every text is empty.
    static const KeptRow& EmptyRow();
    // Whether a column keeps each distinct text once (KeepText) rather than
    // one text per invoice (KeepChars).
    static bool Repeats(Column column) { return column != Number && column != CheckCode; }
    Kept KeepText(Column column, const QString& text) { return Keep(text, column); }
    Kept KeepChars(QStringView text);
    Kept KeepChars(QByteArrayView utf8);
    // As Append, with the row's texts already kept.
    bool Append(int32_t rowNumber, const KeptRow& row);

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_rows.size()); }

    // The place (from 0, in ascending row number) of the row under
    // `rowNumber`, if there is one.
    std::optional<size_t> IndexOf(int32_t rowNumber) const;
    // Removes the row at `index`; the others keep their row numbers.
    void Erase(size_t index);
    // Removes the rows at these places (ascending) in one pass.
    void Erase(const std::vector<size_t>& indexes);

    // Puts the rows in the clerk's order, by invoice day (rows without one
    // last), then number, then code, and numbers them 0, 1, 2… in that
    // order. Done here rather than by the database: over a million rows a
    // sort in the database, or a walk along its date index, takes several
    // times as long as reading the rows as they lie.
    void OrderByInvoiceDay();

    // The row under `rowNumber`; std::out_of_range when there is none.
    QueryRow at(int32_t rowNumber) const;

    int32_t RowNumber(size_t index) const { return m_rows[index].rowNumber; }
    // One text of a row; View reads it in place (valid until the map
    // changes), Text gives a string of its own.
    QStringView View(size_t index, Column column) const;
    QString Text(size_t index, Column column) const;
    QDate InvoiceDay(size_t index) const { return Day(m_rows[index].invoiceDay); }
    QDate RegisteredDay(size_t index) const { return Day(m_rows[index].registeredDay); }
    // The date of a day column's text (Date, OpDate); no date for the others.
    QDate DayOf(size_t index, Column column) const;
    QueryRow Row(size_t index) const;
    // Replaces one text of a column of few values (not Number, CheckCode)
    // in the row at `index`.
    void SetText(size_t index, Column column, const QString& text);
    // The same by the token of a text kept (KeepText), and a row's token:
    // many rows given one of a few texts share its token.
    Kept KeptAt(size_t index, Column column) const;
    void SetKept(size_t index, Column column, Kept text);
    // Whether the row is of a voided invoice (listed with includeVoided):
    // totals leave such rows out.
    bool IsVoided(size_t index) const { return m_rows[index].voided; }

private:
    static constexpr int32_t kNoDay = INT32_MIN;
    // A per-invoice column's slot for an empty text.
    static constexpr uint32_t kNoChars = UINT32_MAX;
    // A per-invoice column's slot with this bit holds the index of a text
    // too long for a block of characters (no invoice's), kept in m_texts.
    static constexpr uint32_t kLongChars = 1u << 31;
    static constexpr size_t kRowsABlock = size_t(1) << 16;
    static constexpr size_t kCharsABlock = size_t(1) << 20;

    struct StoredRow {
        int32_t rowNumber;
        // A repeating column's index in m_texts; a per-invoice column's
        // start in m_chars, where its length comes first (or kNoChars, or
        // kLongChars and its index in m_texts).
        uint32_t texts[ColumnCount];
        int32_t invoiceDay;    // Julian day, kNoDay for none
        int32_t registeredDay; // the same
        bool voided;
    };

    QStringView ViewOf(const StoredRow& row, Column column) const;
    static QDate Day(int32_t julianDay);
    static int32_t JulianDay(const QDate& day);
    // The index of `text` in the table; a repeating column's text is kept once.
    uint32_t Keep(const QString& text, Column column);
    // Room for `size` characters after their length, which is written;
    // `slot` is set to the place of the length.
    char16_t* ReserveChars(size_t size, uint32_t& slot);
    // A per-invoice text too long for a block, kept whole in m_texts.
    Kept KeepLongChars(QString text);
    // Moves the rows in place so that row k is the one at order[k] before.
    void MoveRowsTo(const std::vector<uint32_t>& order);

    // Each column's text of the row appended last and its index: rows come
    // in the order they were stored, and neighbours share batch, day, person.
    struct LastText {
        QString text;
        uint32_t index = 0;
    };

    BlockVector<StoredRow, kRowsABlock> m_rows;
    LastText m_lastTexts[ColumnCount];
    std::vector<QString> m_texts;
    BlockVector<char16_t, kCharsABlock> m_chars;
    QHash<QString, uint32_t> m_repeatedTexts;
    // The same by the texts' own data: a record set hands a repeated value
    // over as the very string it gave before, which is found here without
    // reading its characters. Only strings the table holds are here, so an
    // address cannot be taken by another text.
    QHash<const QChar*, uint32_t> m_repeatedData;
};
