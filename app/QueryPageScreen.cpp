/*
 * Forwards each request of the query page's desk to the main window or to the kit's dialogs, and
 * passes the window's handle so that every dialog opens over it.
 */
#include "app/QueryPageScreen.h"

#include "app/CKestrinWnd.h"
#include "ui/CConfirmDlg.h"
#include "ui/kit/DesktopServices.h"
#include "ui/kit/FileServices.h"
#include "ui/kit/MessageBox.h"

void QueryPageScreen::Prompt(const QString& message, const QString& detail)
{
    m_window.Prompt(message, detail);
}

void QueryPageScreen::ShowError(const QString& description)
{
    kit::ShowMessageBox(description);
}

bool QueryPageScreen::Ask(const Question& question)
{
    return CConfirmDlg::Ask(m_window.GetHWND(), question.text, question.detail);
}

// The page never collects a batch remark, so this declines at once and leaves `remark` untouched.
bool QueryPageScreen::AskBatchRemark(const QString&, QString&)
{
    return false;
}

// The wait text reuses the state line, styled as a success state rather than an error.
void QueryPageScreen::ShowWaiting(const QString& text)
{
    m_window.ShowQueryState(text, CKestrinWnd::kStateSuccess);
}

QString QueryPageScreen::PickFolder(const QString& title, const QString& startFolder)
{
    return kit::PickFolder(m_window.GetHWND(), title, startFolder);
}

QString QueryPageScreen::PickOpenFile(const QString& startFolder, const QString& filter)
{
    return kit::PickOpenFile(m_window.GetHWND(), startFolder, filter);
}

QStringList QueryPageScreen::PickOpenFiles(const QString& title, const QString& filter, const QString& startFolder)
{
    return kit::PickOpenFiles(m_window.GetHWND(), title, filter, startFolder);
}

QString QueryPageScreen::PickSaveFile(const QString& title, const QString& suggested, const QString& filter)
{
    return kit::PickSaveFile(m_window.GetHWND(), title, suggested, filter);
}

// A null progress means the desk runs its work without any progress display.
std::unique_ptr<DeskScreen::Progress> QueryPageScreen::OpenProgress(const ProgressRequest&)
{
    return nullptr;
}
