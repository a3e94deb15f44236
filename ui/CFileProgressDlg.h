#pragma once

#include "ui/kit/WindowImplBase.h"

#include <QString>

#include <functional>

// The modal window while a batch of e-invoice files is registered on a
// worker (layout FileProgress.xml): which file of how many, a bar, and 停止,
// which asks the worker to stop after the current file. It does no work of
// its own; the owner updates it on the GUI thread and closes it with
// Close(1) when the worker's result has come. Closing it any other way
// counts as 停止. The owner deletes the object after ShowModal.
class CFileProgressDlg : public WindowImplBase {
public:
    // `stop` is called once when the clerk asks to stop.
    explicit CFileProgressDlg(std::function<void()> stop);

    QString WindowClassName() const override;
    QString SkinFile() override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void Notify(TNotifyUI& msg) override;
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    // "正在读取第 i / n 个文件：name" and the bar; GUI thread.
    void ShowFile(qsizetype index, qsizetype total, const QString& name);

private:
    void AskStop();

    std::function<void()> m_stop;
    bool m_bStopAsked = false;
    bool m_bDone = false;
};
