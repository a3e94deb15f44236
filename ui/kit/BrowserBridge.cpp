/*
 * Hosts a QWebEngineView inside a container widget for a CWebBrowserUI control. It turns the
 * engine's events into calls on the control's CWebBrowserEventHandler: navigation requests, load
 * progress, completion or error, title changes, context menus, accelerator keys and downloads. The
 * constructor builds the view, a private profile and the page, connects the page and profile
 * signals and installs an application-wide key filter; the destructor removes the filter and
 * deletes the view. The handler is fetched anew at every event. With no handler, navigation, menus
 * and keys keep the engine's own behaviour, and downloads are refused.
 */
#include "ui/kit/BrowserBridge.h"

#include "ui/kit/CWebBrowserEventHandler.h"
#include "ui/kit/CWebBrowserUI.h"
#include "ui/kit/KitEventHub.h"
#include "ui/kit/VirtualKeys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace kit {
namespace {

// Page that reports navigation requests and new-window requests.
class BridgePage : public QWebEnginePage {
public:
    BridgePage(CWebBrowserUI* control, QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent), m_pControl(control)
    {
    }

protected:
    // Only main-frame navigations are offered to the handler; frames inside the page always load.
    // The handler refuses one by setting cancel in BeforeNavigate2.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        CWebBrowserEventHandler* handler = m_pControl->GetWebBrowserEventHandler();
        if (!handler || !isMainFrame)
            return true;
        bool cancel = false;
        handler->BeforeNavigate2(m_pControl, url.toString(), cancel);
        return !cancel;
    }

    QWebEnginePage* createWindow(WebWindowType) override
    {
        // A page asking for a new window opens it in this pane.
        return this;
    }

private:
    CWebBrowserUI* m_pControl;
};

// View that asks the handler before showing its context menu.
class BridgeView : public QWebEngineView {
public:
    BridgeView(CWebBrowserUI* control, QWidget* parent) : QWebEngineView(parent), m_pControl(control) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        CWebBrowserEventHandler* handler = m_pControl->GetWebBrowserEventHandler();
        // S_OK means the handler dealt with the menu itself, so the engine's menu is not shown;
        // any other answer falls through to the engine's menu.
        if (handler && handler->ShowContextMenu(0, event->globalPos(), nullptr, nullptr) == S_OK) {
            event->accept();
            return;
        }
        QWebEngineView::contextMenuEvent(event);
    }

private:
    CWebBrowserUI* m_pControl;
};

// Decides which keys are offered to the handler: any key held with Ctrl, Alt or Meta, the function
// keys F1 to F35, and the back, forward, refresh, reload and print keys. Plain typing never
// reaches the handler.
bool IsAccelerator(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;
    const int key = event->key();
    return (key >= Qt::Key_F1 && key <= Qt::Key_F35) || key == Qt::Key_Back || key == Qt::Key_Forward
           || key == Qt::Key_Refresh || key == Qt::Key_Reload || key == Qt::Key_Print;
}

void PrepareWebEngineEnvironment()
{
    // The renderer sandbox cannot run as root.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace

BrowserBridge::BrowserBridge(CWebBrowserUI* control, QWidget* container) : m_pControl(control)
{
    PrepareWebEngineEnvironment();
    auto* view = new BridgeView(control, container);
    // A profile of the view's own (in memory, as the default one), so that
    // every download it asks for is this view's: a download request does
    // not always know its page, and asking it for one then crashes.
    auto* profile = new QWebEngineProfile();
    auto* page = new BridgePage(control, profile, view);
    // Made the view's child after the page, the profile goes after it.
    profile->setParent(view);
    view->setPage(page);
    view->setContextMenuPolicy(Qt::DefaultContextMenu);
    KitEventHub::SetOwnsKeys(view);
    // The page is read and clicked, never typed into: a scanner's keys
    // after a click on it still reach the window.
    KitEventHub::SetNeverKeepsFocus(view);
    auto* layout = new QVBoxLayout(container);
    // With no margins the view fills the container; ApplyHostInfo then sets a one-pixel margin
    // unless the handler asks for no border.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    m_pView = view;

    // Qt reports a percentage, which is passed on as progress out of a maximum of 100.
    connect(page, &QWebEnginePage::loadProgress, this, [this](int progress) {
        if (auto* handler = m_pControl->GetWebBrowserEventHandler())
            handler->ProgressChange(progress, 100);
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        CWebBrowserEventHandler* handler = m_pControl->GetWebBrowserEventHandler();
        if (!handler || !m_pView)
            return;
        const QString url = m_pView->url().toString();
        if (ok) {
            handler->NavigateComplete2(m_pControl, url);
        } else {
            bool cancel = false;
            // A failed load is reported with status 0, and the cancel value the handler sets is
            // not used.
            handler->NavigateError(m_pControl, url, 0, cancel);
        }
    });
    connect(page, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        if (auto* handler = m_pControl->GetWebBrowserEventHandler())
            handler->TitleChange(m_pControl, title);
    });
    connect(profile, &QWebEngineProfile::downloadRequested, this, &BrowserBridge::OnDownloadRequested);
    // The filter watches the whole application because key events can land on widgets inside the
    // view rather than on the view itself; eventFilter narrows them to the view and its
    // descendants.
    qApp->installEventFilter(this);
    ApplyHostInfo();
}

BrowserBridge::~BrowserBridge()
{
    // qApp may already be gone when the bridge is destroyed during shutdown.
    if (qApp)
        qApp->removeEventFilter(this);
    delete m_pView.data();
}

void BrowserBridge::Navigate(const QString& address)
{
    if (!m_pView)
        return;
    QUrl url;
    const QString trimmed = address.trimmed();
    // Input is trimmed first. Paths starting with "/", or otherwise absolute, become file URLs;
    // anything else goes to QUrl::fromUserInput, which adds a scheme to a bare host name.
    if (trimmed.startsWith(QLatin1Char('/')) || QFileInfo(trimmed).isAbsolute())
        url = QUrl::fromLocalFile(trimmed);
    else
        url = QUrl::fromUserInput(trimmed);
    m_pView->setUrl(url);
}

void BrowserBridge::Reload()
{
    if (m_pView)
        m_pView->reload();
}

void BrowserBridge::ApplyHostInfo()
{
    if (!m_pView)
        return;
    DOCHOSTUIINFO info;
    info.cbSize = sizeof(DOCHOSTUIINFO);
    bool applied = false;
    if (CWebBrowserEventHandler* handler = m_pControl->GetWebBrowserEventHandler())
        applied = handler->GetHostInfo(&info) == S_OK;
    // When there is no handler or GetHostInfo fails, the flags are 0: scroll bars are shown and
    // the view keeps a one-pixel margin.
    const DWORD flags = applied ? info.dwFlags : 0;
    m_pView->settings()->setAttribute(QWebEngineSettings::ShowScrollBars,
                                      !(flags & DOCHOSTUIFLAG_SCROLL_NO));
    // Either 3D-border flag removes the margin, and the kitNoBorder property records that choice
    // on the view.
    const bool noBorder = flags & (DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_NO3DOUTERBORDER);
    m_pView->setProperty("kitNoBorder", noBorder);
    if (QWidget* container = m_pView->parentWidget())
        if (auto* layout = container->layout())
            layout->setContentsMargins(noBorder ? QMargins() : QMargins(1, 1, 1, 1));
}

bool BrowserBridge::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Any event that is not a key press or a shortcut override passes through unfiltered.
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    if (!m_pView || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != m_pView && !m_pView->isAncestorOf(widget))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!IsAccelerator(key))
        return false;
    CWebBrowserEventHandler* handler = m_pControl->GetWebBrowserEventHandler();
    if (!handler)
        return false;
    // The handler receives WM_KEYDOWN, with the key mapped to a virtual-key code and Qt's modifier
    // bits as lParam.
    const HRESULT answer = handler->TranslateAccelerator(
        WM_KEYDOWN, VirtualKeyFromQtKey(key->key()), static_cast<LPARAM>(key->modifiers().toInt()));
    // Only S_OK consumes the key; any other answer lets it continue to its widget.
    if (answer != S_OK)
        return false;
    event->accept();
    return true;
}

void BrowserBridge::OnDownloadRequested(QWebEngineDownloadRequest* request)
{
    // Once the view is gone, the request is neither accepted nor cancelled here.
    if (!m_pView)
        return;
    CWebBrowserEventHandler* handler = m_pControl->GetWebBrowserEventHandler();
    // Without a handler that wants it, nothing is downloaded.
    const HRESULT answer = handler ? handler->Download(m_pControl, request->url().toString(),
                                                       request->mimeType(), request->suggestedFileName(),
                                                       request->totalBytes(), nullptr, nullptr, 0)
                                   : S_OK;
    // S_OK from Download means the handler took the download over, so the engine's own download is
    // cancelled; any other answer lets the engine download the file.
    if (answer == S_OK)
        request->cancel();
    else
        request->accept();
}

} // namespace kit
