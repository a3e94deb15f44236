#include "ui/kit/FileServices.h"

#include "ui/kit/WindowWidget.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>

namespace kit {
namespace {

OpenFilesPicker g_openFilesPicker;
SaveFilePicker g_saveFilePicker;

} // namespace

QStringList PickOpenFiles(HWND owner, const QString& title, const QString& filter)
{
    if (g_openFilesPicker)
        return g_openFilesPicker(owner, title, filter);
    return QFileDialog::getOpenFileNames(owner, title, QString(), filter);
}

OpenFilesPicker SetOpenFilesPicker(OpenFilesPicker picker)
{
    return std::exchange(g_openFilesPicker, std::move(picker));
}

QString PickSaveFile(HWND owner, const QString& title, const QString& suggested, const QString& filter)
{
    if (g_saveFilePicker)
        return g_saveFilePicker(owner, title, suggested, filter);
    return QFileDialog::getSaveFileName(owner, title, suggested, filter);
}

SaveFilePicker SetSaveFilePicker(SaveFilePicker picker)
{
    return std::exchange(g_saveFilePicker, std::move(picker));
}

void CopyToClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace kit
