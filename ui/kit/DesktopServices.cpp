/*
 * Routes each desktop service through a replaceable handler kept in a mutex-guarded slot, and
 * falls back to a desktop implementation while that slot is empty. A caller copies the handler
 * under the lock and calls the copy after the lock is released, so a handler that blocks or
 * installs another handler holds no mutex. The desktop implementations run their work on the GUI
 * thread through RunOnGuiThread. They pass the result back in captured locals, which the caller
 * reads once that call has returned.
 */
#include "ui/kit/DesktopServices.h"

#include "ui/kit/ChineseFileDialog.h"
#include "ui/kit/GuiThread.h"
#include "ui/kit/WindowWidget.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include <mutex>

namespace kit {
namespace {

std::mutex g_mutex;
OpenUrlHandler g_openUrl;
FolderPicker g_folderPicker;
OpenFilePicker g_openFilePicker;
SaveFilePicker g_saveFilePicker;

// Copies the handler under the lock so that it is called outside it: a handler that shows a dialog
// or sets another handler then holds no lock.
template <typename Handler>
Handler Current(const Handler& handler)
{
    std::lock_guard lock(g_mutex);
    return handler;
}

// Moves the old handler out and the new one in under one lock, so concurrent setters each get back
// exactly the handler they displaced.
template <typename Handler>
Handler Replace(Handler& slot, Handler handler)
{
    std::lock_guard lock(g_mutex);
    Handler previous = std::move(slot);
    slot = std::move(handler);
    return previous;
}

bool DesktopOpenUrl(const QString& address)
{
    bool ok = false;
    // Capturing by reference holds because RunOnGuiThread returns only after the lambda ran. When
    // there is no application it returns at once, and ok stays false.
    RunOnGuiThread([&] {
        const QString trimmed = address.trimmed();
        // An absolute path becomes a file URL; anything else is read as a user would type it, so a
        // bare host name gets a scheme.
        const QUrl url = QFileInfo(trimmed).isAbsolute() ? QUrl::fromLocalFile(trimmed)
                                                         : QUrl::fromUserInput(trimmed);
        ok = url.isValid() && QDesktopServices::openUrl(url);
    });
    return ok;
}

QString DesktopPickFolder(HWND owner, const QString& title, const QString& startFolder = {})
{
    QString path;
    RunOnGuiThread([&] {
        ChineseFileDialog dialog(owner, title, startFolder, QString());
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // The first chosen path; on cancel the list is empty and value(0) gives an empty string.
        path = dialog.Choose().value(0);
    });
    return path;
}

QString DesktopPickOpenFile(HWND owner, const QString& startFolder = {}, const QString& filter = {})
{
    QString path;
    RunOnGuiThread([&] {
        // The filter's own files first; all files stay one choice away.
        const QString filters = filter.isEmpty() ? QString() : filter + QStringLiteral(";;") + QFileDialog::tr("All Files (*)");
        // With "备份文件 (Backup*.dat)" the dialog offers that choice, then the all-files choice; an
        // empty filter passes no filters at all.
        ChineseFileDialog dialog(owner, QString(), startFolder, filters);
        dialog.setFileMode(QFileDialog::ExistingFile);
        path = dialog.Choose().value(0);
    });
    return path;
}

QString DesktopPickSaveFile(HWND owner, const QString& title, const QString& suggested, const QString& filters)
{
    QString path;
    RunOnGuiThread([&] {
        ChineseFileDialog dialog(owner, title, suggested, filters);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        path = dialog.Choose().value(0);
    });
    return path;
}

} // namespace

bool OpenUrl(const QString& url)
{
    const OpenUrlHandler handler = Current(g_openUrl);
    return handler ? handler(url) : DesktopOpenUrl(url);
}

OpenUrlHandler SetOpenUrlHandler(OpenUrlHandler handler)
{
    return Replace(g_openUrl, std::move(handler));
}

QString PickFolder(HWND owner, const QString& title)
{
    const FolderPicker picker = Current(g_folderPicker);
    return picker ? picker(owner, title) : DesktopPickFolder(owner, title);
}

FolderPicker SetFolderPicker(FolderPicker picker)
{
    return Replace(g_folderPicker, std::move(picker));
}

QString PickOpenFile(HWND owner)
{
    const OpenFilePicker picker = Current(g_openFilePicker);
    return picker ? picker(owner) : DesktopPickOpenFile(owner);
}

// startFolder reaches only the desktop dialog: an installed picker is still called with owner and
// title alone.
QString PickFolder(HWND owner, const QString& title, const QString& startFolder)
{
    const FolderPicker picker = Current(g_folderPicker);
    return picker ? picker(owner, title) : DesktopPickFolder(owner, title, startFolder);
}

QString PickOpenFile(HWND owner, const QString& startFolder, const QString& filter)
{
    // Likewise, an installed picker gets only the owner, without startFolder or filter.
    const OpenFilePicker picker = Current(g_openFilePicker);
    return picker ? picker(owner) : DesktopPickOpenFile(owner, startFolder, filter);
}

OpenFilePicker SetOpenFilePicker(OpenFilePicker picker)
{
    return Replace(g_openFilePicker, std::move(picker));
}

QString PickSaveFile(HWND owner, const QString& title, const QString& suggested, const QString& filters)
{
    const SaveFilePicker picker = Current(g_saveFilePicker);
    return picker ? picker(owner, title, suggested, filters) : DesktopPickSaveFile(owner, title, suggested, filters);
}

SaveFilePicker SetSaveFilePicker(SaveFilePicker picker)
{
    return Replace(g_saveFilePicker, std::move(picker));
}

} // namespace kit
