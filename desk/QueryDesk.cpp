#include "desk/QueryDesk.h"

#include "desk/DeskScreen.h"
#include "desk/DeskSettings.h"
#include "desk/DeskWorker.h"
#include "query/AmountText.h"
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
const QString kLookUpFailed = QStringLiteral("数据库操作失败，未能查询该发票。");
const QString kDeleteFailed = QStringLiteral("删除失败，所选发票均未删除。");
const QString kNothingToExport = QStringLiteral("列表中没有发票，请先查询。");
const QString kExported = QStringLiteral("已导出 %1 张发票到：\n%2");
// The numbers a deletion question names before it only counts the rest.
constexpr size_t kNumbersNamed = 3;

} // namespace

QueryDesk::QueryDesk(CAdoConnection& connection, DeskWorker& worker, DeskScreen& screen)
    : m_connection(connection), m_worker(worker), m_screen(screen)
{
}

QueryDesk::Outcome QueryDesk::Query(const QueryCondition& condition)
{
    // The old result goes before the new rows are read, so that a large new
    // result reuses the memory it held instead of growing the heap.
    m_list.TakeResult();
    CAdoConnection& connection = m_connection;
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
    if (m_nSortColumn >= 0)
        m_list.Order(m_nSortColumn, m_bSortDescending);

    Outcome outcome;
    if (slow)
        outcome.state = State{};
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
    case InvoiceQuery::Outcome::QueryFailed:
    case InvoiceQuery::Outcome::ReadFailed:
        m_screen.ShowError(result.error);
        break;
    }
    return outcome;
}

QueryDesk::Outcome QueryDesk::Sort(int column, const std::vector<RowKey>& selected)
{
    if (column < 0)
        return {};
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
    if (!ParseScanPayload(payload, scanned, today)) {
        outcome.state = State{RegistrationMessage::ScanRejected(), true};
        return outcome;
    }
    CAdoConnection& connection = m_connection;
    const QueryLookup found = m_worker.Run<QueryLookup>(
        [&connection, scanned](const DeskWorker::Task&) {
            return QueryLookup::Find(connection, scanned.Code, scanned.Number);
        },
        [this] { m_screen.ShowWaiting(kLookingUp); });
    switch (found.outcome) {
    case QueryLookup::Outcome::Failed:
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
    outcome.state = State{kLookUpStored.arg(found.row.OpDate), true};

    // The invoice goes to the top of the list, the rows listed before it
    // after it (without it), each under its new number.
    const QueryResultMap before = m_list.TakeResult();
    QueryResultMap rows;
    rows.Append(0, found.row);
    int32_t rowNumber = 1;
    for (size_t i = 0; i < before.size(); ++i) {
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
    outcome.select = std::vector<RowKey>{0};
    return outcome;
}

QueryDesk::Outcome QueryDesk::Delete(const std::vector<RowKey>& selected)
{
    struct Chosen {
        RowKey key;
        QueryRow row;
    };
    std::vector<Chosen> chosen;
    for (const RowKey key : selected) {
        if (std::optional<QueryRow> row = m_list.RowOf(key))
            chosen.push_back({key, std::move(*row)});
    }
    if (chosen.empty())
        return {};

    QStringList named;
    for (size_t i = 0; i < chosen.size() && i < kNumbersNamed; ++i)
        named << QStringLiteral("%1（金额 %2）").arg(chosen[i].row.Number, AmountText::Shown(chosen[i].row.Value));
    DeskScreen::Question question;
    question.destructive = true;
    if (chosen.size() == 1) {
        question.text = QStringLiteral("确定删除发票 %1 吗？").arg(named.first());
        question.detail = QStringLiteral("删除后不可恢复。");
    } else {
        question.text = QStringLiteral("确定删除所选的%1张发票吗？").arg(chosen.size());
        if (chosen.size() > kNumbersNamed)
            named << QStringLiteral("等");
        question.detail = named.join(QStringLiteral("、")) + QStringLiteral("\n删除后不可恢复。");
    }
    if (!m_screen.Ask(question))
        return {};

    std::vector<InvoiceQuery::InvoiceKey> invoices;
    invoices.reserve(chosen.size());
    for (const Chosen& one : chosen)
        invoices.push_back({one.row.Code, one.row.Number});
    CAdoConnection& connection = m_connection;
    const InvoiceQuery::Deletion deletion = m_worker.Run<InvoiceQuery::Deletion>(
        [&connection, invoices](const DeskWorker::Task&) { return InvoiceQuery(connection).Delete(invoices); });
    Outcome outcome;
    if (!deletion.done) {
        // Nothing was deleted; the engine's reason comes first.
        m_screen.ShowError(deletion.error);
        outcome.state = State{kDeleteFailed, true};
        return outcome;
    }

    // Each deletion takes one row from the list: the first listed entry of
    // that code and number not taken yet, even when several rows shared them
    // and the statement deleted them all.
    const QueryResultMap& rows = m_list.Result();
    std::vector<bool> taken(rows.size(), false);
    std::vector<RowKey> removed;
    for (const Chosen& one : chosen) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!taken[i] && rows.View(i, QueryResultMap::Code) == one.row.Code
                && rows.View(i, QueryResultMap::Number) == one.row.Number) {
                taken[i] = true;
                removed.push_back(rows.RowNumber(i));
                break;
            }
        }
    }
    m_list.Remove(removed);
    outcome.select = std::vector<RowKey>();
    outcome.todayCountChanged = true;
    return outcome;
}

QueryDesk::Outcome QueryDesk::Clear()
{
    m_list.HideAll();
    Outcome outcome;
    outcome.state = State{};
    outcome.select = std::vector<RowKey>();
    return outcome;
}

void QueryDesk::Export(const QDate& today)
{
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
    const InvoiceListExport::Format format = InvoiceListExport::FormatOfPath(path);
    // The rows as shown; the worker only reads them while the window,
    // waiting for it, takes no command that could change the list.
    const InvoiceListExport::Rows rows = m_list.ShownRows();
    const InvoiceListExport::Result result = m_worker.Run<InvoiceListExport::Result>(
        [path, format, rows](const DeskWorker::Task&) { return InvoiceListExport::Write(path, format, rows); });
    m_screen.Prompt(result.ok ? kExported.arg(rows.count).arg(QDir::toNativeSeparators(path)) : result.error);
}

QString QueryDesk::Summary() const
{
    if (m_list.rowCount() == 0)
        return QString();
    // Over the result, which the list mirrors.
    const QueryResultMap& rows = m_list.Result();
    AmountTotal total;
    for (size_t i = 0; i < rows.size(); ++i)
        total.Add(rows.Text(i, QueryResultMap::Value));
    return total.SummaryText();
}
