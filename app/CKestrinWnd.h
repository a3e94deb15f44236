#pragma once

#include "app/BackgroundTask.h"
#include "desk/QueryDesk.h"
#include "query/QueryCondition.h"
#include "query/QueryResultMap.h"
#include "registration/InvoiceRecord.h"
#include "registration/ScanFeedback.h"
#include "registration/ScanBuffer.h"
#include "ui/kit/WindowImplBase.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CAdoConnection;
namespace kit {
struct KeyBurstMessage;
}
class CCustomWebEventHandler;
class CProgressDlg;
class DeskWorker;
class QueryPageScreen;

// The program's main window: the scan page with the entry form, the query
// page with the result list, the start page pane and the menu button. It
// dispatches every notification and key to the operation that handles it.
// The operations live beside their subject: the entry form, scanning and
// registration in registration/, the query and deletion in query/, export
// and import in backup/, the start page in app/CKestrinWndStartPage.cpp.
class CKestrinWnd : public WindowImplBase {
public:
    explicit CKestrinWnd(CAdoConnection& connection);
    ~CKestrinWnd() override;

    QString WindowClassName() const override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnLayoutReady() override;
    // Before Create: the start page, whose address is stored in the
    // database, waits for LoadStartPage instead of loading with the layout.
    void DeferStartPage() { m_bStartPageDeferred = true; }
    // Shows the start page: the stored address when it answers, else the
    // local page.
    void LoadStartPage();
    QString SkinFolder() override;
    QString SkinFile() override;
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    void Notify(TNotifyUI& msg) override;
    CControlUI* CreateControl(const QString& className) override;

    // Entry form.
    void ClearInvoiceFields();
    void ClearForm();
    bool ReadForm();
    void FillForm();
    void ShowState(const QString& text, int kind);

    // Scanner payloads and registration. A scan on the scan page is
    // registered; one on the query page is looked up.
    void OnScan(const QString& payload);
    bool ParseScan(const QString& payload);
    void Register(int autoScan);
    // With `alreadyStored`, a unique key's refusal is not shown but reported there.
    bool InsertInvoice(int autoScan, bool* alreadyStored = nullptr);

    // The query page (app/CKestrinWndQuery.cpp, app/CKestrinWndListExport.cpp):
    // each reads the page's controls, makes one call of the query desk and
    // shows what it returns.
    void PrepareQueryPage();
    QueryCondition ReadQueryCondition() const;
    // The query button, Enter in a search box and F5: query, then list.
    void RunQuery();
    // A header click: sorts by that column, a second click the other way.
    void SortQueryList(int column);
    void ClearQuery();
    void DeleteSelectedInvoice();
    void LookUpScannedInvoice(const QString& payload);
    void ExportQueryList();
    QueryDesk& Queries() { return *m_pQueryDesk; }

    // Size, place, maximised state and column widths, kept across starts
    // (app/CKestrinWndPlacement.cpp).
    void RestorePlacement();
    void SavePlacement();
    void ToggleMaximized();

    // Feedback for a clerk who is not looking: the panel's second line and
    // light, today's count and the sound (app/CKestrinWndFeedback.cpp).
    void ShowScanFeedback(const ScanFeedback& feedback);
    void UpdateTodayCount();
    void ToggleSounds();
    static QString SoundSwitchText();

    // Keyboard shortcuts (app/CKestrinWndKeyboard.cpp): true when taken.
    bool OnAccelerator(WPARAM vk, LPARAM modifiers);

    // Backup export and import.
    void StartExport();
    int RunExport();
    void StartImport();
    int RunImport();
    bool InvoiceExists(QString code, QString number);
    void ShowImportResult(int code, int newInvoices, int duplicates);

    // E-invoice files (PDF, OFD, XML, pictures), chosen with 导入发票文件 or
    // dropped on the window: the batch's remark is asked for, the files are
    // registered in the background, and each file's outcome is shown.
    void StartFileImport();
    void OnDropFiles(const QStringList& paths);
    void RegisterFiles(const QStringList& paths);

    // Start page and connectivity check.
    QString GetStartPageUrl();
    bool LoadIcmpFunctions();
    bool CheckConnectivity();

    // State, for the kit's owners and for tests.
    const QString& ScanBuffer() const { return m_scanBuffer.Text(); }
    const InvoiceRecord& Invoice() const { return m_invoice; }
    const QString& State() const { return m_strState; }
    int CurrentTab() const { return m_nCurTab; }
    const QueryResultMap& QueryResult() const { return m_pQueryDesk->List().Result(); }

    // Result of a kind given to ShowState.
    static constexpr int kStateError = 1;
    static constexpr int kStateSuccess = 0;

protected:
    // The pause between checking an import file and storing it, so the
    // clerk sees the checked part of the bar: one second.
    virtual std::chrono::milliseconds ImportPauseLength() const { return std::chrono::seconds(1); }
    // A new progress dialog for an export or import.
    virtual CProgressDlg* NewProgressDialog();

private:
    void OnClickNotify(TNotifyUI& msg);
    void OnSelectChanged(TNotifyUI& msg);
    void OpenPopupMenu(TNotifyUI& msg);
    void ShowAboutBox();
    void ReleaseWebHandler();
    void AppendScannedCharacter(WPARAM code);
    // A burst typed into a text field and ended by Enter: true when it was
    // a scan, which is then handled as one.
    bool TakeFieldScan(const kit::KeyBurstMessage& burst);
    bool RefuseScanWhilePrompt();
    // Longer than any text a clerk types into one field of the form or the
    // search: a burst this long is a scan even when it is no invoice.
    static constexpr int kUnreadableScanLength = 33;
    // Form fields edited by the clerk: the remark is remembered as typed,
    // and a message about the form goes.
    void OnFormEdited(const QString& name);
    // The remark the clerk typed for the next scan, or empty.
    QString TypedRemark() const;
    friend class QueryPageScreen;
    void ShowQueryState(const QString& text, int kind);
    void ShowQueryOutcome(const QueryDesk::Outcome& outcome);
    void ShowQuerySummary();
    // The keys of the selected rows of the list.
    std::vector<QueryDesk::RowKey> SelectedQueryKeys() const;
    void UpdateDeleteButton();
    // Shows a prompt modally over this window (any thread).
    void Prompt(const QString& message, const QString& detail = QString());
    // Runs an export or import on the background task behind a new
    // progress dialog and returns its result once the task has ended. With
    // `stop`, the dialog offers a button that calls it.
    template <typename Result>
    Result RunBackupWorker(const QString& progressText, std::function<Result(const BackgroundTask::Progress&)> work,
                           std::function<void()> stop = {});

    // Runs one database step on the background task and returns its result:
    // the window stays painted while the database takes its time (a stalled
    // server answers within its timeouts) and takes no input meanwhile,
    // which waits for it. `onSlow` runs if the step takes a noticeable time.
    static constexpr int kSlowDatabaseStepMs = 400;
    template <typename Result>
    Result RunDatabaseStep(std::function<Result()> step, const std::function<void()>& onSlow);

    CAdoConnection& m_connection;

    ::ScanBuffer m_scanBuffer;
    bool m_bRemarkTyped = false;
    bool m_bRemarkTypedBeforeRun = false;
    InvoiceRecord m_invoice;
    QString m_strState;
    QString m_strBackupDir;
    QString m_strImportFile;
    CProgressDlg* m_pProgressDlg = nullptr;
    int32_t m_nCurTab = 0;
    CCustomWebEventHandler* m_pWebHandler = nullptr;
    // Ends the panel's light after a scan.
    QTimer m_feedbackTimer;
    bool m_bStartPageDeferred = false;
    // The query page's desk, its screen and its worker (destroyed before
    // the desk, waiting for its work).
    std::unique_ptr<QueryPageScreen> m_pQueryScreen;
    std::unique_ptr<QueryDesk> m_pQueryDesk;
    std::unique_ptr<DeskWorker> m_pDeskWorker;
    // Declared last: destroyed first, it waits for a running worker.
    BackgroundTask m_backgroundTask;
};

template <typename Result>
Result CKestrinWnd::RunDatabaseStep(std::function<Result()> step, const std::function<void()>& onSlow)
{
    QTimer slow;
    slow.setSingleShot(true);
    slow.setInterval(kSlowDatabaseStepMs);
    QObject::connect(&slow, &QTimer::timeout, onSlow);
    slow.start();
    return m_backgroundTask.RunAndWait<Result>(std::move(step));
}
