#pragma once

#include "query/InvoiceListExport.h"
#include "query/QueryResultMap.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <optional>
#include <vector>

// The query page's list as a table model: the rows of the last result
// (kept compact in a QueryResultMap) in the order shown, each cell's text
// made by the column table (InvoiceColumns) when a view asks for it, so a
// million rows are held once. Every shown row has a key, its row number in
// the result, which stays with the invoice whatever the order: selection
// and deletion go by keys, never by the texts shown.
class InvoiceListModel : public QAbstractTableModel {
public:
    using RowKey = int32_t;

    explicit InvoiceListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The result, every row shown in its own order.
    void SetResult(QueryResultMap rows);
    // Takes the result out (the model shows nothing): a new query reuses
    // the memory it held.
    QueryResultMap TakeResult();
    const QueryResultMap& Result() const { return m_rows; }
    // Shows no row; the result stays.
    void HideAll();
    // Shows every row ordered by a list column (-1: the result's own order).
    void Order(int column, bool descending);
    // Removes these rows from the result and the list; the others keep
    // their keys and order.
    void Remove(const std::vector<RowKey>& keys);

    // The key of a shown row; nothing outside the list.
    std::optional<RowKey> KeyAt(int shownRow) const;
    // Where the row of `key` is shown, -1 when it is not.
    int ShownRowOf(RowKey key) const;
    // The invoice's texts under `key`.
    std::optional<QueryRow> RowOf(RowKey key) const;
    // The shown rows in their order, read as they are written; the model
    // must not change while they are read.
    InvoiceListExport::Rows ShownRows() const;

private:
    QueryResultMap m_rows;
    // The places in m_rows of the shown rows, in the order shown.
    std::vector<uint32_t> m_shown;
};
