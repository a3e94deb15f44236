/*
 * Shows a CListUI's rows to a Qt view as a flat table, answering every cell from the list itself;
 * only the count of announced rows is kept here. Announce raises that count, Reset clears the list
 * inside a model reset, and edits become dataChanged or a full reset.
 */
#include "ui/kit/ListModel.h"

#include "ui/kit/CListUI.h"

#include <algorithm>

namespace kit {

ListModel::ListModel(CListUI* list) : m_pList(list) {}

int ListModel::rowCount(const QModelIndex& parent) const
{
    // The announced count, not the list's, so rows the list holds but has not announced stay
    // hidden.
    return parent.isValid() ? 0 : m_nAnnounced;
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    // At least one column, so a list without columns still shows its rows.
    return parent.isValid() ? 0 : std::max(1, m_pList->GetColumnCount());
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_nAnnounced)
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_pList->GetCellText(index.row(), index.column());
    if (role == Qt::ToolTipRole) {
        // The row model's own tooltip, else the whole text of a cut cell.
        const QVariant tip = m_pList->GetCellData(index.row(), index.column(), role);
        return tip.isValid() ? tip : QVariant(m_pList->GetCellText(index.row(), index.column()));
    }
    if (role == Qt::ForegroundRole)
        return m_pList->GetCellData(index.row(), index.column(), role);
    if (role == Qt::TextAlignmentRole) {
        const QString align = m_pList->GetColumnAlign(index.column());
        // Only "left" and "right" are honoured; any other value, empty included, centres.
        Qt::Alignment h = align == QLatin1String("left")    ? Qt::AlignLeft
                          : align == QLatin1String("right") ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
        return QVariant::fromValue(int(h | Qt::AlignVCenter));
    }
    return QVariant();
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_pList->GetColumnText(section);
    return QVariant();
}

void ListModel::Announce(int total)
{
    // The count only grows here: with 10 announced, Announce(15) inserts rows 10 to 14; a smaller
    // total needs Reset.
    if (total <= m_nAnnounced)
        return;
    beginInsertRows(QModelIndex(), m_nAnnounced, total - 1);
    m_nAnnounced = total;
    endInsertRows();
}

void ListModel::Reset(const std::function<void()>& clear)
{
    beginResetModel();
    // The list is cleared inside the reset, so views never read cleared data under the old count.
    clear();
    m_nAnnounced = 0;
    endResetModel();
}

void ListModel::RowChanged(int row, int column)
{
    if (row < 0 || row >= m_nAnnounced)
        return;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed);
}

void ListModel::ColumnsChanged()
{
    // An empty reset makes views fetch the column count and headers again.
    beginResetModel();
    endResetModel();
}

} // namespace kit
