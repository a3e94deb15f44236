#include "app/CKestrinWnd.h"
#include "app/ProcessHeap.h"

#include "query/AmountText.h"
#include "query/QueryLookup.h"
#include "query/InvoiceQuery.h"
#include "query/InvoiceTypeName.h"
#include "query/QuerySort.h"
#include "registration/RegistrationMessage.h"
#include "registration/ScanPayload.h"
#include "ui/CConfirmDlg.h"
#include "ui/kit/CComboUI.h"
#include "ui/kit/CEditUI.h"
#include "ui/kit/CLabelUI.h"
#include "ui/kit/CListUI.h"
#include "ui/kit/MessageBox.h"

#include <memory>
#include <optional>
#include <vector>

namespace {

const QString kReversedRange = QStringLiteral("日期有误，截止日期不能早于起始日期！");
const QString kNothingFound = QStringLiteral("未查询到符合条件的发票信息！");
const QString kScanRejected = RegistrationMessage::ScanRejected();
const QString kLookUpStored = QStringLiteral("该发票已于【%1】报销入库");
const QString kLookUpNotStored = QStringLiteral("该发票尚未报销入库");
const QString kLookUpFailed = QStringLiteral("数据库操作失败，未能查询该发票。");
constexpr DWORD kStateRed = 0xFFFF0000;
constexpr DWORD kStateGreen = 0xFF008000;
// The numbers a deletion prompt names before it only counts the rest.
constexpr int kNumbersNamed = 3;
// A result this long gives its memory back to the system when it goes.
constexpr size_t kLongResultRows = 10000;
// The type choice: all kinds first, then the known codes in order, then
// invoices typed by hand and those of any other code.
const QString kAllTypes = QStringLiteral("全部发票类型");
const QString kOtherTypes = QStringLiteral("其他类型");

CComboUI* Combo(CControlUI* control)
{
    return control != nullptr ? static_cast<CComboUI*>(control->GetInterface(QStringLiteral("Combo"))) : nullptr;
}

} // namespace

bool CKestrinWnd::QueryInvoices()
{
    // The list mirrors the result it replaces: both go before the new rows
    // are read, so that a large new result reuses the memory the old one held
    // instead of growing the heap (which cost more than the query itself).
    const size_t oldRows = m_mapQueryResult.size();
    m_mapQueryResult.clear();
    if (auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listdata"))))
        list->RemoveAll();
    m_vecShownRowNumbers.clear();

    // A long result takes seconds to read: the window keeps painting
    // meanwhile, and says why it takes no input after a moment.
    CAdoConnection& connection = m_connection;
    const QueryCondition condition = ReadQueryCondition();
    const auto rows = std::make_shared<QueryResultMap>();
    bool slow = false;
    const InvoiceQuery::Result result = RunDatabaseStep<InvoiceQuery::Result>(
        [&connection, condition, rows] { return InvoiceQuery(connection).Find(condition, *rows); },
        [this, &slow] {
            slow = true;
            ShowQueryState(QStringLiteral("正在查询，请稍候…"), kStateSuccess);
        });
    if (slow)
        ShowQueryState(QString(), kStateSuccess);
    m_mapQueryResult = std::move(*rows);
    // The new rows took what of the old ones' memory they needed; when that
    // was far from all of it, the rest goes back to the system.
    if (oldRows > kLongResultRows && m_mapQueryResult.size() < oldRows / 2)
        ReturnFreedMemory();
    switch (result.outcome) {
    case InvoiceQuery::Outcome::Found:
        return true;
    case InvoiceQuery::Outcome::ReversedRange:
        Prompt(kReversedRange);
        break;
    case InvoiceQuery::Outcome::NothingFound:
        Prompt(kNothingFound);
        break;
    case InvoiceQuery::Outcome::QueryFailed:
    case InvoiceQuery::Outcome::ReadFailed:
        kit::ShowMessageBox(result.error);
        break;
    }
    return false;
}

void CKestrinWnd::FillQueryList()
{
    auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listdata")));
    if (list == nullptr)
        return;
    // The list draws its texts from the result when it shows them, so a
    // result of a million rows is held once. Whatever the order, column 0
    // holds the row number, the key of the row's entry: deletion goes by it.
    m_vecShownRowNumbers.clear();
    if (m_nSortColumn >= 0) {
        m_vecShownRowNumbers = QuerySort::Order(m_mapQueryResult, m_nSortColumn, m_bSortDescending);
    } else {
        m_vecShownRowNumbers.reserve(m_mapQueryResult.size());
        for (size_t i = 0; i < m_mapQueryResult.size(); ++i)
            m_vecShownRowNumbers.push_back(m_mapQueryResult.RowNumber(i));
    }
    list->SetRowSource(static_cast<int>(m_vecShownRowNumbers.size()),
                       [this](int row, int column) { return QueryCellText(row, column); });
    list->SetSortIndicator(m_nSortColumn, m_bSortDescending);
    ShowQuerySummary();
    UpdateDeleteButton();
}

QString CKestrinWnd::QueryCellText(int row, int column) const
{
    if (row < 0 || size_t(row) >= m_vecShownRowNumbers.size())
        return QString();
    const int32_t rowNumber = m_vecShownRowNumbers[size_t(row)];
    // An entry deleted since the list was filled shows nothing until the
    // list is filled again.
    const std::optional<size_t> entry = m_mapQueryResult.IndexOf(rowNumber);
    if (!entry)
        return QString();
    if (column == 0)
        return QString::number(rowNumber);
    if (column == 3)
        return AmountText::Shown(m_mapQueryResult.Text(*entry, QueryResultMap::Value));
    if (column < 1 || column > QueryResultMap::ColumnCount)
        return QString();
    return m_mapQueryResult.Text(*entry, static_cast<QueryResultMap::Column>(column - 1));
}

InvoiceListExport::Rows CKestrinWnd::ShownQueryRows() const
{
    return {m_vecShownRowNumbers.size(), [this](size_t i) {
                const int32_t rowNumber = m_vecShownRowNumbers[i];
                const std::optional<size_t> entry = m_mapQueryResult.IndexOf(rowNumber);
                return InvoiceListExport::Row(rowNumber, entry ? m_mapQueryResult.Row(*entry) : QueryRow());
            }};
}

void CKestrinWnd::PrepareQueryPage()
{
    if (CComboUI* types = Combo(FindControl(QStringLiteral("invoicetype")))) {
        types->RemoveAll();
        types->AddItem(kAllTypes);
        for (const auto& [code, name] : InvoiceTypeName::Known())
            types->AddItem(name);
        types->AddItem(InvoiceTypeName::HandTyped());
        types->AddItem(kOtherTypes);
        types->SelectItem(0);
    }
    ShowQuerySummary();
}

QueryCondition CKestrinWnd::ReadQueryCondition() const
{
    const auto text = [this](const char* name) {
        const CControlUI* control = FindControl(QLatin1String(name));
        return control != nullptr ? control->GetText() : QString();
    };
    QueryCondition condition;
    condition.from = text("startdate");
    condition.to = text("enddate");
    condition.number = text("searchnumber").trimmed();
    condition.remark = text("searchremark").trimmed();
    if (const CComboUI* kind = Combo(FindControl(QStringLiteral("datekind"))); kind && kind->GetCurSel() == 1)
        condition.dateKind = QueryCondition::DateKind::RegistrationDate;
    if (const CComboUI* types = Combo(FindControl(QStringLiteral("invoicetype")))) {
        const int chosen = types->GetCurSel();
        const auto& known = InvoiceTypeName::Known();
        if (chosen >= 1 && chosen <= int(known.size())) {
            condition.type = QueryCondition::Type::Code;
            condition.typeCode = known[size_t(chosen - 1)].first;
        } else if (chosen == int(known.size()) + 1) {
            condition.type = QueryCondition::Type::HandTyped;
        } else if (chosen == int(known.size()) + 2) {
            condition.type = QueryCondition::Type::Other;
        }
    }
    return condition;
}

void CKestrinWnd::RunQuery()
{
    // The list mirrors the result, also after a refused or empty query.
    QueryInvoices();
    FillQueryList();
}

void CKestrinWnd::SortQueryList(int column)
{
    if (column < 0)
        return;
    // The selection is of rows, which move: it is kept by row number.
    std::vector<int32_t> selected;
    if (auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listdata")))) {
        for (const int index : list->GetSelectedIndexes())
            if (const CListTextElementUI* row = list->GetItemAt(index))
                selected.push_back(row->GetText(0).toInt());
    }
    m_bSortDescending = column == m_nSortColumn ? !m_bSortDescending : false;
    m_nSortColumn = column;
    FillQueryList();
    auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listdata")));
    if (list == nullptr || selected.size() != 1)
        return;
    for (int index = 0; index < list->GetCount(); ++index) {
        if (list->GetItemAt(index)->GetText(0).toInt() == selected.front()) {
            list->SelectItem(index);
            break;
        }
    }
}

void CKestrinWnd::ShowQuerySummary()
{
    auto* label = dynamic_cast<CLabelUI*>(FindControl(QStringLiteral("querysummary")));
    if (label == nullptr)
        return;
    const auto* list = dynamic_cast<const CListUI*>(FindControl(QStringLiteral("listdata")));
    if (list == nullptr || list->GetCount() == 0) {
        label->SetText(QString());
        return;
    }
    // Over the listed rows, which mirror the result.
    AmountTotal total;
    for (size_t i = 0; i < m_mapQueryResult.size(); ++i)
        total.Add(m_mapQueryResult.Text(i, QueryResultMap::Value));
    label->SetText(total.SummaryText());
}

void CKestrinWnd::ClearQuery()
{
    ShowQueryState(QString(), kStateSuccess);
    for (const char* name : {"startdate", "enddate"}) {
        if (CControlUI* field = FindControl(QLatin1String(name)))
            field->SetText(QString());
    }
    for (const char* name : {"searchnumber", "searchremark"}) {
        if (CControlUI* field = FindControl(QLatin1String(name)))
            field->SetText(QString());
    }
    for (const char* name : {"datekind", "invoicetype"}) {
        if (CComboUI* choice = Combo(FindControl(QLatin1String(name))))
            choice->SelectItem(0);
    }
    if (auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listdata"))))
        list->RemoveAll();
    m_vecShownRowNumbers.clear();
    ShowQuerySummary();
    UpdateDeleteButton();
}

void CKestrinWnd::DeleteSelectedInvoice()
{
    auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listdata")));
    if (list == nullptr)
        return;

    // Rebuilding the list deletes its rows: keep the selected rows' texts.
    struct Shown {
        int32_t rowNumber;
        QString code;
        QString number;
        QString value;
    };
    std::vector<Shown> selected;
    for (const int index : list->GetSelectedIndexes()) {
        if (const CListTextElementUI* row = list->GetItemAt(index))
            selected.push_back({row->GetText(0).toInt(), row->GetText(1), row->GetText(2), row->GetText(3)});
    }
    if (selected.empty())
        return;

    QString question;
    QStringList named;
    for (size_t i = 0; i < selected.size() && i < size_t(kNumbersNamed); ++i)
        named << QStringLiteral("%1（金额 %2）").arg(selected[i].number, selected[i].value);
    if (selected.size() == 1) {
        question = QStringLiteral("确定删除发票 %1 吗？").arg(named.first());
    } else {
        question = QStringLiteral("确定删除所选的%1张发票吗？").arg(selected.size());
        if (selected.size() > size_t(kNumbersNamed))
            named << QStringLiteral("等");
    }
    if (!CConfirmDlg::Ask(GetHWND(), question,
                          selected.size() == 1 ? QStringLiteral("删除后不可恢复。")
                                               : named.join(QStringLiteral("、")) + QStringLiteral("\n删除后不可恢复。")))
        return;

    for (const Shown& shown : selected) {
        // The list mirrors the result, so its entry is there; should it not
        // be, nothing is deleted rather than whatever matches an empty code.
        const std::optional<size_t> entry = m_mapQueryResult.IndexOf(shown.rowNumber);
        if (!entry)
            continue;
        const InvoiceQuery::Deletion deletion = InvoiceQuery(m_connection)
                                                    .Delete(m_mapQueryResult.Text(*entry, QueryResultMap::Code),
                                                            m_mapQueryResult.Text(*entry, QueryResultMap::Number));
        if (!deletion.done) {
            kit::ShowMessageBox(deletion.error);
            break;
        }
        // Only the first listed entry goes, even when several rows shared
        // the code and number and the statement deleted them all.
        for (size_t i = 0; i < m_mapQueryResult.size(); ++i) {
            if (m_mapQueryResult.View(i, QueryResultMap::Code) == shown.code
                && m_mapQueryResult.View(i, QueryResultMap::Number) == shown.number) {
                m_mapQueryResult.Erase(i);
                break;
            }
        }
    }
    FillQueryList();
    UpdateTodayCount();
}

void CKestrinWnd::LookUpScannedInvoice(const QString& payload)
{
    InvoiceRecord scanned;
    if (!ParseScanPayload(payload, scanned)) {
        ShowQueryState(kScanRejected, kStateError);
        return;
    }
    CAdoConnection& connection = m_connection;
    const QueryLookup found = RunDatabaseStep<QueryLookup>(
        [&connection, scanned] { return QueryLookup::Find(connection, scanned.Code, scanned.Number); },
        [this] { ShowQueryState(QStringLiteral("正在查找，请稍候…"), kStateSuccess); });
    switch (found.outcome) {
    case QueryLookup::Outcome::Failed:
        ShowQueryState(kLookUpFailed, kStateError);
        kit::ShowMessageBox(found.error);
        return;
    case QueryLookup::Outcome::NotFound:
        ShowQueryState(kLookUpNotStored, kStateSuccess);
        // The row selected before is not the scanned invoice: nothing is
        // left selected for 删除所选 to act on.
        if (auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listdata"))))
            list->SelectItem(-1);
        UpdateDeleteButton();
        return;
    case QueryLookup::Outcome::Found:
        break;
    }
    ShowQueryState(kLookUpStored.arg(found.row.OpDate), kStateError);

    // The invoice goes to the top of the list, the rows listed before it
    // after it (without it), each under its new number.
    QueryResultMap rows;
    rows.Append(0, found.row);
    int32_t rowNumber = 1;
    for (size_t i = 0; i < m_mapQueryResult.size(); ++i) {
        if (m_mapQueryResult.View(i, QueryResultMap::Code) == found.row.Code
            && m_mapQueryResult.View(i, QueryResultMap::Number) == found.row.Number)
            continue;
        rows.Append(rowNumber++, m_mapQueryResult.Row(i));
    }
    m_mapQueryResult = std::move(rows);
    // The scanned invoice is shown first: the list goes back to the
    // result's own order.
    m_nSortColumn = -1;
    m_bSortDescending = false;
    FillQueryList();
    if (auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listdata"))))
        list->SelectItem(0);
}

void CKestrinWnd::ShowQueryState(const QString& text, int kind)
{
    auto* label = dynamic_cast<CLabelUI*>(FindControl(QStringLiteral("queryState")));
    if (label == nullptr)
        return;
    label->SetTextColor(kind == kStateError ? kStateRed : kStateGreen);
    label->SetText(text);
}

void CKestrinWnd::UpdateDeleteButton()
{
    const auto* list = dynamic_cast<const CListUI*>(FindControl(QStringLiteral("listdata")));
    if (CControlUI* button = FindControl(QStringLiteral("querydeletebtn")))
        button->SetEnabled(list != nullptr && !list->GetSelectedIndexes().empty());
}
