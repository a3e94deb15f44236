/*
 * Implements the Qt widget behind each kit window. It turns Qt events into window messages for its
 * CWindowWnd owner through Send, which does nothing once the owner is gone. It also supplies what
 * a frameless window lacks: dragging by the caption, resizing from the size-box margins or a grip,
 * maximising on double click, and rounded or user-set masks. Timers are QTimers keyed by id that
 * report WM_TIMER. The paint manager given to SetPaintManager supplies the root layout, caption,
 * size box, corners and background.
 */
#include "ui/kit/WindowWidget.h"

#include "ui/kit/DropFiles.h"

#include "ui/kit/DeskLog.h"

#include "ui/kit/CControlUI.h"
#include "ui/kit/CPaintManagerUI.h"
#include "ui/kit/CWindowWnd.h"
#include "ui/kit/KitEventHub.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSizeGrip>
#include <QWindow>
#include <QTimer>
#include <QWheelEvent>

namespace kit {
namespace {

quint64 g_nextSerial = 1;

QRegion RoundedRegion(const QRect& rc, const QSize& round)
{
    if (round.width() <= 0 || round.height() <= 0)
        return QRegion(rc);
    QPainterPath path;
    // round holds the full corner sizes, so a 10×10 round gives 5-pixel radii. The path is
    // flattened to a polygon because QRegion holds no curves.
    path.addRoundedRect(QRectF(rc), round.width() / 2.0, round.height() / 2.0);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

WindowWidget::WindowWidget(CWindowWnd* owner, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_nSerial(g_nextSerial++), m_pOwner(owner)
{
    KitEventHub::Install();
    setFocusPolicy(Qt::StrongFocus);
    // With key compression off, each key arrives as its own event with its own time; with input
    // methods disabled, the widget receives key events rather than composed text.
    setAttribute(Qt::WA_KeyCompression, false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

WindowWidget::~WindowWidget()
{
    StopAllTimers();
    if (m_pManager)
        m_pManager = nullptr;
    // Deleted with its owner window rather than closed: the window object
    // still hears of its end.
    if (CWindowWnd* owner = m_pOwner) {
        owner->HandleMessage(WM_DESTROY, 0, 0);
        // m_pOwner is cleared before OnWidgetGone, so any Send made from there reaches no one.
        m_pOwner = nullptr;
        owner->OnWidgetGone(this);
    }
}

WindowWidget* WindowWidget::OwnerWindow() const
{
    // The owner window is the Qt parent when that parent is another kit window; a widget parented
    // elsewhere, or not at all, has none.
    return qobject_cast<WindowWidget*>(parentWidget());
}

LRESULT WindowWidget::Send(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (!m_pOwner)
        return 0;
    return m_pOwner->HandleMessage(uMsg, wParam, lParam);
}

bool WindowWidget::SendKey(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Reports whether the key reached default handling. The flag is cleared, set by whatever
    // default handling the message reaches, and then read. The outer value is restored afterwards,
    // so nested SendKey calls each see their own result.
    const bool outer = m_bKeyDefault;
    m_bKeyDefault = false;
    QPointer<WindowWidget> self(this);
    Send(uMsg, wParam, lParam);
    // The handler may have deleted this widget; the QPointer then reads null and no member is
    // touched.
    if (!self)
        return false;
    const bool reachedDefault = m_bKeyDefault;
    m_bKeyDefault = outer;
    return reachedDefault;
}

void WindowWidget::SetPaintManager(CPaintManagerUI* manager)
{
    m_pManager = manager;
    LayoutRoot();
    UpdateWindowMask();
    update();
}

void WindowWidget::LayoutRoot()
{
    if (!m_pManager)
        return;
    if (CControlUI* root = m_pManager->GetRoot())
        root->SetPos(rect());
    PlaceSizeGrip();
}

void WindowWidget::PlaceSizeGrip()
{
    // A resizable window has no frame of its own to drag: a grip in the
    // lower right corner shows that it resizes, and resizes it.
    if (!m_pManager || m_pManager->GetSizeBox().isNull() || isMaximized()) {
        if (m_pSizeGrip)
            m_pSizeGrip->hide();
        return;
    }
    if (!m_pSizeGrip)
        m_pSizeGrip = new QSizeGrip(this);
    const QSize hint = m_pSizeGrip->sizeHint();
    // The grip sits one pixel in from the lower-right corner. For example, a 16×16 hint in an
    // 800×600 window puts it at (783, 583).
    m_pSizeGrip->setGeometry(width() - hint.width() - 1, height() - hint.height() - 1, hint.width(), hint.height());
    m_pSizeGrip->show();
    m_pSizeGrip->raise();
}

Qt::Edges WindowWidget::SizeBoxEdges(const QPoint& pt) const
{
    Qt::Edges edges;
    if (!m_pManager || isMaximized())
        return edges;
    const QMargins box = m_pManager->GetSizeBox();
    if (box.isNull())
        return edges;
    // Edges combine. With a 4-pixel box, a point at (2, 2) gives LeftEdge and TopEdge, a corner
    // resize. In an 800-wide window, x from 796 up gives RightEdge.
    if (pt.x() < box.left())
        edges |= Qt::LeftEdge;
    if (pt.x() >= width() - box.right())
        edges |= Qt::RightEdge;
    if (pt.y() < box.top())
        edges |= Qt::TopEdge;
    if (pt.y() >= height() - box.bottom())
        edges |= Qt::BottomEdge;
    return edges;
}

void WindowWidget::SetLayered(bool layered)
{
    m_bLayered = layered;
    setAttribute(Qt::WA_TranslucentBackground, layered);
    setAttribute(Qt::WA_NoSystemBackground, layered);
}

void WindowWidget::SetLayeredImage(const QImage& image)
{
    // The image is converted once here, so paintEvent draws premultiplied pixels. The window takes
    // the image's size, but a null image leaves the size alone.
    m_layeredImage = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull() && image.size() != size())
        resize(image.size());
    update();
}

void WindowWidget::SetUserRegion(const QRegion& region)
{
    m_userRegion = region;
    UpdateWindowMask();
}

void WindowWidget::UpdateWindowMask()
{
    const QSize round = m_pManager ? m_pManager->GetRoundCorner() : QSize();
    const bool rounded = round.width() > 0 && round.height() > 0;
    // With neither a user region nor rounded corners, the mask is cleared. Otherwise the user
    // region is intersected with the plain or rounded rectangle, so it can only cut area away.
    if (m_userRegion.isEmpty() && !rounded) {
        clearMask();
        return;
    }
    QRegion region = rounded ? RoundedRegion(rect(), round) : QRegion(rect());
    if (!m_userRegion.isEmpty())
        region &= m_userRegion;
    setMask(region);
}

void WindowWidget::AddIcon(const QIcon& icon)
{
    QIcon merged = m_icon;
    // Each size of the new icon is added to the icons gathered so far, so sizes accumulate across
    // calls. An icon that reports no sizes replaces the whole set instead.
    for (const QSize& size : icon.availableSizes())
        merged.addPixmap(icon.pixmap(size));
    if (icon.availableSizes().isEmpty())
        merged = icon;
    m_icon = merged;
    setWindowIcon(m_icon);
}

void WindowWidget::BlockInput(bool block)
{
    // Blocks nest: each true adds one and each false removes one. The count never drops below
    // zero, so an extra unblock is absorbed.
    m_nInputBlocks += block ? 1 : -1;
    if (m_nInputBlocks < 0)
        m_nInputBlocks = 0;
}

bool WindowWidget::StartTimer(UINT id, UINT elapseMs)
{
    // operator[] inserts a null entry for a new id, which is then filled. Starting an existing id
    // reuses its timer and only restarts it with the new interval.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { Send(WM_TIMER, id, 0); });
    }
    timer->start(static_cast<int>(elapseMs));
    return true;
}

bool WindowWidget::StopTimer(UINT id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    it->second->stop();
    // deleteLater lets a WM_TIMER handler, running inside this timer's own timeout, stop that
    // timer.
    it->second->deleteLater();
    m_timers.erase(it);
    return true;
}

void WindowWidget::StopAllTimers()
{
    for (auto& [id, timer] : m_timers) {
        timer->stop();
        timer->deleteLater();
    }
    m_timers.clear();
}

bool WindowWidget::event(QEvent* event)
{
    // A drag ends when the window loses activation, because its button release may never arrive
    // here.
    if (event->type() == QEvent::WindowDeactivate && m_bDragging)
        m_bDragging = false;
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && m_pOwner)
        LogShown("window", m_pOwner->GetWindowClassName()
                               + (event->type() == QEvent::Show ? QStringLiteral("\tshown") : QStringLiteral("\thidden")));
    return QWidget::event(event);
}

void WindowWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_bLayered) {
        // Source composition writes alpha as given, so the transparent fill clears the window and
        // the image's own alpha shows through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        if (!m_layeredImage.isNull())
            painter.drawImage(0, 0, m_layeredImage);
        return;
    }
    const DWORD bk = m_pManager ? m_pManager->GetWindowBkColor() : 0;
    painter.fillRect(rect(), bk ? QColor::fromRgba(bk) : palette().color(QPalette::Window));
}

void WindowWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutRoot();
    UpdateWindowMask();
    if (!isMinimized())
        Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(), height()));
}

void WindowWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    Send(WM_MOVE, 0, MAKELPARAM(origin.x(), origin.y()));
}

void WindowWidget::closeEvent(QCloseEvent* event)
{
    // The window object decides: its default WM_CLOSE handling destroys
    // the window; the Qt close itself never does.
    event->ignore();
    if (m_pOwner)
        m_pOwner->SendMessage(WM_CLOSE, 0, 0);
}

void WindowWidget::wheelEvent(QWheelEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    const int delta = event->angleDelta().y();
    // The vertical delta goes in the high word of wParam, for example 120 for one notch away from
    // the user, and the global position goes in lParam.
    Send(WM_MOUSEWHEEL, static_cast<WPARAM>(MAKELPARAM(0, delta)),
         MAKELPARAM(global.x(), global.y()));
    event->accept();
}

namespace {

// The local paths among dropped addresses; web addresses are no files.
QStringList DroppedPaths(const QMimeData* data)
{
    QStringList paths;
    if (data == nullptr)
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

void WindowWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (!IsInputBlocked() && !DroppedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void WindowWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (!IsInputBlocked() && !DroppedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void WindowWidget::dropEvent(QDropEvent* event)
{
    QStringList paths = DroppedPaths(event->mimeData());
    if (IsInputBlocked() || paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    kit::DroppedFiles dropped{std::move(paths), event->position().toPoint()};
    // dropped lives in this stack frame, so a handler of WM_DROPFILES must use the pointer before
    // Send returns.
    Send(WM_DROPFILES, reinterpret_cast<WPARAM>(&dropped), 0);
}

bool WindowWidget::InCaption(const QPoint& pt) const
{
    if (!m_pManager)
        return false;
    const QRect caption = m_pManager->GetCaptionRect();
    if (caption.isNull())
        return false;
    // caption.right() is taken as a margin from the widget's width, while caption.bottom() is a
    // coordinate. For example, with right() 100 and bottom() 30 in a 500-wide window, the caption
    // covers x below 400 and y below 30.
    return pt.x() >= caption.left() && pt.x() < width() - caption.right() && pt.y() >= caption.top()
           && pt.y() < caption.bottom();
}

void WindowWidget::mousePressEvent(QMouseEvent* event)
{
    // A left press inside the size-box margins starts a system resize. If no resize starts, the
    // press goes on to the caption check.
    const Qt::Edges edges = event->button() == Qt::LeftButton ? SizeBoxEdges(event->position().toPoint()) : Qt::Edges();
    if (edges && windowHandle() && windowHandle()->startSystemResize(edges)) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && InCaption(event->position().toPoint())) {
        m_bDragging = true;
        // The offset from the frame's top-left keeps the grab point under the cursor while
        // mouseMoveEvent moves the window.
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void WindowWidget::mouseMoveEvent(QMouseEvent* event)
{
    // The window moves only while the left button is still down, so a missed release does not
    // leave it following the cursor.
    if (m_bDragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bDragging && event->button() == Qt::LeftButton) {
        m_bDragging = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

namespace {

constexpr const char* kNormalGeometryProperty = "kitNormalGeometry";

} // namespace

void MaximizeFrameless(QWidget* widget)
{
    // A frameless window is maximised by the window manager when there is
    // one; without one (a bare X server, some kiosks) nothing would change,
    // so the window also takes its screen's free area itself, and keeps its
    // own size to go back to.
    widget->setProperty(kNormalGeometryProperty, widget->isMaximized() ? widget->normalGeometry() : widget->geometry());
    widget->showMaximized();
    QScreen* screen = widget->screen();
    if (screen != nullptr && widget->geometry() != screen->availableGeometry()) {
        widget->setGeometry(screen->availableGeometry());
        widget->setWindowState(widget->windowState() | Qt::WindowMaximized);
    }
}

void RestoreFrameless(QWidget* widget)
{
    widget->showNormal();
    const QRect normal = widget->property(kNormalGeometryProperty).toRect();
    QScreen* screen = widget->screen();
    // Only a window still covering its screen's whole free area is moved back, so a window
    // manager's own restore is left as it is. Without a saved size, nothing is restored.
    if (normal.isValid() && screen != nullptr && widget->geometry() == screen->availableGeometry())
        widget->setGeometry(normal);
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on the caption of a resizable window maximises it or
    // gives it back its size, as on any desktop.
    if (event->button() == Qt::LeftButton && InCaption(event->position().toPoint()) && m_pManager
        && !m_pManager->GetSizeBox().isNull()) {
        // The first click of the double click may have started a drag, so the drag is cancelled
        // here.
        m_bDragging = false;
        if (isMaximized())
            RestoreFrameless(this);
        else
            MaximizeFrameless(this);
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void WindowWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        PlaceSizeGrip();
    // A minimised window reports its size only here, because resizeEvent skips minimised windows.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        Send(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(width(), height()));
}

} // namespace kit
