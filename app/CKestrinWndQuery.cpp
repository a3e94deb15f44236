#include "app/CKestrinWnd.h"

#include "query/InvoiceLookup.h"
#include "query/InvoiceQuery.h"
#include "registration/RegistrationMessage.h"
#include "registration/ScanPayload.h"
#include "ui/CConfirmDlg.h"
#include "ui/kit/CLabelUI.h"
#include "ui/kit/CListUI.h"
#include "ui/kit/MessageBox.h"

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

} // namespace

bool CKestrinWnd::QueryInvoices()
{
    // The list mirrors the result it replaces: both go before the new rows
    // are read, so that a large new result reuses the memory the old one held
    // instead of growing the heap (which cost more than the query itself).
    m_mapQueryResult.clear();
    if (auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listdata"))))
        list->RemoveAll();

    const CControlUI* startField = FindControl(QStringLiteral("startdate"));
    const CControlUI* endField = FindControl(QStringLiteral("enddate"));
    const QString start = startField != nullptr ? startField->GetText() : QString();
    const QString end = endField != nullptr ? endField->GetText() : QString();

    const InvoiceQuery::Result result = InvoiceQuery(m_connection).Find(start, end, m_mapQueryResult);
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
        // The connection has shown why.
        break;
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
    list->RemoveAll();
    for (const auto& [rowNumber, result] : m_mapQueryResult) {
        auto* row = new CListTextElementUI;
        list->Add(row);
        row->SetText(0, QString::number(rowNumber));
        row->SetText(1, result.Code);
        row->SetText(2, result.Number);
        row->SetText(3, result.Value);
        row->SetText(4, result.Date);
        row->SetText(5, result.OpDate);
        row->SetText(6, result.TypeName);
        row->SetText(7, result.Backup);
        row->SetText(8, result.CheckCode);
    }
    UpdateDeleteButton();
}

void CKestrinWnd::ClearQuery()
{
    ShowQueryState(QString(), kStateSuccess);
    for (const char* name : {"startdate", "enddate"}) {
        if (CControlUI* field = FindControl(QLatin1String(name)))
            field->SetText(QString());
    }
    if (auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listdata"))))
        list->RemoveAll();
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
                          selected.size() == 1 ? QStringLiteral("删除后不可恢复。") : named.join(QStringLiteral("、"))))
        return;

    for (const Shown& shown : selected) {
        // The list mirrors the result, so its entry is there; should it not
        // be, nothing is deleted rather than whatever matches an empty code.
        const auto entry = m_mapQueryResult.find(shown.rowNumber);
        if (entry == m_mapQueryResult.end())
            continue;
        if (!InvoiceQuery(m_connection).Delete(entry->second.Code, entry->second.Number))
            break;
        // Only the first listed entry goes, even when several rows shared
        // the code and number and the statement deleted them all.
        for (auto it = m_mapQueryResult.begin(); it != m_mapQueryResult.end(); ++it) {
            if (it->second.Code == shown.code && it->second.Number == shown.number) {
                m_mapQueryResult.erase(it);
                break;
            }
        }
    }
    FillQueryList();
}

void CKestrinWnd::LookUpScannedInvoice(const QString& payload)
{
    InvoiceRecord scanned;
    if (!ParseScanPayload(payload, scanned)) {
        ShowQueryState(kScanRejected, kStateError);
        return;
    }
    CAdoConnection& connection = m_connection;
    const InvoiceLookup found = RunDatabaseStep<InvoiceLookup>(
        [&connection, scanned] { return InvoiceLookup::Find(connection, scanned.Code, scanned.Number); },
        [this] { ShowQueryState(QStringLiteral("正在查找，请稍候…"), kStateSuccess); });
    switch (found.outcome) {
    case InvoiceLookup::Outcome::Failed:
        ShowQueryState(kLookUpFailed, kStateError);
        if (!found.error.isEmpty())
            kit::ShowMessageBox(found.error);
        return;
    case InvoiceLookup::Outcome::NotFound:
        ShowQueryState(kLookUpNotStored, kStateSuccess);
        return;
    case InvoiceLookup::Outcome::Found:
        break;
    }
    ShowQueryState(kLookUpStored.arg(found.row.OpDate), kStateError);

    // The invoice goes to the top of the list, the rows listed before it
    // after it (without it), each under its new number.
    std::map<int32_t, QueryRow> rows;
    rows.emplace(0, found.row);
    int32_t rowNumber = 1;
    for (auto& [number, row] : m_mapQueryResult) {
        if (row.Code == found.row.Code && row.Number == found.row.Number)
            continue;
        rows.emplace_hint(rows.end(), rowNumber++, std::move(row));
    }
    m_mapQueryResult = std::move(rows);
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
