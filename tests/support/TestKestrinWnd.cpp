#include "tests/support/TestKestrinWnd.h"

void ObservedProgressDlg::ApplyProgress(int percent)
{
    CProgressDlg::ApplyProgress(percent);
    if (m_observer)
        m_observer(percent);
}

CProgressDlg* TestKestrinWnd::NewProgressDialog()
{
    // The observer is read when the bar moves, so a test may change it meanwhile.
    return new ObservedProgressDlg([this](int percent) {
        if (m_barObserver)
            m_barObserver(percent);
    });
}
