#pragma once

#include "app/CKestrinWnd.h"
#include "ui/CProgressDlg.h"

#include <chrono>
#include <functional>

// Called on the GUI thread with every value a progress bar is given.
using BarObserver = std::function<void(int percent)>;

// A progress dialog that tells `observer` every value its bar is given.
class ObservedProgressDlg : public CProgressDlg {
public:
    explicit ObservedProgressDlg(BarObserver observer) : m_observer(std::move(observer)) {}

protected:
    void ApplyProgress(int percent) override;

private:
    BarObserver m_observer;
};

// The main window with the seams the tests use: the pause before an import
// stores (the program's second unless set), and the values of its progress
// dialogs' bars.
class TestKestrinWnd : public CKestrinWnd {
public:
    using CKestrinWnd::CKestrinWnd;

    void SetImportPause(std::chrono::milliseconds pause) { Backups().SetImportPause(pause); }
    void SetBarObserver(BarObserver observer) { m_barObserver = std::move(observer); }

protected:
    CProgressDlg* NewProgressDialog() override;

private:
    BarObserver m_barObserver;
};
