#include "app/CKestrinWnd.h"

#include "text/Clock.h"

void CKestrinWnd::ExportQueryList()
{
    // A backup or file batch still running ends first.
    m_worker.Wait();
    m_queryDesk.Export(Clock::Today());
}
