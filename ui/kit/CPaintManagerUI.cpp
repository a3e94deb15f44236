/*
 * Keeps process-wide folder paths behind a mutex and, per window, a manager that binds to a
 * WindowWidget, owns the root control tree, maps names and live controls, holds fonts and an image
 * cache, and delivers notifications. On the GUI thread SendNotify calls each notifier directly
 * from a snapshot of the list; from elsewhere, or when asked, it posts the message to the GUI
 * thread, where a shared alive flag and the live-control set decide whether it is still delivered.
 * Destruction clears that flag first, detaches from the window, then deletes the control tree.
 */
#include "ui/kit/CPaintManagerUI.h"

#include "ui/kit/CControlUI.h"
#include "ui/kit/GuiThread.h"
#include "ui/kit/INotifyUI.h"
#include "ui/kit/WindowWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <mutex>

namespace {

// One lock guards both process-wide paths, since the static accessors may be called from any
// thread.
std::mutex g_pathMutex;
QString g_instancePath;
QString g_resourcePath;

// Example: "C:\res" becomes "C:/res/" and "res/" is kept; an empty path stays empty so callers can
// still tell it is unset.
QString NormalizeFolder(const QString& path)
{
    if (path.isEmpty())
        return path;
    QString folder = path;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

const char* kDefaultFontFamily = "WenQuanYi Micro Hei";

} // namespace

CPaintManagerUI::CPaintManagerUI() : m_pAlive(std::make_shared<bool>(true))
{
}

CPaintManagerUI::~CPaintManagerUI()
{
    *m_pAlive = false;
    // The window is detached only while it still points at this manager, so a window handed to
    // another manager keeps it.
    if (auto* window = qobject_cast<kit::WindowWidget*>(m_paintWindow.data()))
        if (window->PaintManager() == this)
            window->SetPaintManager(nullptr);
    // The root is cleared before deleting, so code running while the controls are destroyed finds
    // no root.
    CControlUI* root = m_pRoot;
    m_pRoot = nullptr;
    delete root;
    // The maps are emptied after the tree is gone, dropping any entries the controls did not
    // remove themselves.
    m_nameToControl.clear();
    m_liveControls.clear();
}

void CPaintManagerUI::SetInstance(const QString& instancePath)
{
    std::lock_guard lock(g_pathMutex);
    g_instancePath = NormalizeFolder(instancePath.isEmpty() ? QCoreApplication::applicationDirPath()
                                                            : instancePath);
}

QString CPaintManagerUI::GetInstancePath()
{
    std::lock_guard lock(g_pathMutex);
    // Filled lazily, and only once an application object exists, because the application folder
    // comes from it; before that the result is empty.
    if (g_instancePath.isEmpty() && QCoreApplication::instance())
        g_instancePath = NormalizeFolder(QCoreApplication::applicationDirPath());
    return g_instancePath;
}

void CPaintManagerUI::SetResourcePath(const QString& path)
{
    std::lock_guard lock(g_pathMutex);
    g_resourcePath = NormalizeFolder(path);
}

QString CPaintManagerUI::GetResourcePath()
{
    std::lock_guard lock(g_pathMutex);
    return g_resourcePath;
}

void CPaintManagerUI::Init(HWND hWnd)
{
    // Held as a QPointer, so GetPaintWindow yields null once the window has been destroyed.
    m_paintWindow = hWnd;
    if (hWnd)
        hWnd->SetPaintManager(this);
}

HWND CPaintManagerUI::GetPaintWindow() const
{
    return qobject_cast<kit::WindowWidget*>(m_paintWindow.data());
}

bool CPaintManagerUI::AttachDialog(CControlUI* root)
{
    if (!root)
        return false;
    // A new root deletes the old tree; attaching the same root again keeps it.
    if (m_pRoot && m_pRoot != root) {
        CControlUI* old = m_pRoot;
        m_pRoot = nullptr;
        delete old;
    }
    m_pRoot = root;
    // The tree gets this manager before its widget is parented to the window and laid out over it.
    root->SetManager(this, nullptr);
    if (kit::WindowWidget* window = GetPaintWindow()) {
        QWidget* widget = root->GetWidget();
        widget->setParent(window);
        widget->setVisible(root->IsVisible());
        window->LayoutRoot();
        window->UpdateWindowMask();
    }
    return true;
}

CControlUI* CPaintManagerUI::FindControl(const QString& name) const
{
    return m_nameToControl.value(name, nullptr);
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier)
{
    // Null and duplicate notifiers are refused, so each registered notifier gets a message once.
    if (!notifier || std::find(m_notifiers.begin(), m_notifiers.end(), notifier) != m_notifiers.end())
        return false;
    m_notifiers.push_back(notifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier)
{
    auto it = std::find(m_notifiers.begin(), m_notifiers.end(), notifier);
    if (it == m_notifiers.end())
        return false;
    m_notifiers.erase(it);
    return true;
}

void CPaintManagerUI::SendNotify(CControlUI* sender, const QString& type, WPARAM wParam, LPARAM lParam,
                                 bool async)
{
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, async);
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async)
{
    // The queued copy captures the shared alive flag, which outlives the manager; on delivery it
    // is dropped if the manager died or the sender is no longer live, and a null sender is always
    // delivered.
    if (async || !kit::IsGuiThread()) {
        TNotifyUI queued = msg;
        kit::PostToGuiThread([this, alive = m_pAlive, queued]() mutable {
            if (!*alive)
                return;
            if (queued.pSender && !IsLiveControl(queued.pSender))
                return;
            SendNotify(queued, false);
        });
        return;
    }
    // The mouse position is stamped at delivery, so a queued message carries the position at
    // delivery time.
    msg.ptMouse = m_ptLastMousePos;
    const std::shared_ptr<bool> alive = m_pAlive;
    // Iterating a copy lets Notify add or remove notifiers safely; ones removed meanwhile are
    // skipped, ones added meanwhile miss this message.
    const std::vector<INotifyUI*> notifiers = m_notifiers;
    for (INotifyUI* notifier : notifiers) {
        // A notifier may have destroyed the window, or another notifier.
        if (!*alive)
            return;
        if (std::find(m_notifiers.begin(), m_notifiers.end(), notifier) == m_notifiers.end())
            continue;
        notifier->Notify(msg);
    }
}

void CPaintManagerUI::AddFont(int index, const QFont& font, bool isDefault)
{
    // A font at an index already used replaces it; isDefault moves the default to this index.
    m_fonts[index] = font;
    if (isDefault)
        m_iDefaultFont = index;
}

QFont CPaintManagerUI::GetFont(int index) const
{
    auto it = m_fonts.find(index);
    if (it != m_fonts.end())
        return it->second;
    return GetDefaultFont();
}

QFont CPaintManagerUI::GetDefaultFont() const
{
    auto it = m_fonts.find(m_iDefaultFont);
    if (it != m_fonts.end())
        return it->second;
    // With no default font registered, a 13-pixel font of the built-in family is used.
    QFont font(QString::fromLatin1(kDefaultFontFamily));
    font.setPixelSize(13);
    return font;
}

void CPaintManagerUI::SetInitSize(int cx, int cy)
{
    kit::WindowWidget* window = GetPaintWindow();
    // The size is applied only when the window still has its default size and both values are
    // positive.
    if (window && window->m_bDefaultSize && cx > 0 && cy > 0)
        window->resize(cx, cy);
}

void CPaintManagerUI::SetMinInfo(int cx, int cy)
{
    m_szMinWindow = QSize(cx, cy);
    if (kit::WindowWidget* window = GetPaintWindow())
        window->setMinimumSize(m_szMinWindow);
}

void CPaintManagerUI::SetCaptionRect(const QRect& rc)
{
    m_rcCaption = rc;
}

void CPaintManagerUI::SetRoundCorner(int cx, int cy)
{
    m_szRoundCorner = QSize(cx, cy);
    if (kit::WindowWidget* window = GetPaintWindow())
        window->UpdateWindowMask();
}

void CPaintManagerUI::SetWindowBkColor(DWORD color)
{
    m_dwWindowBkColor = color;
    if (kit::WindowWidget* window = GetPaintWindow())
        window->update();
}

QImage CPaintManagerUI::GetImage(const QString& fileName)
{
    const QString path = ResolvePath(fileName);
    auto it = m_images.constFind(path);
    if (it != m_images.constEnd())
        return *it;
    // Missing files are cached too, as null images, so a missing path is not read again; found
    // images are converted to premultiplied ARGB for painting.
    QImage image(path);
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_images.insert(path, image);
    return image;
}

QString CPaintManagerUI::GetResourceFolder() const
{
    // A per-window folder overrides the process-wide resource path.
    return m_sResourceFolder.isEmpty() ? GetResourcePath() : m_sResourceFolder;
}

void CPaintManagerUI::SetResourceFolder(const QString& folder)
{
    m_sResourceFolder = NormalizeFolder(folder);
}

void CPaintManagerUI::RegisterControl(CControlUI* control)
{
    m_liveControls.insert(control);
    const QString name = control->GetName();
    // The first control registered under a name keeps it; later controls with that name are live
    // but not found by name.
    if (!name.isEmpty() && !m_nameToControl.contains(name))
        m_nameToControl.insert(name, control);
}

void CPaintManagerUI::UnregisterControl(CControlUI* control)
{
    m_liveControls.remove(control);
    const QString name = control->GetName();
    auto it = m_nameToControl.find(name);
    // The entry is removed only if it points at this control, so removing a later duplicate leaves
    // the first one findable; removing the first does not promote the duplicate.
    if (it != m_nameToControl.end() && it.value() == control)
        m_nameToControl.erase(it);
}

QString CPaintManagerUI::ResolvePath(const QString& fileName) const
{
    // Example: "img\a.png" with folder "/opt/res/" gives "/opt/res/img/a.png"; absolute paths are
    // returned as they are, and with no folder the instance path is used.
    QString file = fileName;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(file).isAbsolute())
        return file;
    QString folder = GetResourceFolder();
    if (folder.isEmpty())
        folder = GetInstancePath();
    return folder + file;
}
