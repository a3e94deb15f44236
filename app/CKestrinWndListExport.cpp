#include "app/CKestrinWnd.h"

#include "desk/DeskSettings.h"

#include "query/InvoiceListExport.h"
#include "ui/kit/CListUI.h"
#include "ui/kit/DesktopServices.h"
#include "text/Clock.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kNothingToExport = QStringLiteral("列表中没有发票，请先查询。");
const QString kExported = QStringLiteral("已导出 %1 张发票到：\n%2");

} // namespace

void CKestrinWnd::ExportQueryList()
{
    m_worker.Wait();
    const auto* list = dynamic_cast<const CListUI*>(FindControl(QStringLiteral("listdata")));
    if (list == nullptr || list->GetCount() == 0) {
        Prompt(kNothingToExport);
        return;
    }
    const QString suggested = QDir(DeskSettings::LastFolder(DeskSettings::Folder::Lists))
                                  .filePath(InvoiceListExport::SuggestedFileName(Clock::Today(),
                                                                                 InvoiceListExport::Format::Xlsx));
    QString path = m_screen.PickSaveFile(QStringLiteral("导出列表"), suggested,
                                     QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件（UTF-8） (*.csv)"));
    if (path.isEmpty())
        return;
    DeskSettings::RememberFolderOf(DeskSettings::Folder::Lists, path);
    // A name typed without its ending gets the workbook's.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    const InvoiceListExport::Format format = InvoiceListExport::FormatOfPath(path);

    // The rows as shown; the worker only reads them while the window,
    // waiting for it, takes no command that could change the result.
    const InvoiceListExport::Rows rows = ShownQueryRows();
    const InvoiceListExport::Result result = m_worker.Run<InvoiceListExport::Result>(
        [path, format, rows](const DeskWorker::Task&) { return InvoiceListExport::Write(path, format, rows); });
    Prompt(result.ok ? kExported.arg(rows.count).arg(QDir::toNativeSeparators(path)) : result.error);
}
