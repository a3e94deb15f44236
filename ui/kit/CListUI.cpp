/*
 * Shows rows in a QTableView through a kit::ListModel, taking them from one of two sources: rows
 * the list owns in m_rows, or an outside QAbstractItemModel set with SetRowModel. Adding an owned
 * row drops any row model, and setting a model clears the owned rows. Added rows are announced to
 * the view together on the next event-loop turn. The selection lives in m_iCurSel and is mirrored
 * with the view's selection model. m_bSyncingSelection suppresses notifies while the list moves
 * the view itself, and view events become notifies to the paint manager.
 */
#include "ui/kit/CListUI.h"

#include "ui/kit/AttributeParsing.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/ListModel.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace {

// Formats a 0xAARRGGBB colour as a style sheet rgba() with an alpha from 0 to 255. For example,
// 0xFF333333 gives rgba(51,51,51,255).
QString Css(DWORD color)
{
    const QColor c = QColor::fromRgba(color);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// A value of 0 means unset, so the fallback is used.
DWORD Or(DWORD value, DWORD fallback)
{
    return value ? value : fallback;
}

} // namespace

CListUI::CListUI() : m_pModel(std::make_unique<kit::ListModel>(this)) {}

// The row-model connections are cut first, so signals from a model that outlives the list no
// longer reach it. The view is then detached from m_pModel, which the list destroys along with
// itself.
CListUI::~CListUI()
{
    for (const QMetaObject::Connection& connection : m_rowModelConnections)
        QObject::disconnect(connection);
    if (QWidget* widget = PeekWidget())
        if (auto* view = qobject_cast<QTableView*>(widget))
            view->setModel(nullptr);
}

QString CListUI::GetClass() const
{
    return QStringLiteral("ListUI");
}

CControlUI* CListUI::GetInterface(const QString& name)
{
    return name == QLatin1String("List") ? this : CControlUI::GetInterface(name);
}

bool CListUI::Add(CListTextElementUI* row)
{
    if (!row)
        return false;
    if (m_pRowModel)
        RemoveAll(); // rows of its own end a row model
    // A row that belongs to another list is refused. A row already in this list is accepted
    // without being added again.
    if (row->m_pOwner) {
        if (row->m_pOwner != this)
            return false;
        return true;
    }
    row->m_pOwner = this;
    // The index is the position the row is about to take at the end of m_rows.
    row->m_iIndex = GetCount();
    // Rows are filled column by column after they are added: one allocation
    // for their texts instead of one per column.
    row->m_texts.reserve(GetColumnCount());
    m_rows.emplace_back(row);
    // The view learns of the new rows later in one go, so adding many rows in a row costs one
    // announce.
    ScheduleFlush();
    return true;
}

void CListUI::RemoveAll()
{
    // Resetting to no model also clears the owned rows.
    SetRowModel(nullptr);
}

void CListUI::SetRowModel(QAbstractItemModel* model)
{
    // The previous model's connections are cut before new ones are made, so only one model drives
    // the list at a time.
    for (const QMetaObject::Connection& connection : m_rowModelConnections)
        QObject::disconnect(connection);
    m_rowModelConnections.clear();
    if (model != nullptr) {
        // Any change of the rows or their order shows the model anew; a
        // changed text is redrawn where it is.
        const auto reset = [this, model] { ResetToRowModel(model); };
        m_rowModelConnections.push_back(
            QObject::connect(model, &QAbstractItemModel::modelReset, m_pModel.get(), reset));
        m_rowModelConnections.push_back(
            QObject::connect(model, &QAbstractItemModel::layoutChanged, m_pModel.get(), reset));
        m_rowModelConnections.push_back(
            QObject::connect(model, &QAbstractItemModel::rowsInserted, m_pModel.get(), reset));
        m_rowModelConnections.push_back(
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, m_pModel.get(), reset));
        m_rowModelConnections.push_back(QObject::connect(
            model, &QAbstractItemModel::dataChanged, m_pModel.get(),
            [this](const QModelIndex& from, const QModelIndex& to) {
                // Each cell of the changed range is reported separately. For example, rows 2 to 3
                // by columns 0 to 1 make four RowChanged calls.
                for (int row = from.row(); row <= to.row(); ++row)
                    for (int column = from.column(); column <= to.column(); ++column)
                        m_pModel->RowChanged(row, column);
            }));
        // If the model is deleted, the list falls back to empty with no model, so m_pRowModel
        // stops pointing at it.
        m_rowModelConnections.push_back(QObject::connect(model, &QObject::destroyed, m_pModel.get(),
                                                         [this] { ResetToRowModel(nullptr); }));
    }
    ResetToRowModel(model);
}

void CListUI::ResetToRowModel(QAbstractItemModel* model)
{
    // The selection is reset with syncing blocked, so the view's own selection change during the
    // reset sends no itemselect.
    m_bSyncingSelection = true;
    m_iCurSel = -1;
    // The rows and the model are swapped inside Reset, so the view sees the new state only within
    // its reset. The row count is read once here, and a negative count becomes 0.
    m_pModel->Reset([&] {
        m_rows.clear();
        m_pRowModel = model;
        m_nSourceRows = model != nullptr ? std::max(0, model->rowCount()) : 0;
    });
    m_bSyncingSelection = false;
    m_pModel->Announce(GetCount());
}

QString CListUI::RowModelText(int row, int column) const
{
    // Called only while a row model is set, and reads the default display role.
    return m_pRowModel->data(m_pRowModel->index(row, column)).toString();
}

CListTextElementUI* CListUI::GetItemAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    if (!m_pRowModel)
        return m_rows[static_cast<size_t>(index)].get();
    // With a row model there is no row object, so one shared scratch row is refilled with this
    // row's texts and returned. The same pointer comes back on every call and its texts change
    // each time, so callers must not keep it.
    if (!m_pSourceRow)
        m_pSourceRow = std::make_unique<CListTextElementUI>();
    m_pSourceRow->m_texts.clear();
    for (int column = 0; column < GetColumnCount(); ++column)
        m_pSourceRow->m_texts.append(RowModelText(index, column));
    m_pSourceRow->m_iIndex = index;
    return m_pSourceRow.get();
}

QString CListUI::GetCellText(int row, int column) const
{
    if (row < 0 || row >= GetCount())
        return QString();
    return m_pRowModel ? RowModelText(row, column) : m_rows[static_cast<size_t>(row)]->GetText(column);
}

QVariant CListUI::GetCellData(int row, int column, int role) const
{
    // Only a row model carries data beyond text. Owned rows and out-of-range rows give an empty
    // QVariant.
    if (!m_pRowModel || row < 0 || row >= GetCount())
        return QVariant();
    return m_pRowModel->data(m_pRowModel->index(row, column), role);
}

bool CListUI::SelectItem(int index, bool takeFocus)
{
    // -1 clears the selection, and anything outside -1 to count-1 is refused.
    if (index < -1 || index >= GetCount())
        return false;
    // Pending rows are announced first so the view knows about the target row.
    FlushPendingRows();
    const int old = m_iCurSel;
    // Without a widget, only m_iCurSel changes. With one, the view's selection is moved while
    // syncing is blocked, so the itemselect below is the only one sent.
    if (auto* view = qobject_cast<QTableView*>(PeekWidget())) {
        m_bSyncingSelection = true;
        if (index < 0) {
            view->selectionModel()->clear();
        } else {
            const QModelIndex target = m_pModel->index(index, 0);
            view->selectionModel()->setCurrentIndex(
                target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view->scrollTo(target);
        }
        m_bSyncingSelection = false;
        if (takeFocus)
            view->setFocus(Qt::OtherFocusReason);
    }
    m_iCurSel = index;
    // The notify is sent only when the index changed, with the new index in WPARAM and the old one
    // in LPARAM.
    if (old != index && m_pManager)
        m_pManager->SendNotify(this, QStringLiteral("itemselect"), static_cast<WPARAM>(index),
                               static_cast<LPARAM>(old));
    return true;
}

void CListUI::AddColumn(const QString& text, int width, const QString& align, bool stretch)
{
    // The four column vectors grow together and always have the same length.
    m_columnTexts.append(text);
    m_columnAligns.append(align);
    m_columnStretch.push_back(stretch);
    m_columnWidths.push_back(width);
    m_pModel->ColumnsChanged();
    if (QWidget* widget = PeekWidget())
        ApplyStateToWidget(widget);
}

QString CListUI::GetColumnText(int column) const
{
    return m_columnTexts.value(column);
}

int CListUI::GetColumnWidth(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return 0;
    // The live width in the view wins over the stored width, which is the one the layout asked
    // for.
    if (auto* view = qobject_cast<QTableView*>(PeekWidget()))
        return view->columnWidth(column);
    return m_columnWidths[static_cast<size_t>(column)];
}

void CListUI::SetColumnWidth(int column, int width)
{
    // Out-of-range columns and widths of zero or less are ignored.
    if (column < 0 || column >= GetColumnCount() || width <= 0)
        return;
    m_columnWidths[static_cast<size_t>(column)] = width;
    if (auto* view = qobject_cast<QTableView*>(PeekWidget()))
        view->setColumnWidth(column, width);
}

QString CListUI::GetColumnAlign(int column) const
{
    const QString align = m_columnAligns.value(column);
    // A column without its own alignment uses the list's itemalign.
    return align.isEmpty() ? m_sItemAlign : align;
}

// Only shows the indicator, and a negative column hides it. Sorting is left to whoever handles
// headerclick.
void CListUI::SetSortIndicator(int column, bool descending)
{
    m_nSortColumn = column;
    m_bSortDescending = descending;
    if (auto* view = qobject_cast<QTableView*>(PeekWidget())) {
        view->horizontalHeader()->setSortIndicatorShown(column >= 0);
        view->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

void CListUI::SetAttribute(const QString& name, const QString& value)
{
    // Only the exact text "true" enables multiselect. It takes effect when the view is created,
    // because ApplyStateToWidget does not change the selection mode.
    if (name == QLatin1String("multiselect"))
        m_bMultiSelect = value == QLatin1String("true");
    else if (name == QLatin1String("itemtextcolor"))
        m_dwItemTextColor = kit::ParseColor(value);
    else if (name == QLatin1String("itembkcolor"))
        m_dwItemBkColor = kit::ParseColor(value);
    else if (name == QLatin1String("itemaltbkcolor"))
        m_dwItemAltBkColor = kit::ParseColor(value);
    else if (name == QLatin1String("itemselectedbkcolor"))
        m_dwSelectedBkColor = kit::ParseColor(value);
    else if (name == QLatin1String("itemselectedtextcolor"))
        m_dwSelectedTextColor = kit::ParseColor(value);
    else if (name == QLatin1String("itemhotbkcolor"))
        m_dwHotBkColor = kit::ParseColor(value);
    else if (name == QLatin1String("headerbkcolor"))
        m_dwHeaderBkColor = kit::ParseColor(value);
    else if (name == QLatin1String("headertextcolor"))
        m_dwHeaderTextColor = kit::ParseColor(value);
    else if (name == QLatin1String("itemlinecolor"))
        m_dwLineColor = kit::ParseColor(value);
    else if (name == QLatin1String("itemfont"))
        m_iItemFont = kit::ParseInt(value, -1);
    else if (name == QLatin1String("headerfont"))
        m_iHeaderFont = kit::ParseInt(value, -1);
    else if (name == QLatin1String("itemheight"))
        m_nItemHeight = kit::ParseInt(value, 28);
    else if (name == QLatin1String("headerheight"))
        m_nHeaderHeight = kit::ParseInt(value, 30);
    else if (name == QLatin1String("itemalign"))
        m_sItemAlign = value;
    else
        CControlUI::SetAttribute(name, value);
    // Every attribute resyncs an existing view, including those handled by CControlUI.
    if (QWidget* widget = PeekWidget())
        ApplyStateToWidget(widget);
}

std::vector<int> CListUI::GetSelectedIndexes() const
{
    std::vector<int> rows;
    // The view's selected rows are returned in ascending order. Without a view, the current row is
    // the only one, if there is any.
    if (auto* view = qobject_cast<QTableView*>(PeekWidget())) {
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
    } else if (m_iCurSel >= 0) {
        rows.push_back(m_iCurSel);
    }
    return rows;
}

void CListUI::OnRowTextChanged(CListTextElementUI* row, int column)
{
    // Reports the cell at the index the row was given when it was added.
    m_pModel->RowChanged(row->m_iIndex, column);
}

void CListUI::OnViewSelectionChanged(int index)
{
    // Changes the list makes itself, and repeats of the current row, send nothing.
    if (m_bSyncingSelection || index == m_iCurSel)
        return;
    const int old = m_iCurSel;
    m_iCurSel = index;
    if (m_pManager)
        m_pManager->SendNotify(this, QStringLiteral("itemselect"), static_cast<WPARAM>(index),
                               static_cast<LPARAM>(old));
}

void CListUI::OnViewRowClicked(int index)
{
    // A negative index, such as one from an invalid model index, is ignored.
    if (m_pManager && index >= 0)
        m_pManager->SendNotify(this, QStringLiteral("itemclick"), static_cast<WPARAM>(index));
}

void CListUI::OnViewRowActivated(int index)
{
    // A negative index is ignored here as well.
    if (m_pManager && index >= 0)
        m_pManager->SendNotify(this, QStringLiteral("itemactivate"), static_cast<WPARAM>(index));
}

// point is in the window's coordinates. It must lie inside the control's rect and, once mapped,
// inside the viewport. Points over the header or below the last row give -1.
int CListUI::RowAtPoint(const QPoint& point) const
{
    const auto* view = qobject_cast<const QTableView*>(PeekWidget());
    if (view == nullptr || !view->isVisible() || !GetPos().contains(point))
        return -1;
    const QPoint inView = view->viewport()->mapFrom(view->window(), point);
    if (!view->viewport()->rect().contains(inView))
        return -1;
    return view->rowAt(inView.y());
}

void CListUI::OnViewHeaderClicked(int column)
{
    if (m_pManager && column >= 0)
        m_pManager->SendNotify(this, QStringLiteral("headerclick"), static_cast<WPARAM>(column));
}

void CListUI::FlushPendingRows()
{
    // The flag is cleared first, so a queued timer that runs later does nothing.
    m_bFlushScheduled = false;
    m_pModel->Announce(GetCount());
}

void CListUI::ScheduleFlush()
{
    // At most one flush is queued at a time. The timer belongs to m_pModel, so it is dropped if
    // the list is destroyed first. It checks the flag because SelectItem or ApplyStateToWidget may
    // already have flushed.
    if (m_bFlushScheduled)
        return;
    m_bFlushScheduled = true;
    QTimer::singleShot(0, m_pModel.get(), [this] {
        if (m_bFlushScheduled)
            FlushPendingRows();
    });
}

QWidget* CListUI::CreateWidget()
{
    auto* view = new QTableView;
    view->setModel(m_pModel.get());
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(m_bMultiSelect ? QAbstractItemView::ExtendedSelection
                                          : QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setAlternatingRowColors(true);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(true);
    // A cleared current row arrives as an invalid index and is reported as -1.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [this](const QModelIndex& current) {
                         OnViewSelectionChanged(current.isValid() ? current.row() : -1);
                     });
    // selectionchanged is sent only in multiselect mode, and not while the list is moving the
    // selection itself.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view, [this] {
        if (m_bMultiSelect && !m_bSyncingSelection && m_pManager)
            m_pManager->SendNotify(this, QStringLiteral("selectionchanged"));
    });
    QObject::connect(view, &QAbstractItemView::clicked, view,
                     [this](const QModelIndex& index) { OnViewRowClicked(index.row()); });
    QObject::connect(view, &QAbstractItemView::doubleClicked, view,
                     [this](const QModelIndex& index) { OnViewRowActivated(index.row()); });
    // The header reports clicks; it never sorts the rows itself.
    view->horizontalHeader()->setSectionsClickable(true);
    view->horizontalHeader()->setSortIndicatorShown(m_nSortColumn >= 0);
    view->horizontalHeader()->setSortIndicator(m_nSortColumn,
                                               m_bSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, view,
                     [this](int column) { OnViewHeaderClicked(column); });
    return view;
}

void CListUI::ApplyStateToWidget(QWidget* widget)
{
    CControlUI::ApplyStateToWidget(widget);
    auto* view = static_cast<QTableView*>(widget);
    view->verticalHeader()->setDefaultSectionSize(m_nItemHeight);
    view->horizontalHeader()->setFixedHeight(m_nHeaderHeight);
    // When any column stretches, the last section no longer stretches by itself. Stretched columns
    // ignore their stored widths.
    const bool anyStretch = std::find(m_columnStretch.begin(), m_columnStretch.end(), true) != m_columnStretch.end();
    view->horizontalHeader()->setStretchLastSection(!anyStretch);
    for (int i = 0; i < GetColumnCount(); ++i) {
        const bool stretch = m_columnStretch[static_cast<size_t>(i)];
        view->horizontalHeader()->setSectionResizeMode(i, stretch ? QHeaderView::Stretch : QHeaderView::Interactive);
        if (!stretch && m_columnWidths[static_cast<size_t>(i)] > 0)
            view->setColumnWidth(i, m_columnWidths[static_cast<size_t>(i)]);
    }
    if (m_pManager) {
        view->setFont(m_pManager->GetFont(m_iItemFont));
        view->horizontalHeader()->setFont(m_pManager->GetFont(m_iHeaderFont));
    }
    // The item text colour falls back to the manager's default font colour, then to a fixed grey.
    // It also serves as the fallback for the selected and header text colours.
    const DWORD text = Or(m_dwItemTextColor, m_pManager ? m_pManager->GetDefaultFontColor() : 0xFF333333);
    // The eight-string arg fills %1 to %8 in one pass. The next arg takes the lowest remaining
    // marker, %9, and the last one fills %10 and %11.
    const QString css = QStringLiteral(
        "QTableView { background: %1; alternate-background-color: %2; color: %3;"
        " selection-background-color: %4; selection-color: %5; border: %9px solid %10;"
        " border-radius: 0px; outline: 0; }"
        "QTableView::item { border-bottom: 1px solid %6; padding: 0 4px; }"
        "QTableView::item:hover { background: %7; }"
        "QTableView::item:selected { background: %4; color: %5; }"
        "QHeaderView::section { background: %8; color: %11; border: none;"
        " border-bottom: 1px solid %6; border-right: 1px solid %6; padding: 0 4px; }")
        .arg(Css(Or(m_dwItemBkColor, 0xFFFFFFFF)), Css(Or(m_dwItemAltBkColor, 0xFFF7F9FC)), Css(text),
             Css(Or(m_dwSelectedBkColor, 0xFFDCE9FB)), Css(Or(m_dwSelectedTextColor, text)),
             Css(Or(m_dwLineColor, 0xFFEDF0F4)), Css(Or(m_dwHotBkColor, 0xFFEEF4FD)),
             Css(Or(m_dwHeaderBkColor, 0xFFF0F3F7)))
        .arg(m_nBorderSize)
        .arg(Css(Or(m_dwBorderColor, 0x00000000)), Css(Or(m_dwHeaderTextColor, text)));
    view->setStyleSheet(css);
    // This announce also covers rows added since the last flush, so a queued flush becomes
    // unnecessary and its flag is cleared.
    m_pModel->Announce(GetCount());
    m_bFlushScheduled = false;
}
