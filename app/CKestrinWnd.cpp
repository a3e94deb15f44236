#include "app/CKestrinWnd.h"

#include "app/CKestrinApp.h"
#include "app/DataLocation.h"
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
#include "registration/ScanFeedback.h"
#include "store/CAdoConnection.h"
#include "registration/ScanPayload.h"
#include "ui/kit/GuiThread.h"
#include "ui/kit/DeskLog.h"
#include "ui/kit/KeyBurst.h"

#include <QDate>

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
    if (uMsg == WM_KEYDOWN && wParam == VK_RETURN && m_nCurTab == 1 && m_scanBuffer.Text().isEmpty()) {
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
        const QString typed = m_scanBuffer.Take();
        OnScan(typed.mid(ScanBuffer::PayloadStart(typed, QDate::currentDate())));
        return 0;
    }
    if (uMsg == WM_KEYDOWN && wParam == VK_TAB && m_scanBuffer.IsScanning(ScanBuffer::Clock::now())) {
        // A Tab inside a scan is part of it (and spoils it); the focus stays.
        m_scanBuffer.Type(u'\t', ScanBuffer::Clock::now());
        return 0;
    }
    if (uMsg == WM_KEYDOWN && wParam == VK_SPACE && m_scanBuffer.IsScanning(ScanBuffer::Clock::now())) {
        // A blank inside a scan belongs to it: it never presses the button
        // that has the keyboard focus.
        return 0;
    }
    if (uMsg == WM_KEYDOWN && wParam == VK_DELETE && m_nCurTab == 1) {
        DeleteSelectedInvoice();
        return 0;
    }
    if (uMsg == WM_CHAR)
        AppendScannedCharacter(wParam);
    if (uMsg == WM_DROPFILES) {
        OnDropFiles(kit::DragQueryFiles(wParam));
        return 0;
    }
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void CKestrinWnd::AppendScannedCharacter(WPARAM code)
{
    // The character as typed, a whole UTF-16 unit: a scanner's comma that
    // an input method in Chinese mode turned into "，" is read as a comma
    // when the payload is parsed, not cut down to a control character.
    m_scanBuffer.Type(QChar(static_cast<char16_t>(code & 0xFFFF)), ScanBuffer::Clock::now());
}

void CKestrinWnd::OnScan(const QString& payload)
{
    if (payload.isEmpty())
        return;
    kit::LogShown("scan", payload);
    if (m_nCurTab == 1) {
        LookUpScannedInvoice(payload);
        return;
    }
    if (ParseScan(payload)) {
        FillForm();
        Register(1);
    }
}

bool CKestrinWnd::TakeFieldScan(const kit::KeyBurstMessage& burst)
{
    // A burst that ends in a whole payload is a scan, and so is one longer
    // than any field's own text (a code that is no invoice's, scanned into
    // the form, is refused rather than letting its Enter store the form). A
    // short one stays in the field, and the Enter goes on to it. Keys typed
    // by hand that ran into the payload go back into the field first, so
    // that a remark typed just before goes with the scan.
    const qsizetype start = ScanBuffer::PayloadStart(burst.text, QDate::currentDate());
    const QString payload = burst.text.mid(start);
    InvoiceRecord probe;
    if (!ParseScanPayload(payload, probe) && payload.size() < kUnreadableScanLength)
        return false;
    if (start > 0 && burst.keepTyped) {
        // Typed by hand, though the X server handed it over with the scan.
        burst.keepTyped(start);
        if (const CControlUI* remark = FindControl(QStringLiteral("editBackup"));
            remark != nullptr && burst.field == remark->PeekWidget())
            m_bRemarkTyped = true;
    }
    m_scanBuffer.Clear();
    OnScan(payload);
    return true;
}

bool CKestrinWnd::RefuseScanWhilePrompt()
{
    // The prompt neither saw nor answered the payload; the clerk scans it
    // again once the prompt is closed.
    m_scanBuffer.Clear();
    const ScanFeedback feedback = ScanFeedback::ForScanWhilePrompt();
    if (m_nCurTab == 1)
        ShowQueryState(feedback.first, kStateError);
    else
        ShowState(feedback.first, kStateError);
    ShowScanFeedback(feedback);
    return true;
}

void CKestrinWnd::Notify(TNotifyUI& msg)
{
    const QString sender = msg.pSender != nullptr ? msg.pSender->GetName() : QString();
    if (Is(msg.sType, "click"))
        OnClickNotify(msg);
    else if (Is(msg.sType, "textchanged"))
        OnFormEdited(sender);
    else if (Is(msg.sType, "return") && m_nCurTab == 0
             && (sender.startsWith(QLatin1String("edit")) || sender == QLatin1String("controlDate"))) {
        // Enter in the entry form stores the typed invoice, as the button does.
        if (ReadForm())
            Register(0);
    }
    else if (Is(msg.sType, "return") && m_nCurTab == 1
             && (sender == QLatin1String("searchnumber") || sender == QLatin1String("searchremark")
                 || sender == QLatin1String("startdate") || sender == QLatin1String("enddate")))
        RunQuery(); // Enter in a search box or a date field queries, as the button does
    else if (Is(msg.sType, "headerclick") && sender == QLatin1String("listdata"))
        SortQueryList(static_cast<int>(msg.wParam));
    else if (Is(msg.sType, "itemselect") || Is(msg.sType, "selectionchanged"))
        UpdateDeleteButton();
    else if (Is(msg.sType, "selectchanged"))
        OnSelectChanged(msg);
    else if (Is(msg.sType, "menu_export"))
        StartExport();
    else if (Is(msg.sType, "menu_import"))
        StartImport();
    else if (Is(msg.sType, "menu_about"))
        ShowAboutBox();
    else if (Is(msg.sType, "menu_files"))
        StartFileImport();
    else if (Is(msg.sType, "menu_sound"))
        ToggleSounds();
}

void CKestrinWnd::OnClickNotify(TNotifyUI& msg)
{
    if (msg.pSender == nullptr)
        return;
    const QString name = msg.pSender->GetName();
    if (Is(name, "clearbtn")) {
        ClearForm();
    } else if (Is(name, "insertbtn")) {
        if (ReadForm())
            Register(0);
    } else if (Is(name, "minbtn")) {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (Is(name, "closebtn")) {
        Close(1);
    } else if (Is(name, "menubtn")) {
        OpenPopupMenu(msg);
    } else if (Is(name, "querybtn")) {
        RunQuery();
    } else if (Is(name, "exportlistbtn")) {
        ExportQueryList();
    } else if (Is(name, "maxbtn")) {
        ToggleMaximized();
    } else if (Is(name, "queryclearbtn")) {
        ClearQuery();
    } else if (Is(name, "querydeletebtn")) {
        DeleteSelectedInvoice();
    } else if (Is(name, "logo")) {
        kit::OpenUrl(kMakerSite);
    }
}

void CKestrinWnd::OnSelectChanged(TNotifyUI& msg)
{
    auto* pages = static_cast<CTabLayoutUI*>(FindControl(QStringLiteral("switch")));
    if (pages == nullptr || msg.pSender == nullptr)
        return;
    // The page names are compared exactly, unlike every other name.
    const QString name = msg.pSender->GetName();
    // A scan never runs across pages.
    m_scanBuffer.Clear();
    if (name == QLatin1String("scan") && pages->GetCurSel() != 0) {
        ClearForm();
        m_nCurTab = 0;
        pages->SelectItem(0, true);
    } else if (name == QLatin1String("query") && pages->GetCurSel() != 1) {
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
    if (const QString location = DataLocation::InUse().Describe(); !location.isEmpty())
        about += u'\n' + location;
    CAdoConnection& connection = m_connection;
    int stored = -1;
    if (connection.IsOpen()) {
        const DailyCount::Result all =
            RunDatabaseStep<DailyCount::Result>([&connection] { return DailyCount::AllStored(connection); }, [] {});
        if (!all.error.isEmpty())
            kit::ShowMessageBox(all.error);
        stored = all.count;
    }
    const QString count = stored < 0 ? QStringLiteral("已存发票：无法读取") : QStringLiteral("已存发票 %1 张").arg(stored);
    dlg->SetMessage(about, count + QStringLiteral("\n© Kestrin 软件工作室"));
    dlg->SetTitle(QStringLiteral("关于 Kestrin"));
    dlg->Create(GetHWND(), QStringLiteral("关于 Kestrin"), UI_WNDSTYLE_DIALOG, 0);
    dlg->CenterWindow();
    dlg->ShowModal();
}

void CKestrinWnd::Prompt(const QString& message, const QString& detail)
{
    // From a worker the whole prompt runs on the GUI thread, so the clerk
    // cannot dismiss the box between its creation and its modal loop.
    if (!kit::IsGuiThread()) {
        kit::RunOnGuiThread([&] { Prompt(message, detail); });
        return;
    }
    auto* dlg = new CJsAlertDlg;
    dlg->SetMessage(message, detail);
    dlg->Create(GetHWND(), QStringLiteral("提示"), UI_WNDSTYLE_DIALOG, 0);
    dlg->CenterWindow();
    dlg->ShowModal();
}

void CKestrinWnd::OpenPopupMenu(TNotifyUI& msg)
{
    // The menu opens below the click, reaching to its left, towards the
    // middle of the window.
    const QPoint pt = ClientToScreen(QPoint(msg.ptMouse.x() - 120, msg.ptMouse.y()));
    auto* menu = new CMenuWnd;
    menu->SetItemText(QStringLiteral("menu_sound"), SoundSwitchText());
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
    CControlUI* pane = FindControl(QStringLiteral("webBrowser"));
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
