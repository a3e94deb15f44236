#pragma once

#include "ui/kit/CControlUI.h"
#include "ui/kit/CListTextElementUI.h"

#include <QMetaObject>
#include <QVariant>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;

namespace kit {
class ListModel;
}

// A list of text rows under a header of columns declared in the layout
// (<ListHeader><ListHeaderItem text=".." width=".."/></ListHeader>). Backed
// by a table model: rows are plain data, and rows added in a burst are
// announced to the view together, so even very large results stay fast.
// Selecting a row (by click, keyboard or SelectItem) sends "itemselect"
// (wParam: new index, lParam: old index); a click on a row sends
// "itemclick" (wParam: the row index). A click on a column header sends
// "headerclick" (wParam: the column); the list itself does not reorder, its
// owner refills it and shows the order with SetSortIndicator.
class CListUI : public CControlUI {
public:
    CListUI();
    ~CListUI() override;

    QString GetClass() const override;
    CControlUI* GetInterface(const QString& name) override;

    // Takes ownership of the row; false (and the row deleted) when null or
    // already in a list.
    bool Add(CListTextElementUI* row);
    // Deletes every row (and lets a row model go); no selection afterwards.
    void RemoveAll();
    // Rows drawn from the owner's table model instead of held here, for
    // results of a million rows: the model's rows, whose display texts the
    // view asks for as it draws them. Replaces the rows held. Whenever the
    // model is reset, re-laid out or gains or loses rows, the list shows it
    // anew with no selection (the owner selects again by its own keys).
    // The owner keeps the model alive until RemoveAll or the next model.
    void SetRowModel(QAbstractItemModel* model);
    // With a row model, the row returned is filled for that index and
    // stays valid until the next call.
    CListTextElementUI* GetItemAt(int index) const;
    int GetCount() const { return m_pRowModel ? m_nSourceRows : static_cast<int>(m_rows.size()); }
    // The text of one cell, held or from the source.
    QString GetCellText(int row, int column) const;
    // What a row model says of a cell beyond its text (its colour, its
    // tooltip); nothing for rows of the list's own.
    QVariant GetCellData(int row, int column, int role) const;
    // -1 when no row is selected.
    int GetCurSel() const { return m_iCurSel; }
    // The row under `point` (the window's client coordinates), -1 when no
    // row of the list is there.
    int RowAtPoint(const QPoint& point) const;
    // -1 clears the selection. Sends "itemselect" when it changed.
    bool SelectItem(int index, bool takeFocus = false);
    // Every selected row, in ascending order: with the layout's
    // multiselect="true" the clerk may select several (Ctrl, Shift), and
    // each change of the selection sends "selectionchanged".
    std::vector<int> GetSelectedIndexes() const;

    // Columns, normally from the layout (<ListHeaderItem align="right"/>
    // aligns one column's texts; without it the list's itemalign holds).
    // A column with `stretch` takes the width the others leave (the last
    // column does when none has it).
    void AddColumn(const QString& text, int width, const QString& align = QString(), bool stretch = false);
    int GetColumnCount() const { return static_cast<int>(m_columnTexts.size()); }
    QString GetColumnText(int column) const;
    // The width shown, which the clerk may have dragged.
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    QString GetColumnAlign(int column) const;
    // An arrow on the header of `column` (-1: none).
    void SetSortIndicator(int column, bool descending);

    void SetAttribute(const QString& name, const QString& value) override;

    // Kit internals: the model reads rows, the view reports selection.
    void OnRowTextChanged(CListTextElementUI* row, int column);
    void OnViewSelectionChanged(int index);
    void OnViewRowClicked(int index);
    // A double click on a row: "itemactivate" with its index.
    void OnViewRowActivated(int index);
    void OnViewHeaderClicked(int column);
    // Announces rows added since the last flush to the view now.
    void FlushPendingRows();

protected:
    QWidget* CreateWidget() override;
    void ApplyStateToWidget(QWidget* widget) override;

private:
    void ScheduleFlush();
    // Shows the row model's rows anew (or none), with no selection.
    void ResetToRowModel(QAbstractItemModel* model);
    QString RowModelText(int row, int column) const;

    std::vector<std::unique_ptr<CListTextElementUI>> m_rows;
    QAbstractItemModel* m_pRowModel = nullptr;
    std::vector<QMetaObject::Connection> m_rowModelConnections;
    int m_nSourceRows = 0;
    mutable std::unique_ptr<CListTextElementUI> m_pSourceRow;
    std::unique_ptr<kit::ListModel> m_pModel;
    QStringList m_columnTexts;
    std::vector<int> m_columnWidths;
    QStringList m_columnAligns;
    std::vector<bool> m_columnStretch;
    int m_nSortColumn = -1;
    bool m_bSortDescending = false;
    int m_iCurSel = -1;
    bool m_bFlushScheduled = false;
    bool m_bSyncingSelection = false;
    bool m_bMultiSelect = false;

public:
    // Look, from the layout (0xAARRGGBB; 0 = the kit's default).
    DWORD m_dwItemTextColor = 0;
    DWORD m_dwItemBkColor = 0;
    DWORD m_dwItemAltBkColor = 0;
    DWORD m_dwSelectedBkColor = 0;
    DWORD m_dwSelectedTextColor = 0;
    DWORD m_dwHotBkColor = 0;
    DWORD m_dwHeaderBkColor = 0;
    DWORD m_dwHeaderTextColor = 0;
    DWORD m_dwLineColor = 0;
    int m_iItemFont = -1;
    int m_iHeaderFont = -1;
    int m_nItemHeight = 28;
    int m_nHeaderHeight = 30;
    QString m_sItemAlign = QStringLiteral("center");
};
