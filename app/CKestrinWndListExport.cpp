#include "app/CKestrinWnd.h"

#include <QDate>

void CKestrinWnd::ExportQueryList()
{
    // A backup or file batch still running ends first.
    m_backgroundTask.Wait();
    m_pQueryDesk->Export(QDate::currentDate());
}
