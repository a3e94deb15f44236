#include "app/CKestrinWnd.h"

#include "app/CKestrinApp.h"
#include "app/SkinControls.h"
#include "ui/CCustomWebEventHandler.h"
#include "ui/CGroupBoxUI.h"
#include "ui/CJsAlertDlg.h"
#include "ui/CMenuWnd.h"
#include "ui/kit/MessageBox.h"
#include "ui/kit/DropFiles.h"
#include "ui/kit/CControlUI.h"
#include "ui/kit/CTabLayoutUI.h"
#include "ui/kit/CWebBrowserUI.h"
#include "ui/kit/DesktopServices.h"
#include "registration/DailyCount.h"
#include "store/Journal.h"
#include "store/CAdoConnection.h"
#include "ui/kit/DeskLog.h"
#include "ui/kit/KeyBurstMessage.h"
#include "ui/kit/WindowApi.h"

namespace {

const QString kMakerSite = QStringLiteral("https://kestrin.example.com/");

bool Is(const QString& text, const char* expected)
{
    return text.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

} // namespace

CKestrinWnd::CKestrinWnd(CAdoConnection& connection) : m_connection(connection)
{
}

CKestrinWnd::~CKestrinWnd()
{
    // A window destroyed without a close request still lets its handler go;
    // the controls live on until the base class's paint manager goes.
    ReleaseWebHandler();
}

QString CKestrinWnd::WindowClassName() const
{
    return QStringLiteral("CKestrinWnd");
}

QString CKestrinWnd::SkinFolder()
{
    return QStringLiteral("skin/");
}

QString CKestrinWnd::SkinFile()
{
    return QStringLiteral("KestrinWnd.xml");
}

LRESULT CKestrinWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_KIT_KEYBURST) {
        auto* burst = reinterpret_cast<kit::KeyBurstMessage*>(lParam);
        burst->taken = burst->blocked ? RefuseScanWhilePrompt() : TakeFieldScan(*burst);
        return 0;
    }
    if (uMsg == WM_KIT_ACCELERATOR)
        return OnAccelerator(wParam, lParam) ? 1 : 0;
    if (uMsg == WM_KEYDOWN && wParam == VK_RETURN && m_nCurTab == 1 && m_scanner->WindowScan().isEmpty()) {
        // Enter alone on the query page runs the query; a scan's Enter
        // ends its payload below.
        RunQuery();
        return 0;
    }
    if (uMsg == WM_KEYDOWN && wParam == VK_RETURN) {
        // The scanner ends every payload with Enter, and every Enter ends
        // the scan: a payload that fails is dropped with its message, never
        // carried into the next one. Keys pressed by hand just before are
        // not part of it.
        OnScan(ScanDesk::PayloadOf(m_scanner->TakeWindowScan()));
        return 0;
    }
    if (uMsg == WM_KEYDOWN && wParam == VK_TAB && m_scanner->IsScanningAtWindow(kit::GetMessageTime())) {
        // A Tab inside a scan is part of it (and spoils it); the focus stays.
        m_scanner->TypedAtWindow(u'\t', kit::GetMessageTime());
        return 0;
    }
    if (uMsg == WM_KEYDOWN && wParam == VK_SPACE && m_scanner->IsScanningAtWindow(kit::GetMessageTime())) {
        // A blank inside a scan belongs to it: it never presses the button
        // that has the keyboard focus.
        return 0;
    }
    if (uMsg == WM_KEYDOWN && wParam == VK_DELETE && m_nCurTab == 1) {
        VoidOrRestoreSelected();
        return 0;
    }
    if (uMsg == WM_CHAR) {
        // The character as typed, a whole UTF-16 unit: a scanner's comma
        // that an input method in Chinese mode turned into "，" is read as a
        // comma when the payload is parsed, not cut down to a control
        // character.
        m_scanner->TypedAtWindow(QChar(static_cast<char16_t>(wParam & 0xFFFF)), kit::GetMessageTime());
    }
    if (uMsg == WM_DROPFILES) {
        // Handled once the drop has ended: the batch's dialogs run their own
        // loops. Dropped on a row of the list, a file is that invoice's.
        const QStringList paths = kit::DragQueryFiles(wParam);
        const int row = QueryRowAt(kit::DragQueryPoint(wParam));
        if (row >= 0)
            QTimer::singleShot(0, [this, row, paths] { AttachDroppedFiles(row, paths); });
        else
            QTimer::singleShot(0, [this, paths] { RegisterFiles(paths); });
        return 0;
    }
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void CKestrinWnd::Notify(TNotifyUI& msg)
{
    const QString sender = msg.pSender != nullptr ? msg.pSender->GetName() : QString();
    const auto isFormField = [&sender] {
        return sender.startsWith(QLatin1String("edit")) || sender == skin::kInvoiceDate;
    };
    const auto isSearchField = [&sender] {
        return sender == skin::kSearchNumber || sender == skin::kSearchRemark || sender == skin::kFrom
               || sender == skin::kTo;
    };
    if (Is(msg.sType, "click"))
        OnClickNotify(msg);
    else if (Is(msg.sType, "textchanged"))
        OnFormEdited(sender);
    else if (Is(msg.sType, "return") && m_nCurTab == 0 && isFormField())
        SubmitForm(); // Enter in the entry form stores the typed invoice, as the button does
    else if (Is(msg.sType, "return") && m_nCurTab == 1 && isSearchField())
        RunQuery(); // Enter in a search box or a date field queries, as the button does
    else if (Is(msg.sType, "headerclick") && sender == skin::kList)
        SortQueryList(static_cast<int>(msg.wParam));
    else if (Is(msg.sType, "itemactivate") && sender == skin::kList)
        OpenOriginals(static_cast<int>(msg.wParam));
    else if (Is(msg.sType, "itemselect") || Is(msg.sType, "selectionchanged"))
        UpdateSelectionButtons();
    else if (Is(msg.sType, "selectchanged"))
        OnSelectChanged(msg);
    else if (msg.sType.compare(skin::kMenuExport, Qt::CaseInsensitive) == 0)
        m_backupDesk.Export();
    else if (msg.sType.compare(skin::kMenuImport, Qt::CaseInsensitive) == 0) {
        if (m_backupDesk.Import())
            UpdateTodayCount();
    } else if (msg.sType.compare(skin::kMenuArchive, Qt::CaseInsensitive) == 0)
        m_archiveDesk.Export();
    else if (msg.sType.compare(skin::kMenuAbout, Qt::CaseInsensitive) == 0)
        ShowAboutBox();
    else if (msg.sType.compare(skin::kMenuFiles, Qt::CaseInsensitive) == 0)
        ShowFileResult(m_fileDesk.PickAndRegister(m_scanDesk.TypedRemark(RemarkField())));
    else if (msg.sType.compare(skin::kMenuSound, Qt::CaseInsensitive) == 0)
        ToggleSounds();
}

void CKestrinWnd::OnClickNotify(TNotifyUI& msg)
{
    if (msg.pSender == nullptr)
        return;
    const QString name = msg.pSender->GetName();
    const auto is = [&name](const QString& control) { return name.compare(control, Qt::CaseInsensitive) == 0; };
    if (is(skin::kClearForm))
        ClearForm();
    else if (is(skin::kStore))
        SubmitForm();
    else if (is(skin::kMinimize))
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (is(skin::kClose))
        Close(1);
    else if (is(skin::kMenuButton))
        OpenPopupMenu(msg);
    else if (is(skin::kRunQuery))
        RunQuery();
    else if (is(skin::kExportList))
        ExportQueryList();
    else if (is(skin::kMaximize))
        ToggleMaximized();
    else if (is(skin::kClearQuery))
        ClearQuery();
    else if (is(skin::kVoidSelected))
        VoidOrRestoreSelected();
    else if (is(skin::kEditRemark))
        EditSelectedRemark();
    else if (is(skin::kLogo))
        kit::OpenUrl(kMakerSite);
}

void CKestrinWnd::OnSelectChanged(TNotifyUI& msg)
{
    auto* pages = static_cast<CTabLayoutUI*>(FindControl(skin::kPages));
    if (pages == nullptr || msg.pSender == nullptr)
        return;
    // The page names are compared exactly, unlike every other name.
    const QString name = msg.pSender->GetName();
    if (name == skin::kShowVoided || name == skin::kMissingXml) {
        // Shown or hidden at once, in a list the clerk has asked for.
        if (m_queryDesk.HasQueried())
            RunQuery();
        return;
    }
    // A scan never runs across pages.
    m_scanner->DropWindowScan();
    if (name == skin::kScanTab && pages->GetCurSel() != 0) {
        ClearForm();
        m_nCurTab = 0;
        pages->SelectItem(0, true);
    } else if (name == skin::kQueryTab && pages->GetCurSel() != 1) {
        ClearQuery();
        m_nCurTab = 1;
        pages->SelectItem(1, true);
    }
}

void CKestrinWnd::ShowAboutBox()
{
    auto* dlg = new CJsAlertDlg;
    // Which register this program works on: a clerk with two desks, or an
    // administrator, can tell the user's own file from an office server.
    QString about = QStringLiteral("Kestrin 发票报销登记系统 V%1").arg(g_strVersion);
    if (const QString location = m_location.Describe(); !location.isEmpty())
        about += u'\n' + location;
    CAdoConnection& connection = m_connection;
    // The count and the journal's head, read on the worker: the head is what
    // an auditor compares with one noted before (or kept beside a backup).
    struct Register {
        DailyCount::Result stored;
        std::optional<Journal::Head> head;
        QString headError;
    };
    Register read;
    if (connection.IsOpen()) {
        read = m_worker.Run<Register>([&connection](const DeskWorker::Task&) {
            Register found{DailyCount::AllStored(connection), std::nullopt, QString()};
            found.head = Journal::ReadHead(connection, &found.headError);
            return found;
        });
        if (!read.stored.error.isEmpty())
            m_screen.ShowError(read.stored.error);
    }
    QString count = read.stored.count < 0 ? QStringLiteral("已存发票：无法读取")
                                          : QStringLiteral("已存发票 %1 张").arg(read.stored.count);
    if (read.head)
        count += QStringLiteral("\n操作日志：共 %1 条，末条校验值 %2").arg(read.head->seq).arg(read.head->hash.left(16));
    dlg->SetMessage(about, count + QStringLiteral("\n© Kestrin 软件工作室"));
    dlg->SetTitle(QStringLiteral("关于 Kestrin"));
    dlg->Create(GetHWND(), QStringLiteral("关于 Kestrin"), UI_WNDSTYLE_DIALOG, 0);
    dlg->CenterWindow();
    dlg->ShowModal();
}

void CKestrinWnd::OpenPopupMenu(TNotifyUI& msg)
{
    // The menu opens below the click, reaching to its left, towards the
    // middle of the window.
    const QPoint pt = ClientToScreen(QPoint(msg.ptMouse.x() - 120, msg.ptMouse.y()));
    auto* menu = new CMenuWnd;
    menu->SetItemText(skin::kMenuSound, SoundSwitchText());
    if (!menu->Init(msg.pSender, pt))
        delete menu;
}

LRESULT CKestrinWnd::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    SavePlacement();
    ReleaseWebHandler();
    return WindowImplBase::OnClose(uMsg, wParam, lParam, bHandled);
}

void CKestrinWnd::ReleaseWebHandler()
{
    if (m_pWebHandler == nullptr)
        return;
    // The browser keeps a plain pointer to its handler: detach it first so
    // that no late browser event reaches a deleted handler.
    CControlUI* pane = FindControl(skin::kStartPage);
    CControlUI* browser = pane != nullptr ? pane->GetInterface(QStringLiteral("WebBrowser")) : nullptr;
    if (browser != nullptr)
        static_cast<CWebBrowserUI*>(browser)->SetWebBrowserEventHandler(nullptr);
    delete m_pWebHandler;
    m_pWebHandler = nullptr;
}

CControlUI* CKestrinWnd::CreateControl(const QString& className)
{
    if (Is(className, "GroupBox"))
        return new CGroupBoxUI;
    return nullptr;
}
