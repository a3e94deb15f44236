#include "query/QueryResultMap.h"

#include "query/InvoiceColumns.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace {

// Beyond this many distinct texts a column is not one of few values
// (hostile data): its texts are kept as read, so the table of known texts
// stays small.
constexpr qsizetype kMaxRepeatedTexts = 1 << 16;

} // namespace

void QueryResultMap::clear()
{
    // Swapping with an empty vector gives its memory back, which clear()
    // alone would keep for the next result; the blocks go with clear().
    m_rows.clear();
    std::vector<QString>().swap(m_texts);
    m_chars.clear();
    m_repeatedTexts = QHash<QString, uint32_t>();
    m_repeatedData = QHash<const QChar*, uint32_t>();
    for (LastText& last : m_lastTexts)
        last = {};
}

const QueryResultMap::KeptRow& QueryResultMap::EmptyRow()
{
    // Built once: a reader of a million rows starts each from it.
    static const KeptRow empty = [] {
        KeptRow row;
        for (int column = 0; column < ColumnCount; ++column)
            row.texts[column] = Repeats(static_cast<Column>(column)) ? 0 : kNoChars;
        return row;
    }();
    return empty;
}

bool QueryResultMap::Append(int32_t rowNumber, const QueryRow& row)
{
    if (!m_rows.empty() && rowNumber <= m_rows.back().rowNumber)
        return false;
    KeptRow kept = EmptyRow();
    for (const InvoiceColumn& column : InvoiceColumns::All()) {
        if (column.text == nullptr)
            continue;
        const QString& text = row.*column.text;
        kept.texts[column.field] = Repeats(column.field) ? Keep(text, column.field) : KeepChars(QStringView(text));
    }
    kept.invoiceDay = row.InvoiceDay;
    kept.registeredDay = row.RegisteredDay;
    kept.voided = row.Voided;
    if (row.Voided) {
        kept.texts[VoidedAt] = Keep(row.VoidedAt, VoidedAt);
        kept.texts[VoidedBy] = Keep(row.VoidedBy, VoidedBy);
        kept.texts[VoidReason] = Keep(row.VoidReason, VoidReason);
    }
    return Append(rowNumber, kept);
}

bool QueryResultMap::Append(int32_t rowNumber, const KeptRow& row)
{
    if (!m_rows.empty() && rowNumber <= m_rows.back().rowNumber)
        return false;
    if (m_texts.empty())
        m_texts.emplace_back(); // index 0: the empty text
    StoredRow stored;
    stored.rowNumber = rowNumber;
    std::copy(std::begin(row.texts), std::end(row.texts), std::begin(stored.texts));
    if (!row.voided)
        stored.texts[VoidedAt] = stored.texts[VoidedBy] = stored.texts[VoidReason] = 0;
    stored.invoiceDay = JulianDay(row.invoiceDay);
    stored.registeredDay = JulianDay(row.registeredDay);
    stored.voided = row.voided;
    m_rows.push_back(stored);
    return true;
}

char16_t* QueryResultMap::ReserveChars(size_t size, uint32_t& slot)
{
    // Every place must stay below kLongChars, the end of a block included.
    if (m_chars.size() + kCharsABlock + 2 + size >= kLongChars)
        throw std::length_error("too many characters in one query result");
    char16_t* const run = m_chars.Append(2 + size);
    slot = static_cast<uint32_t>(m_chars.size() - 2 - size);
    // The length as two 16-bit halves, then the characters.
    run[0] = static_cast<char16_t>(size & 0xFFFF);
    run[1] = static_cast<char16_t>(size >> 16);
    return run + 2;
}

QueryResultMap::Kept QueryResultMap::KeepLongChars(QString text)
{
    if (m_texts.empty())
        m_texts.emplace_back(); // index 0: the empty text
    if (m_texts.size() >= kLongChars)
        throw std::length_error("too many texts in one query result");
    m_texts.push_back(std::move(text));
    return kLongChars | static_cast<uint32_t>(m_texts.size() - 1);
}

QueryResultMap::Kept QueryResultMap::KeepChars(QStringView text)
{
    if (text.isEmpty())
        return kNoChars;
    const auto size = static_cast<size_t>(text.size());
    if (2 + size > kCharsABlock)
        return KeepLongChars(text.toString());
    uint32_t slot = 0;
    std::copy(text.utf16(), text.utf16() + size, ReserveChars(size, slot));
    return slot;
}

QueryResultMap::Kept QueryResultMap::KeepChars(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return kNoChars;
    // Numbers and check codes are ASCII: each byte is its character.
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char byte) { return (byte & 0x80) == 0; });
    const auto size = static_cast<size_t>(utf8.size());
    if (!ascii || 2 + size > kCharsABlock)
        return KeepChars(QStringView(QString::fromUtf8(utf8)));
    uint32_t slot = 0;
    std::transform(utf8.begin(), utf8.end(), ReserveChars(size, slot),
                   [](char byte) { return static_cast<char16_t>(byte); });
    return slot;
}

uint32_t QueryResultMap::Keep(const QString& text, Column column)
{
    if (text.isEmpty())
        return 0;
    LastText& last = m_lastTexts[column];
    // The same text as the row before is often the very same string.
    if (last.index != 0
        && ((text.constData() == last.text.constData() && text.size() == last.text.size()) || text == last.text))
        return last.index;
    if (m_texts.size() >= UINT32_MAX)
        throw std::length_error("too many texts in one query result");
    uint32_t index = 0;
    const auto same = m_repeatedData.constFind(text.constData());
    if (same != m_repeatedData.constEnd() && m_texts[same.value()].size() == text.size()) {
        index = same.value();
    } else {
        const auto known = m_repeatedTexts.constFind(text);
        if (known != m_repeatedTexts.constEnd())
            index = known.value();
    }
    if (index == 0) {
        if (m_texts.empty())
            m_texts.emplace_back(); // index 0: the empty text
        index = static_cast<uint32_t>(m_texts.size());
        m_texts.push_back(text);
        if (m_repeatedTexts.size() < kMaxRepeatedTexts) {
            m_repeatedTexts.insert(text, index);
            m_repeatedData.insert(m_texts.back().constData(), index);
        }
    }
    last = {text, index};
    return index;
}

void QueryResultMap::SetText(size_t index, Column column, const QString& text)
{
    SetKept(index, column, KeepText(column, text));
}

QueryResultMap::Kept QueryResultMap::KeptAt(size_t index, Column column) const
{
    if (!Repeats(column))
        throw std::logic_error("a column of one text per invoice has no kept texts");
    return m_rows[index].texts[column];
}

void QueryResultMap::SetKept(size_t index, Column column, Kept text)
{
    if (!Repeats(column))
        throw std::logic_error("a column of one text per invoice is not replaced");
    if (text >= m_texts.size())
        throw std::out_of_range("no such text kept in the query result");
    m_rows[index].texts[column] = text;
}

std::optional<size_t> QueryResultMap::IndexOf(int32_t rowNumber) const
{
    // Row numbers ascend: halving the range until the first not below.
    size_t low = 0;
    size_t high = m_rows.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (m_rows[middle].rowNumber < rowNumber)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == m_rows.size() || m_rows[low].rowNumber != rowNumber)
        return std::nullopt;
    return low;
}

QueryRow QueryResultMap::at(int32_t rowNumber) const
{
    const std::optional<size_t> index = IndexOf(rowNumber);
    if (!index)
        throw std::out_of_range("no row of this number in the query result");
    return Row(*index);
}

void QueryResultMap::Erase(size_t index)
{
    // The row's texts stay in the table until the result is cleared: a
    // clerk deletes a few rows, and other rows may share them.
    if (index >= m_rows.size())
        return;
    for (size_t i = index; i + 1 < m_rows.size(); ++i)
        m_rows[i] = m_rows[i + 1];
    m_rows.Truncate(m_rows.size() - 1);
}

void QueryResultMap::Erase(const std::vector<size_t>& indexes)
{
    size_t kept = 0;
    size_t next = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        while (next < indexes.size() && indexes[next] < i)
            ++next;
        if (next < indexes.size() && indexes[next] == i)
            continue;
        m_rows[kept++] = m_rows[i];
    }
    m_rows.Truncate(kept);
}

QDate QueryResultMap::DayOf(size_t index, Column column) const
{
    if (column == Date)
        return InvoiceDay(index);
    if (column == OpDate)
        return RegisteredDay(index);
    return QDate();
}

QueryRow QueryResultMap::Row(size_t index) const
{
    QueryRow row;
    for (const InvoiceColumn& column : InvoiceColumns::All()) {
        if (column.text != nullptr)
            row.*column.text = Text(index, column.field);
    }
    row.InvoiceDay = InvoiceDay(index);
    row.RegisteredDay = RegisteredDay(index);
    row.Voided = m_rows[index].voided;
    if (row.Voided) {
        row.VoidedAt = Text(index, VoidedAt);
        row.VoidedBy = Text(index, VoidedBy);
        row.VoidReason = Text(index, VoidReason);
    }
    return row;
}

void QueryResultMap::OrderByInvoiceDay()
{
    const auto byNumberAndCode = [this](const StoredRow& left, const StoredRow& right) {
        // Code unit by code unit: numbers (and codes) of one length by value.
        if (const int order = ViewOf(left, Number).compare(ViewOf(right, Number)); order != 0)
            return order < 0;
        return ViewOf(left, Code).compare(ViewOf(right, Code)) < 0;
    };
    const auto placesByNumberAndCode = [this, &byNumberAndCode](uint32_t left, uint32_t right) {
        return byNumberAndCode(m_rows[left], m_rows[right]);
    };
    int32_t first = INT32_MAX;
    int32_t last = INT32_MIN;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (const int32_t day = m_rows[i].invoiceDay; day != kNoDay) {
            first = std::min(first, day);
            last = std::max(last, day);
        }
    }
    // order[k]: the place now of the row that goes to place k. Places are
    // put in order, not rows, and the rows then moved to theirs in place:
    // no second copy of a long result is held.
    std::vector<uint32_t> order(m_rows.size());
    const int64_t span = first <= last ? int64_t(last) - first + 1 : 0;
    if (span > int64_t(4 * m_rows.size()) + 4096) {
        // Days scattered over ages (no register's): one sort of them all.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [this, &placesByNumberAndCode](uint32_t left, uint32_t right) {
            const int32_t leftDay = m_rows[left].invoiceDay;
            const int32_t rightDay = m_rows[right].invoiceDay;
            if (leftDay != rightDay) {
                if (leftDay == kNoDay || rightDay == kNoDay)
                    return rightDay == kNoDay;
                return leftDay < rightDay;
            }
            return placesByNumberAndCode(left, right);
        });
    } else {
        // A register's days lie within some years: the rows are dealt out to
        // their days in one pass, keeping their order within a day, and only
        // each day's few rows are sorted among themselves, often already in
        // order as a day's invoices come in a run. Rows without a day go last.
        const auto slot = [first, span](int32_t day) {
            return day == kNoDay ? size_t(span) : size_t(int64_t(day) - first);
        };
        std::vector<uint32_t> starts(size_t(span) + 2, 0);
        for (size_t i = 0; i < m_rows.size(); ++i)
            ++starts[slot(m_rows[i].invoiceDay) + 1];
        for (size_t i = 1; i < starts.size(); ++i)
            starts[i] += starts[i - 1];
        {
            std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
            for (size_t i = 0; i < m_rows.size(); ++i)
                order[next[slot(m_rows[i].invoiceDay)]++] = static_cast<uint32_t>(i);
        }
        for (size_t day = 0; day + 1 < starts.size(); ++day) {
            const auto from = order.begin() + starts[day];
            const auto to = order.begin() + starts[day + 1];
            if (!std::is_sorted(from, to, placesByNumberAndCode))
                std::stable_sort(from, to, placesByNumberAndCode);
        }
    }
    MoveRowsTo(order);
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].rowNumber = static_cast<int32_t>(i);
}

void QueryResultMap::MoveRowsTo(const std::vector<uint32_t>& order)
{
    // Each cycle of the permutation is walked once, every row read before
    // its place is written.
    std::vector<bool> placed(m_rows.size(), false);
    for (size_t start = 0; start < m_rows.size(); ++start) {
        if (placed[start] || order[start] == start)
            continue;
        const StoredRow held = m_rows[start];
        size_t place = start;
        while (true) {
            placed[place] = true;
            const size_t from = order[place];
            if (from == start) {
                m_rows[place] = held;
                break;
            }
            m_rows[place] = m_rows[from];
            place = from;
        }
    }
}

QStringView QueryResultMap::View(size_t index, Column column) const
{
    return ViewOf(m_rows[index], column);
}

QStringView QueryResultMap::ViewOf(const StoredRow& row, Column column) const
{
    const uint32_t slot = row.texts[column];
    if (Repeats(column))
        return m_texts[slot];
    if (slot == kNoChars)
        return {};
    if ((slot & kLongChars) != 0)
        return m_texts[slot & ~kLongChars];
    // A run of characters never crosses from one block into the next.
    const char16_t* const run = &m_chars[slot];
    const size_t size = size_t(run[0]) | (size_t(run[1]) << 16);
    return QStringView(run + 2, static_cast<qsizetype>(size));
}

QString QueryResultMap::Text(size_t index, Column column) const
{
    if (Repeats(column))
        return m_texts[m_rows[index].texts[column]];
    return View(index, column).toString();
}

QDate QueryResultMap::Day(int32_t julianDay)
{
    return julianDay == kNoDay ? QDate() : QDate::fromJulianDay(julianDay);
}

int32_t QueryResultMap::JulianDay(const QDate& day)
{
    if (!day.isValid())
        return kNoDay;
    const qint64 julianDay = day.toJulianDay();
    // Days a register can hold fit by far; one that does not is no day.
    return julianDay > INT32_MIN && julianDay <= INT32_MAX ? static_cast<int32_t>(julianDay) : kNoDay;
}
