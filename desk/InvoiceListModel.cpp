/*
 * Serves the query result to Qt views through an index vector. m_rows holds every row once, and
 * m_shown lists places in m_rows in display order, so ordering, hiding and removing rebuild only
 * that vector. data and headerData turn a shown row and column into text through InvoiceColumns;
 * voided rows are greyed and explained in a tooltip. Every change sits between beginResetModel and
 * endResetModel, so attached views re-read the whole model. Callers hold selections as RowKeys and
 * map them back with KeyAt and ShownRowOf.
 */
#include "desk/InvoiceListModel.h"

#include "query/InvoiceColumns.h"
#include "query/QuerySort.h"

#include <QColor>

#include <algorithm>

namespace {

// The text colour of a voided invoice's row.
constexpr QRgb kVoidedGrey = 0xFF9CA3AF;

} // namespace

InvoiceListModel::InvoiceListModel(QObject* parent) : QAbstractTableModel(parent) {}

int InvoiceListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int InvoiceListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : InvoiceColumns::Count();
}

QVariant InvoiceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_shown.size())
        return QVariant();
    // The view's row is a shown position; at is the place in m_rows, which differs once the list
    // is ordered or rows are removed.
    const size_t at = m_shown[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return InvoiceColumns::Shown(m_rows, at, index.column());
    case Qt::ForegroundRole:
        // A voided invoice is listed greyed.
        return m_rows.IsVoided(at) ? QVariant(QColor(kVoidedGrey)) : QVariant();
    case Qt::ToolTipRole:
        if (!m_rows.IsVoided(at))
            return QVariant();
        // The tooltip names when, by whom and why the invoice was voided.
        return QStringLiteral("已作废：%1，%2，原因：%3")
            .arg(m_rows.Text(at, QueryResultMap::VoidedAt), m_rows.Text(at, QueryResultMap::VoidedBy),
                 m_rows.Text(at, QueryResultMap::VoidReason));
    default:
        return QVariant();
    }
}

QVariant InvoiceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return InvoiceColumns::Headers().value(section);
    return QVariant();
}

void InvoiceListModel::SetResult(QueryResultMap rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_shown.clear();
    m_shown.reserve(m_rows.size());
    // A fresh result is shown in its own order, the identity mapping 0, 1, 2, …, each place
    // narrowed to uint32_t.
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_shown.push_back(static_cast<uint32_t>(i));
    endResetModel();
}

QueryResultMap InvoiceListModel::TakeResult()
{
    beginResetModel();
    // Assigning a fresh map leaves m_rows in a known empty state rather than a moved-from one, and
    // swapping with a temporary vector frees m_shown's capacity, which clear would keep.
    QueryResultMap rows = std::move(m_rows);
    m_rows = QueryResultMap();
    std::vector<uint32_t>().swap(m_shown);
    endResetModel();
    return rows;
}

void InvoiceListModel::HideAll()
{
    beginResetModel();
    m_shown.clear();
    endResetModel();
}

void InvoiceListModel::Order(int column, bool descending)
{
    beginResetModel();
    // Replaces the shown order with whatever QuerySort::Places computes from the whole result.
    m_shown = QuerySort::Places(m_rows, column, descending);
    endResetModel();
}

void InvoiceListModel::Remove(const std::vector<RowKey>& keys)
{
    std::vector<size_t> places;
    for (const RowKey key : keys) {
        if (const std::optional<size_t> place = m_rows.IndexOf(key))
            places.push_back(*place);
    }
    if (places.empty())
        return;
    // Sorted and deduplicated, so a key given twice counts once in the shift below and lower_bound
    // can search the list.
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    beginResetModel();
    // A place moves up by the number of removed places before it.
    std::vector<uint32_t> kept;
    kept.reserve(m_shown.size());
    for (const uint32_t place : m_shown) {
        // lower_bound finds the first removed place not below this one; its distance from the
        // start counts the removed places before it. Example: removing places 2 and 5, shown place
        // 7 becomes 5, place 3 becomes 2, and places 2 and 5 are dropped.
        const auto before = std::lower_bound(places.begin(), places.end(), size_t(place));
        if (before != places.end() && *before == place)
            continue;
        kept.push_back(static_cast<uint32_t>(place - size_t(before - places.begin())));
    }
    m_shown = std::move(kept);
    // The shifted places match m_rows only once Erase has removed the same sorted places.
    m_rows.Erase(places);
    endResetModel();
}

std::optional<InvoiceListModel::RowKey> InvoiceListModel::KeyAt(int shownRow) const
{
    if (shownRow < 0 || size_t(shownRow) >= m_shown.size())
        return std::nullopt;
    // The key is the row number stored with the row, not its place, so it survives reordering and
    // removal.
    return m_rows.RowNumber(m_shown[size_t(shownRow)]);
}

int InvoiceListModel::ShownRowOf(RowKey key) const
{
    const std::optional<size_t> place = m_rows.IndexOf(key);
    if (!place)
        return -1;
    // A linear search over the shown places; -1 both when the key is not in the result and when
    // its row is not shown.
    const auto found = std::find(m_shown.begin(), m_shown.end(), static_cast<uint32_t>(*place));
    return found == m_shown.end() ? -1 : static_cast<int>(found - m_shown.begin());
}

std::optional<QueryRow> InvoiceListModel::RowOf(RowKey key) const
{
    const std::optional<size_t> place = m_rows.IndexOf(key);
    if (!place)
        return std::nullopt;
    return m_rows.Row(*place);
}

InvoiceListExport::Rows InvoiceListModel::ShownRows() const
{
    // The count is fixed now but rows are looked up through this only when the reader is called,
    // which is why the model must stay unchanged until they have been read.
    return {m_shown.size(), [this](size_t i) {
                const uint32_t place = m_shown[i];
                return InvoiceListExport::Row(m_rows.RowNumber(place), m_rows.Row(place));
            }};
}
