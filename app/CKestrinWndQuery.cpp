#include "app/CKestrinWnd.h"

#include "query/InvoiceQuery.h"
#include "ui/kit/CListUI.h"
#include "ui/kit/MessageBox.h"

namespace {

const QString kReversedRange = QStringLiteral("日期有误，截止日期不能早于起始日期！");
const QString kNothingFound = QStringLiteral("未查询到符合条件的发票信息！");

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
}

void CKestrinWnd::ClearQuery()
{
    for (const char* name : {"startdate", "enddate"}) {
        if (CControlUI* field = FindControl(QLatin1String(name)))
            field->SetText(QString());
    }
    if (auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listdata"))))
        list->RemoveAll();
}

void CKestrinWnd::DeleteSelectedInvoice()
{
    auto* list = dynamic_cast<CListUI*>(FindControl(QStringLiteral("listdata")));
    if (list == nullptr)
        return;
    const CListTextElementUI* selected = list->GetItemAt(list->GetCurSel());
    if (selected == nullptr)
        return;

    // Rebuilding the list deletes its rows: keep the selected row's texts.
    const int32_t rowNumber = selected->GetText(0).toInt();
    const QString shownCode = selected->GetText(1);
    const QString shownNumber = selected->GetText(2);

    // The list mirrors the result, so its entry is there; should it not be,
    // nothing is deleted rather than whatever matches an empty code.
    const auto entry = m_mapQueryResult.find(rowNumber);
    if (entry != m_mapQueryResult.end()) {
        if (InvoiceQuery(m_connection).Delete(entry->second.Code, entry->second.Number)) {
            // Only the first listed entry goes, even when several rows shared
            // the code and number and the statement deleted them all.
            for (auto it = m_mapQueryResult.begin(); it != m_mapQueryResult.end(); ++it) {
                if (it->second.Code == shownCode && it->second.Number == shownNumber) {
                    m_mapQueryResult.erase(it);
                    break;
                }
            }
        }
    }
    FillQueryList();
}
