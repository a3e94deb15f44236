#include "app/CKestrinWnd.h"
#include "app/SkinControls.h"

#include "ui/kit/COptionUI.h"
#include "ui/kit/WindowApi.h"

// The clerk's shortcuts, wherever the focus is (also in a text field):
// Ctrl+1 and Ctrl+2 for the pages, F5 for the query, F3 for the selected
// invoice's originals, Ctrl+E and Ctrl+I for the backups. A scanner types none of them.
bool CKestrinWnd::OnAccelerator(WPARAM vk, LPARAM modifiers)
{
    const bool ctrlOnly = modifiers == kModCtrl;
    if (ctrlOnly && (vk == '1' || vk == '2')) {
        // As a click on the page's tab does: the page's own clearing included.
        if (auto* tab = dynamic_cast<COptionUI*>(FindControl(vk == '1' ? skin::kScanTab : skin::kQueryTab)))
            tab->Selected(true);
        // A field of the page left behind keeps no focus: the next scan
        // reaches the window, as after a click on the tab.
        kit::SetFocus(GetHWND());
        return true;
    }
    if (modifiers == 0 && vk == VK_F5 && m_nCurTab == 1) {
        RunQuery();
        return true;
    }
    // F3 on the query page: the selected invoice's kept originals. Enter
    // there ends a scanner's burst, so it cannot be this key.
    if (modifiers == 0 && vk == VK_F3 && m_nCurTab == 1) {
        OpenSelectedOriginals();
        return true;
    }
    if (ctrlOnly && vk == 'E') {
        m_backupDesk.Export();
        return true;
    }
    if (ctrlOnly && vk == 'I') {
        if (m_backupDesk.Import())
            UpdateTodayCount();
        return true;
    }
    return false;
}
