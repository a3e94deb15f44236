#pragma once

#include "desk/InvoiceListModel.h"
#include "query/QueryCondition.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

class CAdoConnection;
class DeskScreen;
class DeskWorker;

// What the query page does, below the window: the query of the clerk's
// conditions, the list's order, the look-up of a scanned invoice, the
// summary, the list's export and the deletion of the selected invoices.
// The database is read and written on the worker only. Each action returns
// what the window is to show; prompts, questions and the file to write are
// asked of the screen.
class QueryDesk {
public:
    using RowKey = InvoiceListModel::RowKey;

    // The page's state line.
    struct State {
        QString text;
        bool error = false;
    };
    struct Outcome {
        // The state line's new text; nothing leaves it as it is.
        std::optional<State> state;
        // The rows to select by key (none: no selection); nothing leaves
        // the selection as it is.
        std::optional<std::vector<RowKey>> select;
        // The register changed: today's count is to be read again.
        bool todayCountChanged = false;
    };

    QueryDesk(CAdoConnection& connection, DeskWorker& worker, DeskScreen& screen);

    // The list the page shows.
    InvoiceListModel& List() { return m_list; }
    const InvoiceListModel& List() const { return m_list; }
    // The list's order: a column (-1: the result's own) and its direction.
    int SortColumn() const { return m_nSortColumn; }
    bool SortDescending() const { return m_bSortDescending; }

    // Queries, and lists the result in the current order; a refused or
    // empty query leaves an empty list.
    Outcome Query(const QueryCondition& condition);
    // A header click: by that column, a second click the other way. A
    // single selected row stays selected.
    Outcome Sort(int column, const std::vector<RowKey>& selected);
    // A scan on the query page: the invoice stored under the payload's code
    // and number goes to the top of the list, selected.
    Outcome LookUp(const QString& payload, const QDate& today);
    // What the page's void button does to a selection: void its live
    // invoices, restore its voided ones (when it holds only those), or
    // nothing.
    enum class SelectionAction { None, Void, Restore };
    SelectionAction ActionFor(const std::vector<RowKey>& selected) const;
    // Asks why (and, for more than a handful, the count typed), then voids
    // the selected live invoices in one transaction: all of them, or none
    // when the database refuses any. They stay in the register, listed
    // greyed when voided invoices are shown.
    Outcome Void(const std::vector<RowKey>& selected);
    // The same for restoring the selected voided invoices.
    Outcome Restore(const std::vector<RowKey>& selected);
    // Asks for the selected invoice's new remark and stores it.
    Outcome EditRemark(const std::vector<RowKey>& selected);
    // More invoices than this at once are confirmed by typing their count.
    static constexpr size_t kCountTypedAbove = 5;
    // Reads the listed rows again after the register changed elsewhere
    // (a file attached), the same keys selected.
    Outcome Reread(const std::vector<RowKey>& select) { return Requery(select); }
    // Empties the list; the result stays until the next query.
    Outcome Clear();
    // Asks where, and writes the listed rows in their order (a workbook or
    // CSV) on the worker.
    void Export(const QDate& today);

    // Whether the page has queried since it opened: a change of what is
    // listed (voided invoices too, or not) queries again.
    bool HasQueried() const { return m_lastCondition.has_value(); }
    // "共 3 张，金额合计 ¥…" over the result, empty while nothing is listed.
    QString Summary() const;

private:
    struct Chosen {
        RowKey key;
        QueryRow row;
    };
    std::vector<Chosen> ChosenRows(const std::vector<RowKey>& selected, bool voided) const;
    // Asks the reason for voiding or restoring `chosen`; nothing when the
    // clerk cancelled.
    std::optional<QString> AskReason(const std::vector<Chosen>& chosen, bool restoring);
    // The listed rows after a change to the register: read again, the
    // same keys selected.
    Outcome Requery(const std::vector<RowKey>& select);

    CAdoConnection& m_connection;
    DeskWorker& m_worker;
    DeskScreen& m_screen;
    InvoiceListModel m_list;
    int m_nSortColumn = -1;
    bool m_bSortDescending = false;
    // The last query's condition, read again after a change.
    std::optional<QueryCondition> m_lastCondition;
};
