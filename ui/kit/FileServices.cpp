#include "ui/kit/FileServices.h"

#include "ui/kit/WindowWidget.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>

namespace kit {
namespace {

OpenFilesPicker g_openFilesPicker;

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

void CopyToClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace kit
