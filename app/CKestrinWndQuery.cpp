/*
 * Connects the query page's controls to the query desk. PrepareQueryPage fills the type choice and
 * gives the list the desk's row model. ReadQueryCondition turns the fields into a QueryCondition.
 * Each command passes the desk's Outcome to ShowQueryOutcome, which updates the state, the sort
 * indicator, the selection, the summary and the buttons. Selections reach the desk as row keys,
 * which SelectedQueryKeys takes from the shown indexes.
 */
#include "app/CKestrinWnd.h"

#include "query/InvoiceTypeName.h"
#include "ui/kit/CComboUI.h"
#include "ui/kit/CLabelUI.h"
#include "ui/kit/CListUI.h"
#include "ui/kit/COptionUI.h"

#include "app/SkinControls.h"
#include "text/Clock.h"

namespace {

// State label colours: red for errors, green for everything else.
constexpr DWORD kStateRed = 0xFFFF0000;
constexpr DWORD kStateGreen = 0xFF008000;
// The type choice: all kinds first, then the known codes in order, then
// invoices typed by hand and those of any other code.
const QString kAllTypes = QStringLiteral("全部发票类型");
const QString kOtherTypes = QStringLiteral("其他类型");

// Null for a missing control; otherwise the control's Combo interface.
CComboUI* Combo(CControlUI* control)
{
    return control != nullptr ? static_cast<CComboUI*>(control->GetInterface(QStringLiteral("Combo"))) : nullptr;
}

} // namespace

void CKestrinWnd::PrepareQueryPage()
{
    // ReadQueryCondition relies on this order. Index 0 is all types, 1..n are the known codes, n+1
    // is hand-typed and n+2 is other.
    if (CComboUI* types = Combo(FindControl(skin::kInvoiceType))) {
        types->RemoveAll();
        types->AddItem(kAllTypes);
        for (const auto& [code, name] : InvoiceTypeName::Known())
            types->AddItem(name);
        types->AddItem(InvoiceTypeName::HandTyped());
        types->AddItem(kOtherTypes);
        types->SelectItem(0);
    }
    // The list shows the desk's rows as the view draws them, so a result of
    // a million rows is held once.
    if (auto* list = dynamic_cast<CListUI*>(FindControl(skin::kList)))
        list->SetRowModel(&m_queryDesk.List());
    ShowQuerySummary();
}

QueryCondition CKestrinWnd::ReadQueryCondition() const
{
    const auto text = [this](const QString& name) {
        const CControlUI* control = FindControl(name);
        return control != nullptr ? control->GetText() : QString();
    };
    QueryCondition condition;
    condition.from = text(skin::kFrom);
    condition.to = text(skin::kTo);
    condition.number = text(skin::kSearchNumber).trimmed();
    condition.remark = text(skin::kSearchRemark).trimmed();
    if (const auto* voided = dynamic_cast<const COptionUI*>(FindControl(skin::kShowVoided)))
        condition.includeVoided = voided->IsSelected();
    if (const auto* missing = dynamic_cast<const COptionUI*>(FindControl(skin::kMissingXml)))
        condition.missingXml = missing->IsSelected();
    // Only index 1 chooses the registration date; any other index keeps the condition's default.
    if (const CComboUI* kind = Combo(FindControl(skin::kDateKind)); kind && kind->GetCurSel() == 1)
        condition.dateKind = QueryCondition::DateKind::RegistrationDate;
    if (const CComboUI* types = Combo(FindControl(skin::kInvoiceType))) {
        const int chosen = types->GetCurSel();
        const auto& known = InvoiceTypeName::Known();
        // With three known codes, index 2 gives the second code, 4 hand-typed and 5 other. Index 0
        // or -1 keeps the default type.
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
    ShowQueryOutcome(m_queryDesk.Query(ReadQueryCondition()));
}

void CKestrinWnd::SortQueryList(int column)
{
    ShowQueryOutcome(m_queryDesk.Sort(column, SelectedQueryKeys()));
}

void CKestrinWnd::ClearQuery()
{
    // The text fields are emptied and both choices return to index 0 before the desk clears its
    // result.
    for (const QString* name : {&skin::kFrom, &skin::kTo, &skin::kSearchNumber, &skin::kSearchRemark}) {
        if (CControlUI* field = FindControl(*name))
            field->SetText(QString());
    }
    for (const QString* name : {&skin::kDateKind, &skin::kInvoiceType}) {
        if (CComboUI* choice = Combo(FindControl(*name)))
            choice->SelectItem(0);
    }
    ShowQueryOutcome(m_queryDesk.Clear());
}

void CKestrinWnd::VoidOrRestoreSelected()
{
    const std::vector<QueryDesk::RowKey> selected = SelectedQueryKeys();
    // The desk decides from the selection whether to void or restore. None does nothing, matching
    // the disabled button.
    switch (m_queryDesk.ActionFor(selected)) {
    case QueryDesk::SelectionAction::Void:
        ShowQueryOutcome(m_queryDesk.Void(selected));
        break;
    case QueryDesk::SelectionAction::Restore:
        ShowQueryOutcome(m_queryDesk.Restore(selected));
        break;
    case QueryDesk::SelectionAction::None:
        break;
    }
}

void CKestrinWnd::EditSelectedRemark()
{
    ShowQueryOutcome(m_queryDesk.EditRemark(SelectedQueryKeys()));
}

void CKestrinWnd::LookUpScannedInvoice(const QString& payload)
{
    ShowQueryOutcome(m_queryDesk.LookUp(payload, Clock::Today()));
}

std::vector<QueryDesk::RowKey> CKestrinWnd::SelectedQueryKeys() const
{
    std::vector<QueryDesk::RowKey> keys;
    if (const auto* list = dynamic_cast<const CListUI*>(FindControl(skin::kList))) {
        // Indexes that no longer map to a key are skipped, so there can be fewer keys than
        // selected rows.
        for (const int index : list->GetSelectedIndexes())
            if (const std::optional<QueryDesk::RowKey> key = m_queryDesk.List().KeyAt(index))
                keys.push_back(*key);
    }
    return keys;
}

void CKestrinWnd::ShowQueryOutcome(const QueryDesk::Outcome& outcome)
{
    if (outcome.state)
        ShowQueryState(outcome.state->text, outcome.state->error ? kStateError : kStateSuccess);
    auto* list = dynamic_cast<CListUI*>(FindControl(skin::kList));
    if (list != nullptr) {
        // Set after every outcome, not only after sorting.
        list->SetSortIndicator(m_queryDesk.SortColumn(), m_queryDesk.SortDescending());
        if (outcome.select) {
            // Only the first key in select is selected. An empty select clears the selection with
            // -1.
            const int row = outcome.select->empty() ? -1 : m_queryDesk.List().ShownRowOf(outcome.select->front());
            list->SelectItem(row);
        }
    }
    ShowQuerySummary();
    UpdateSelectionButtons();
    // Today's count is read again only when the outcome says it changed.
    if (outcome.todayCountChanged)
        UpdateTodayCount();
}

void CKestrinWnd::ShowQuerySummary()
{
    if (auto* label = dynamic_cast<CLabelUI*>(FindControl(skin::kSummary)))
        label->SetText(m_queryDesk.Summary());
}

void CKestrinWnd::ShowQueryState(const QString& text, int kind)
{
    auto* label = dynamic_cast<CLabelUI*>(FindControl(skin::kQueryState));
    if (label == nullptr)
        return;
    // Any kind other than kStateError is shown green.
    label->SetTextColor(kind == kStateError ? kStateRed : kStateGreen);
    label->SetText(text);
}

void CKestrinWnd::UpdateSelectionButtons()
{
    const std::vector<QueryDesk::RowKey> selected = SelectedQueryKeys();
    const QueryDesk::SelectionAction action = m_queryDesk.ActionFor(selected);
    if (CControlUI* button = FindControl(skin::kVoidSelected)) {
        button->SetText(action == QueryDesk::SelectionAction::Restore ? QStringLiteral("恢复所选")
                                                                      : QStringLiteral("作废所选"));
        // Disabled when the desk offers no action. The remark can be edited only with exactly one
        // row selected.
        button->SetEnabled(action != QueryDesk::SelectionAction::None);
    }
    if (CControlUI* button = FindControl(skin::kEditRemark))
        button->SetEnabled(selected.size() == 1);
}

void CKestrinWnd::ExportQueryList()
{
    // A backup or file batch still running ends first.
    m_worker.Wait();
    m_queryDesk.Export(Clock::Today());
}
