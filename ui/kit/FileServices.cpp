/*
 * Chooses several files through a replaceable picker or a multi-select file dialog, and puts text
 * on the application clipboard.
 */
#include "ui/kit/FileServices.h"

#include "ui/kit/ChineseFileDialog.h"
#include "ui/kit/WindowWidget.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kit {
namespace {

OpenFilesPicker g_openFilesPicker;

} // namespace

QStringList PickOpenFiles(HWND owner, const QString& title, const QString& filter, const QString& startFolder)
{
    // The slot is read without a lock and the dialog runs on the calling thread, so both belong on
    // the GUI thread.
    if (g_openFilesPicker)
        return g_openFilesPicker(owner, title, filter);
    ChineseFileDialog dialog(owner, title, startFolder, filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return dialog.Choose();
}

OpenFilesPicker SetOpenFilesPicker(OpenFilesPicker picker)
{
    return std::exchange(g_openFilesPicker, std::move(picker));
}

void CopyToClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace kit
