#pragma once

#include "desk/ArchiveDesk.h"
#include "desk/BackupDesk.h"
#include "desk/DeskScreen.h"
#include "desk/DeskWorker.h"
#include "desk/FileDesk.h"
#include "desk/OriginalsDesk.h"
#include "desk/QueryDesk.h"
#include "desk/ScanDesk.h"
#include "query/InvoiceListExport.h"
#include "query/QueryCondition.h"
#include "query/QueryResultMap.h"
#include "registration/ScanBuffer.h"
#include "store/DataLocation.h"
#include "ui/kit/ScannerInput.h"
#include "ui/kit/WindowImplBase.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CAdoConnection;
class DataLocation;
namespace kit {
struct KeyBurstMessage;
}
class CCustomWebEventHandler;
class CProgressDlg;
class DeskWorker;

// The program's main window: the scan page with the entry form, the query
// page with the result list, the start page pane and the menu button. It
// turns the kit's messages and notifications into desk calls (desk/) and
// what the desks return into texts, colours and sounds; it is the one place
// of the program that speaks the kit's window vocabulary.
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
    // The register this window works on, named in the About box.
    void SetDataLocation(const DataLocation& location) { m_location = location; }
    // Start-up: the window made, centred, in its last place and shown;
    // true while it is open. RunUntilClosed returns when the clerk closed it.
    void Open(int width, int height);
    bool IsOpen() const { return GetHWND() != nullptr; }
    void RunUntilClosed() { ShowModal(); }
    // Another start of the program on this register: this window comes to
    // the front instead, restored when it was minimised.
    void BringToFront();
    // The program's prompt and its two-button question, over `owner` when
    // there is one: start-up asks before and after the window is up. Any
    // thread. The answer is empty when no layout could show the question.
    static void PromptOver(const CKestrinWnd* owner, const QString& first, const QString& second);
    static std::optional<bool> AskOver(const CKestrinWnd* owner, const DeskScreen::Question& question);
    QString SkinFolder() override;
    QString SkinFile() override;
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    void Notify(TNotifyUI& msg) override;
    CControlUI* CreateControl(const QString& className) override;

    // The scan page's state line; an error is red.
    void ShowState(const QString& text, int kind);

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
    // Voids the selected invoices, or restores them when only voided ones
    // are selected.
    void VoidOrRestoreSelected();
    void EditSelectedRemark();
    void LookUpScannedInvoice(const QString& payload);
    void ExportQueryList();
    // The kept originals of a row of the list (app/CKestrinWndOriginals.cpp):
    // a double click or F3 opens their preview; files dropped on a row are
    // kept as that invoice's.
    void OpenOriginals(int shownRow);
    void OpenSelectedOriginals();
    void AttachDroppedFiles(int shownRow, const QStringList& paths);
    // The list's row under a point of the window, -1 when none (or the
    // query page is not shown).
    int QueryRowAt(const QPoint& point) const;

    // Size, place, maximised state and column widths, kept across starts
    // (app/CKestrinWndPlacement.cpp).
    void RestorePlacement();
    void SavePlacement();
    void ToggleMaximized();

    // The menu's sound switch.
    void ToggleSounds();
    static QString SoundSwitchText();

    // State, for the kit's owners and for tests.
    const QString& ScanBuffer() const { return m_scanner->WindowScan(); }
    const InvoiceRecord& Invoice() const { return m_scanDesk.Invoice(); }
    const QString& State() const { return m_scanDesk.State(); }
    int CurrentTab() const { return m_nCurTab; }
    const QueryResultMap& QueryResult() const { return m_queryDesk.List().Result(); }
    BackupDesk& Backups() { return m_backupDesk; }
    QueryDesk& Queries() { return m_queryDesk; }

    // Result of a kind given to ShowState.
    static constexpr int kStateError = 1;
    static constexpr int kStateSuccess = 0;
    static constexpr int kStateNotice = 2;

protected:
    // A new progress dialog for an export or import.
    virtual CProgressDlg* NewProgressDialog();

private:
    // The window's answers to what a desk asks: the kit's prompt, question,
    // file dialogs and progress dialogs, modal over the window
    // (app/CKestrinWndScreen.cpp).
    class Screen : public DeskScreen {
    public:
        explicit Screen(CKestrinWnd& window) : m_window(window) {}

        void Prompt(const QString& message, const QString& detail = QString()) override;
        void ShowError(const QString& description) override;
        bool Ask(const Question& question) override;
        bool AskBatchRemark(const QString& chosen, QString& remark) override;
        std::optional<TextAnswer> AskText(const TextRequest& request) override;
        void ShowWaiting(const QString& text) override;
        QString PickFolder(const QString& title, const QString& startFolder) override;
        QString PickOpenFile(const QString& startFolder, const QString& filter) override;
        QStringList PickOpenFiles(const QString& title, const QString& filter, const QString& startFolder) override;
        QString PickSaveFile(const QString& title, const QString& suggested, const QString& filter) override;
        std::unique_ptr<Progress> OpenProgress(const ProgressRequest& request) override;

    private:
        CKestrinWnd& m_window;
    };

    void OnClickNotify(TNotifyUI& msg);
    void OnSelectChanged(TNotifyUI& msg);
    // Keyboard shortcuts (app/CKestrinWndKeyboard.cpp): true when taken.
    bool OnAccelerator(WPARAM vk, LPARAM modifiers);
    void OpenPopupMenu(TNotifyUI& msg);
    void ShowAboutBox();
    void ReleaseWebHandler();

    // The scan page (app/CKestrinWndScan.cpp).
    void OnScan(const QString& payload);
    // A burst typed into a text field and ended by Enter: true when it was
    // a scan, which is then handled as one.
    bool TakeFieldScan(const kit::KeyBurstMessage& burst);
    bool RefuseScanWhilePrompt();
    void SubmitForm();
    void ClearForm();
    void OnFormEdited(const QString& name);
    QString RemarkField() const;
    void ShowScanOutcome(const ScanDesk::Outcome& outcome);
    // The panel's second line and light, today's count and the sound.
    void ShowScanFeedback(const ScanFeedback& feedback);
    void UpdateTodayCount();
    // E-invoice files, chosen from the menu or dropped on the window.
    void RegisterFiles(const QStringList& paths);
    void ShowFileResult(const std::optional<InvoiceFileBatch::Result>& result);

    // What takes its time while the window waits for the database, on the
    // page in view.
    void ShowWaiting(const QString& text);
    void ShowQueryState(const QString& text, int kind);
    void ShowQueryOutcome(const QueryDesk::Outcome& outcome);
    void ShowQuerySummary();
    // The keys of the selected rows of the list.
    std::vector<QueryDesk::RowKey> SelectedQueryKeys() const;
    // The void button's text (作废 or 恢复) and the buttons' states follow the selection.
    void UpdateSelectionButtons();
    void Prompt(const QString& message, const QString& detail = QString()) { m_screen.Prompt(message, detail); }

    CAdoConnection& m_connection;
    DataLocation m_location;
    int32_t m_nCurTab = 0;
    CCustomWebEventHandler* m_pWebHandler = nullptr;
    // Ends the panel's light after a scan.
    QTimer m_feedbackTimer;
    bool m_bStartPageDeferred = false;
    // Tells scans from typing, for the keys the window gets itself and (once
    // it is the scan window) those typed into its fields or into a prompt.
    std::shared_ptr<kit::ScannerInput> m_scanner =
        std::make_shared<kit::ScannerInput>(ScanBuffer::kPauseBetweenScans.count());

    // Declared before the desks that use them; the worker goes after them,
    // waiting for work still running.
    Screen m_screen{*this};
    DeskWorker m_worker;
    ScanDesk m_scanDesk{m_connection, m_worker, m_screen};
    BackupDesk m_backupDesk{m_connection, m_worker, m_screen};
    ArchiveDesk m_archiveDesk{m_connection, m_worker, m_screen};
    FileDesk m_fileDesk{m_connection, m_worker, m_screen};
    QueryDesk m_queryDesk{m_connection, m_worker, m_screen};
    OriginalsDesk m_originalsDesk{m_connection, m_worker, m_screen};
};
