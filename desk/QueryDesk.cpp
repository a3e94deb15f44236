/*
 * Drives the query page's commands over one InvoiceListModel. Query runs InvoiceQuery on the
 * worker and fills the list, Sort reorders it, and LookUp puts a scanned invoice at its top. Void,
 * Restore and EditRemark ask the clerk, change invoices on the worker and then refresh the list,
 * Export writes the shown rows to a file, and Summary totals the result. State kept between calls
 * is the last condition, which Requery runs again, and the sort column and direction, reapplied to
 * each new result. Each command returns an Outcome carrying the status line, the keys to select
 * and whether today's count changed.
 */
#include "desk/QueryDesk.h"

#include "desk/DeskScreen.h"
#include "desk/DeskSettings.h"
#include "desk/DeskWorker.h"
#include "platform/ProcessHeap.h"
#include "query/AmountText.h"
#include "query/InvoiceChanges.h"
#include "query/InvoiceListExport.h"
#include "query/QueryLookup.h"
#include "query/InvoiceQuery.h"
#include "registration/RegistrationMessage.h"
#include "registration/ScanPayload.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

const QString kReversedRange = QStringLiteral("日期有误，截止日期不能早于起始日期！");
const QString kNothingFound = QStringLiteral("未查询到符合条件的发票信息！");
const QString kQuerying = QStringLiteral("正在查询，请稍候…");
const QString kLookingUp = QStringLiteral("正在查找，请稍候…");
const QString kLookUpStored = QStringLiteral("该发票已于【%1】报销入库");
const QString kLookUpNotStored = QStringLiteral("该发票尚未报销入库");
const QString kLookUpVoided = QStringLiteral("该发票已于【%1】作废（%2），当前未报销入库");
const QString kLookUpFailed = QStringLiteral("数据库操作失败，未能查询该发票。");
const QString kVoidFailed = QStringLiteral("作废失败，所选发票均未作废。");
const QString kVoided = QStringLiteral("已作废 %1 张发票，可勾选“显示已作废”查看或恢复。");
const QString kRestoreFailed = QStringLiteral("恢复失败，所选发票均未恢复。");
const QString kRestored = QStringLiteral("已恢复 %1 张发票。");
const QString kRemarkFailed = QStringLiteral("备注未能保存。");
const QString kRemarkChanged = QStringLiteral("备注已修改。");
const QString kOneForRemark = QStringLiteral("请选择一张发票再修改备注。");
const QString kNothingToExport = QStringLiteral("列表中没有发票，请先查询。");
const QString kExported = QStringLiteral("已导出 %1 张发票到：\n%2");
// The numbers a question names before it only counts the rest.
constexpr size_t kNumbersNamed = 3;
// A result this long gives its memory back to the system when it goes.
constexpr size_t kLongResultRows = 10000;

} // namespace

QueryDesk::QueryDesk(CAdoConnection& connection, DeskWorker& worker, DeskScreen& screen)
    : m_connection(connection), m_worker(worker), m_screen(screen)
{
}

QueryDesk::Outcome QueryDesk::Query(const QueryCondition& condition)
{
    // Stored before running, so even a failed or empty query is the one Requery repeats.
    m_lastCondition = condition;
    // The old result goes before the new rows are read, and a long one's
    // memory back to the system: the new rows are read on another thread,
    // which may take its memory from another of the C library's heaps.
    if (m_list.TakeResult().size() > kLongResultRows)
        ReturnFreedMemory();
    CAdoConnection& connection = m_connection;
    // The task holds its own copy of the shared pointer and fills the rows through it; they are
    // moved into the list only after Run returns.
    auto rows = std::make_shared<QueryResultMap>();
    bool slow = false;
    const InvoiceQuery::Result result = m_worker.Run<InvoiceQuery::Result>(
        [&connection, condition, rows](const DeskWorker::Task&) {
            return InvoiceQuery(connection).Find(condition, *rows);
        },
        [this, &slow] {
            slow = true;
            m_screen.ShowWaiting(kQuerying);
        });
    m_list.SetResult(std::move(*rows));
    // A sort chosen earlier is kept across queries; -1 means the result's own order.
    if (m_nSortColumn >= 0)
        m_list.Order(m_nSortColumn, m_bSortDescending);

    Outcome outcome;
    if (slow)
        outcome.state = State{};
    // Every query clears the selection: keys are row numbers within a result, so old ones would
    // name other invoices.
    outcome.select = std::vector<RowKey>();
    switch (result.outcome) {
    case InvoiceQuery::Outcome::Found:
        break;
    case InvoiceQuery::Outcome::ReversedRange:
        m_screen.Prompt(kReversedRange);
        break;
    case InvoiceQuery::Outcome::NothingFound:
        m_screen.Prompt(kNothingFound);
        break;
    // Both failures show the query's error text; the list has already been set from whatever rows
    // were read.
    case InvoiceQuery::Outcome::QueryFailed:
    case InvoiceQuery::Outcome::ReadFailed:
        m_screen.ShowError(result.error);
        break;
    }
    return outcome;
}

QueryDesk::Outcome QueryDesk::Sort(int column, const std::vector<RowKey>& selected)
{
    // A negative column is ignored and nothing changes.
    if (column < 0)
        return {};
    // Clicking the sorted column again flips the direction, while a new column starts ascending.
    // Example: column 2 ascending, click 2 gives descending, then click 4 gives ascending.
    m_bSortDescending = column == m_nSortColumn ? !m_bSortDescending : false;
    m_nSortColumn = column;
    m_list.Order(m_nSortColumn, m_bSortDescending);
    Outcome outcome;
    // One selected row is followed to its new place; a selection of several
    // would be scattered over the list, and goes.
    outcome.select = selected.size() == 1 ? selected : std::vector<RowKey>();
    return outcome;
}

QueryDesk::Outcome QueryDesk::LookUp(const QString& payload, const QDate& today)
{
    Outcome outcome;
    InvoiceRecord scanned;
    // An unparseable scan stops with the rejection text and leaves the list as it was.
    if (!ParseScanPayload(payload, scanned, today)) {
        outcome.state = State{RegistrationMessage::ScanRejected(), true};
        return outcome;
    }
    CAdoConnection& connection = m_connection;
    const QueryLookup found = m_worker.Run<QueryLookup>(
        [&connection, scanned](const DeskWorker::Task&) {
            // Only the code and number parsed from the scan are looked up.
            return QueryLookup::Find(connection, scanned.Code, scanned.Number);
        },
        [this] { m_screen.ShowWaiting(kLookingUp); });
    switch (found.outcome) {
    case QueryLookup::Outcome::Failed:
        // A failed lookup leaves the list and selection as they were; the engine's error is shown
        // as well when there is one.
        outcome.state = State{kLookUpFailed, true};
        if (!found.error.isEmpty())
            m_screen.ShowError(found.error);
        return outcome;
    case QueryLookup::Outcome::NotFound:
        outcome.state = State{kLookUpNotStored, false};
        // The row selected before is not the scanned invoice: nothing is
        // left selected for a deletion to act on.
        outcome.select = std::vector<RowKey>();
        return outcome;
    case QueryLookup::Outcome::Found:
        break;
    }
    // A voided invoice is in the register but not reimbursed: scanned on
    // the scan page, it is stored anew.
    outcome.state = found.row.Voided
        ? State{kLookUpVoided.arg(found.row.VoidedAt, found.row.VoidReason), true}
        : State{kLookUpStored.arg(found.row.OpDate), true};

    // The invoice goes to the top of the list, the rows listed before it
    // after it (without it), each under its new number.
    const QueryResultMap before = m_list.TakeResult();
    QueryResultMap rows;
    // The found invoice gets key 0 and the rest 1, 2, … in their old order, so earlier keys no
    // longer apply. Example: A0, B1, C2 with B found gives B0, A1, C2.
    rows.Append(0, found.row);
    int32_t rowNumber = 1;
    for (size_t i = 0; i < before.size(); ++i) {
        // Matched by code and number, so the found invoice's old row is skipped and not listed
        // twice.
        if (before.View(i, QueryResultMap::Code) == found.row.Code
            && before.View(i, QueryResultMap::Number) == found.row.Number)
            continue;
        rows.Append(rowNumber++, before.Row(i));
    }
    // The scanned invoice is shown first: the list goes back to the
    // result's own order.
    m_nSortColumn = -1;
    m_bSortDescending = false;
    m_list.SetResult(std::move(rows));
    // Key 0 is the found invoice, left selected.
    outcome.select = std::vector<RowKey>{0};
    return outcome;
}

std::vector<QueryDesk::Chosen> QueryDesk::ChosenRows(const std::vector<RowKey>& selected, bool voided) const
{
    std::vector<Chosen> chosen;
    for (const RowKey key : selected) {
        // Keys no longer in the result, and rows whose voided state differs from the one asked
        // for, are dropped, so a mixed selection voids only its live rows and restores only its
        // voided ones.
        if (std::optional<QueryRow> row = m_list.RowOf(key); row && row->Voided == voided)
            chosen.push_back({key, std::move(*row)});
    }
    return chosen;
}

QueryDesk::SelectionAction QueryDesk::ActionFor(const std::vector<RowKey>& selected) const
{
    bool anyVoided = false;
    for (const RowKey key : selected) {
        const std::optional<QueryRow> row = m_list.RowOf(key);
        if (!row)
            continue;
        // Any live row makes the action Void at once; Restore needs at least one found row and all
        // found rows voided, and None covers an empty or unknown selection.
        if (!row->Voided)
            return SelectionAction::Void;
        anyVoided = true;
    }
    return anyVoided ? SelectionAction::Restore : SelectionAction::None;
}

std::optional<QString> QueryDesk::AskReason(const std::vector<Chosen>& chosen, bool restoring)
{
    QStringList named;
    // At most kNumbersNamed invoices are named, each with its amount; more are marked with 等 after
    // the list.
    for (size_t i = 0; i < chosen.size() && i < kNumbersNamed; ++i)
        named << QStringLiteral("%1（金额 %2）").arg(chosen[i].row.Number, AmountText::Shown(chosen[i].row.Value));
    const QString etc = chosen.size() > kNumbersNamed ? QStringLiteral("等") : QString();
    const QString verb = restoring ? QStringLiteral("恢复") : QStringLiteral("作废");

    DeskScreen::TextRequest request;
    request.title = restoring ? QStringLiteral("恢复发票") : QStringLiteral("作废发票");
    request.text = chosen.size() == 1
        ? QStringLiteral("%1发票 %2。").arg(verb, named.first())
        : QStringLiteral("%1所选的%2张发票：%3。").arg(verb).arg(chosen.size()).arg(named.join(QStringLiteral("、")) + etc);
    if (!restoring)
        request.choices = InvoiceChanges::VoidReasons();
    request.label = restoring ? QStringLiteral("恢复原因（必填）：") : QStringLiteral("说明（选“其他”时必填）：");
    // Above kCountTypedAbove invoices the clerk must also type the count; 0 switches that check
    // off.
    request.typedCount = chosen.size() > kCountTypedAbove ? static_cast<int>(chosen.size()) : 0;
    request.confirm = verb;
    request.confirmKey = restoring ? u'R' : u'V';
    request.destructive = !restoring;
    // The dialog is asked again until the answer passes every check, with the clerk's text and the
    // problem carried into the next round; only cancelling leaves without a reason.
    for (;;) {
        const std::optional<DeskScreen::TextAnswer> answer = m_screen.AskText(request);
        if (!answer)
            return std::nullopt;
        const QString text = answer->text.trimmed();
        const bool chose = answer->choice >= 0 && answer->choice < request.choices.size();
        // The last choice is taken as 其他; an index outside the list counts as no choice.
        const bool other = chose && answer->choice == request.choices.size() - 1;
        // A reason from the list, with what the clerk added; "其他" is the
        // clerk's text alone.
        QString reason = text;
        if (chose && !other)
            reason = text.isEmpty() ? request.choices.at(answer->choice)
                                    : request.choices.at(answer->choice) + QStringLiteral("：") + text;
        request.initial = answer->text;
        // Checked in order: the typed count, then an empty reason where one is required, then
        // ReasonRefusal on the final reason.
        if (request.typedCount > 0 && answer->typedCount.trimmed() != QString::number(request.typedCount))
            request.problem = QStringLiteral("请输入所选的张数 %1 以确认%2。").arg(request.typedCount).arg(verb);
        else if ((!chose || other) && text.isEmpty())
            request.problem = QStringLiteral("请填写%1原因。").arg(verb);
        else if (const QString refusal = InvoiceChanges::ReasonRefusal(reason); !refusal.isEmpty())
            request.problem = refusal;
        else
            return reason;
    }
}

QueryDesk::Outcome QueryDesk::Void(const std::vector<RowKey>& selected)
{
    const std::vector<Chosen> chosen = ChosenRows(selected, false);
    if (chosen.empty())
        return {};
    const std::optional<QString> reason = AskReason(chosen, false);
    if (!reason)
        return {};
    // Invoices are sent by code and number, since keys only mean something inside this list.
    std::vector<InvoiceQuery::InvoiceKey> invoices;
    invoices.reserve(chosen.size());
    for (const Chosen& one : chosen)
        invoices.push_back({one.row.Code, one.row.Number});
    CAdoConnection& connection = m_connection;
    const InvoiceChanges::Result voided = m_worker.Run<InvoiceChanges::Result>(
        [&connection, invoices, reason](const DeskWorker::Task&) {
            return InvoiceChanges(connection).Void(invoices, *reason);
        });
    Outcome outcome;
    if (!voided.done) {
        // Nothing was voided; the engine's reason comes first.
        m_screen.ShowError(voided.error);
        outcome.state = State{kVoidFailed, true};
        return outcome;
    }
    // When voided invoices are listed, the query is rerun so the rows show their new state, with
    // the same keys offered for selection; otherwise the rows are cut out without a new query.
    if (m_lastCondition && m_lastCondition->includeVoided) {
        std::vector<RowKey> keys;
        for (const Chosen& one : chosen)
            keys.push_back(one.key);
        outcome = Requery(keys);
    } else {
        // Voided invoices are not listed: their rows go, the others keep
        // their keys and order.
        std::vector<RowKey> removed;
        for (const Chosen& one : chosen)
            removed.push_back(one.key);
        m_list.Remove(removed);
        outcome.select = std::vector<RowKey>();
    }
    // The count shown is the engine's changed, not the number chosen.
    outcome.state = State{kVoided.arg(voided.changed), false};
    // Voiding changes today's count, so the window is told to refresh it.
    outcome.todayCountChanged = true;
    return outcome;
}

QueryDesk::Outcome QueryDesk::Restore(const std::vector<RowKey>& selected)
{
    const std::vector<Chosen> chosen = ChosenRows(selected, true);
    if (chosen.empty())
        return {};
    const std::optional<QString> reason = AskReason(chosen, true);
    if (!reason)
        return {};
    std::vector<InvoiceQuery::InvoiceKey> invoices;
    std::vector<RowKey> keys;
    for (const Chosen& one : chosen) {
        invoices.push_back({one.row.Code, one.row.Number});
        keys.push_back(one.key);
    }
    CAdoConnection& connection = m_connection;
    const InvoiceChanges::Result restored = m_worker.Run<InvoiceChanges::Result>(
        [&connection, invoices, reason](const DeskWorker::Task&) {
            return InvoiceChanges(connection).Restore(invoices, *reason);
        });
    if (!restored.done) {
        m_screen.ShowError(restored.error);
        Outcome outcome;
        outcome.state = State{kRestoreFailed, true};
        return outcome;
    }
    // Restore always requeries, because the restored rows change state in the listed result.
    Outcome outcome = Requery(keys);
    outcome.state = State{kRestored.arg(restored.changed), false};
    outcome.todayCountChanged = true;
    return outcome;
}

QueryDesk::Outcome QueryDesk::EditRemark(const std::vector<RowKey>& selected)
{
    // A remark edit needs exactly one selected row.
    if (selected.size() != 1) {
        m_screen.Prompt(kOneForRemark);
        return {};
    }
    const std::optional<QueryRow> row = m_list.RowOf(selected.front());
    if (!row)
        return {};
    DeskScreen::TextRequest request;
    request.title = QStringLiteral("修改备注");
    request.text = QStringLiteral("发票 %1（金额 %2）的备注，修改将记入操作日志。")
                       .arg(row->Number, AmountText::Shown(row->Value));
    request.label = QStringLiteral("备注（报销人等）：");
    // The current remark fills the field; a trimmed answer equal to it writes nothing.
    request.initial = row->Backup;
    request.confirm = QStringLiteral("保存");
    request.confirmKey = u'S';
    QString remark;
    for (;;) {
        const std::optional<DeskScreen::TextAnswer> answer = m_screen.AskText(request);
        if (!answer)
            return {};
        remark = answer->text.trimmed();
        request.initial = answer->text;
        // RemarkRefusal gives the problem text, empty when the remark is accepted; the dialog
        // repeats until it is.
        request.problem = InvoiceChanges::RemarkRefusal(remark);
        if (request.problem.isEmpty())
            break;
    }
    // An unchanged remark returns before any write.
    if (remark == row->Backup)
        return {};
    const InvoiceQuery::InvoiceKey invoice{row->Code, row->Number};
    CAdoConnection& connection = m_connection;
    const InvoiceChanges::Result changed = m_worker.Run<InvoiceChanges::Result>(
        [&connection, invoice, remark](const DeskWorker::Task&) {
            return InvoiceChanges(connection).ChangeRemark(invoice, remark);
        });
    if (!changed.done) {
        m_screen.ShowError(changed.error);
        Outcome outcome;
        outcome.state = State{kRemarkFailed, true};
        return outcome;
    }
    Outcome outcome = Requery(selected);
    outcome.state = State{kRemarkChanged, false};
    return outcome;
}

QueryDesk::Outcome QueryDesk::Requery(const std::vector<RowKey>& select)
{
    Outcome outcome;
    // With no condition no query has run, so there is nothing to refresh.
    if (!m_lastCondition)
        return outcome;
    outcome = Query(*m_lastCondition);
    std::vector<RowKey> kept;
    // Only keys shown after the new query are kept for selection; hidden or vanished rows drop
    // out.
    for (const RowKey key : select) {
        if (m_list.ShownRowOf(key) >= 0)
            kept.push_back(key);
    }
    outcome.select = kept;
    return outcome;
}

QueryDesk::Outcome QueryDesk::Clear()
{
    // The result is kept but no row is shown, so rowCount is 0 and Export and Summary treat the
    // list as empty.
    m_list.HideAll();
    Outcome outcome;
    outcome.state = State{};
    outcome.select = std::vector<RowKey>();
    return outcome;
}

void QueryDesk::Export(const QDate& today)
{
    // rowCount counts shown rows, so a hidden result counts as nothing to export.
    if (m_list.rowCount() == 0) {
        m_screen.Prompt(kNothingToExport);
        return;
    }
    const QString suggested =
        QDir(DeskSettings::LastFolder(DeskSettings::Folder::Lists))
            .filePath(InvoiceListExport::SuggestedFileName(today, InvoiceListExport::Format::Xlsx));
    QString path = m_screen.PickSaveFile(QStringLiteral("导出列表"), suggested,
                                         QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件（UTF-8） (*.csv)"));
    if (path.isEmpty())
        return;
    DeskSettings::RememberFolderOf(DeskSettings::Folder::Lists, path);
    // A name typed without its ending gets the workbook's.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    // The format is taken from the path's ending, not from the filter chosen in the dialog.
    const InvoiceListExport::Format format = InvoiceListExport::FormatOfPath(path);
    // The rows as shown; the worker only reads them while the window,
    // waiting for it, takes no command that could change the list.
    const InvoiceListExport::Rows rows = m_list.ShownRows();
    const InvoiceListExport::Result result = m_worker.Run<InvoiceListExport::Result>(
        [path, format, rows](const DeskWorker::Task&) { return InvoiceListExport::Write(path, format, rows); });
    // The count reported is rows.count, the rows shown, not the whole result.
    m_screen.Prompt(result.ok ? kExported.arg(rows.count).arg(QDir::toNativeSeparators(path)) : result.error);
}

QString QueryDesk::Summary() const
{
    // Empty when no row is shown.
    if (m_list.rowCount() == 0)
        return QString();
    // Over the result, which the list mirrors.
    const QueryResultMap& rows = m_list.Result();
    AmountTotal total;
    size_t voided = 0;
    // The total runs over every row of the result, whatever is shown or its order.
    for (size_t i = 0; i < rows.size(); ++i) {
        // Voided invoices are listed (when asked for) but not counted.
        if (rows.IsVoided(i))
            ++voided;
        else
            total.Add(rows.Text(i, QueryResultMap::Value));
    }
    QString text = total.SummaryText();
    // Example: five rows, two of them voided, total the other three and add the note for two.
    if (voided > 0)
        text += QStringLiteral("；另列出已作废 %1 张，不计入").arg(voided);
    return text;
}
