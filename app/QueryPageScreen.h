#pragma once

#include "desk/DeskScreen.h"

class CKestrinWnd;

// The main window answering what the query page's desk asks: prompts and
// the deletion question over the window, the file dialog, the wait on the
// page's state line. The page asks for no batch remark and shows no
// progress: those answers are empty.
class QueryPageScreen : public DeskScreen {
public:
    explicit QueryPageScreen(CKestrinWnd& window) : m_window(window) {}

    void Prompt(const QString& message, const QString& detail = QString()) override;
    void ShowError(const QString& description) override;
    bool Ask(const Question& question) override;
    bool AskBatchRemark(const QString& chosen, QString& remark) override;
    void ShowWaiting(const QString& text) override;
    QString PickFolder(const QString& title, const QString& startFolder) override;
    QString PickOpenFile(const QString& startFolder, const QString& filter) override;
    QStringList PickOpenFiles(const QString& title, const QString& filter, const QString& startFolder) override;
    QString PickSaveFile(const QString& title, const QString& suggested, const QString& filter) override;
    std::unique_ptr<Progress> OpenProgress(const ProgressRequest& request) override;

private:
    CKestrinWnd& m_window;
};
