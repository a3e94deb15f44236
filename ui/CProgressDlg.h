#pragma once

#include "ui/kit/WindowImplBase.h"

#include <QString>

#include <functional>

// The small modal window over the main window while an export or import
// runs on a worker thread: one line of text ("TextName" of Progress.xml)
// and a bar ("ProgressDown", 0 to 100). It does no work of its own. Enter
// and Space do nothing in it. Closing the window does not free the object.
//
// Workers use SetProgress and Close(1) only, both safe from any thread and
// both dropped once the window is gone; so a dialog that the clerk closed
// early is never touched again, whenever the worker notices.
class CProgressDlg : public WindowImplBase {
public:
    CProgressDlg();
    ~CProgressDlg() override;

    // Before Create: the text shown in "TextName".
    void SetMessage(const QString& text);
    // Before Create: offers the button "stopbtn", which calls `stop` once on
    // the window's thread and then says the work is stopping. Without one
    // the button's row is hidden.
    void SetStopAction(std::function<void()> stop);
    // Moves the bar to `percent` (0 to 100). Any thread: the value is posted
    // to the window and applied on its thread, or dropped if it has closed.
    void SetProgress(int percent);

    QString WindowClassName() const override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnLayoutReady() override;
    void OnClick(TNotifyUI& msg) override;
    QString SkinFolder() override;
    QString SkinFile() override;

protected:
    // Sets the bar, on the window's thread.
    virtual void ApplyProgress(int percent);

private:
    // Carries SetProgress's value (wParam) to the window's thread.
    static constexpr UINT kMsgSetProgress = WM_USER + 0x120;

    void Stop();

    QString m_strMessage;
    std::function<void()> m_stop;
};
