#pragma once

#include <QString>

// The names the main window's layout (skin/KestrinWnd.xml) gives its
// controls and menu items, and the notifications it sends: the window finds
// and tells them apart by these alone.
namespace skin {

// The window's frame.
inline const QString kTitle = QStringLiteral("titleText");
inline const QString kLogo = QStringLiteral("logo");
inline const QString kMenuButton = QStringLiteral("menubtn");
inline const QString kMinimize = QStringLiteral("minbtn");
inline const QString kMaximize = QStringLiteral("maxbtn");
inline const QString kClose = QStringLiteral("closebtn");
inline const QString kStartPage = QStringLiteral("webBrowser");

// The pages and their tabs; the tab names are compared exactly.
inline const QString kPages = QStringLiteral("switch");
inline const QString kScanTab = QStringLiteral("scan");
inline const QString kQueryTab = QStringLiteral("query");

// The scan page's entry form and panel.
inline const QString kCode = QStringLiteral("editCode");
inline const QString kNumber = QStringLiteral("editNumber");
inline const QString kValue = QStringLiteral("editValue");
inline const QString kCheckCode = QStringLiteral("editCheck");
inline const QString kRemark = QStringLiteral("editBackup");
inline const QString kInvoiceDate = QStringLiteral("controlDate");
inline const QString kState = QStringLiteral("textState");
inline const QString kToday = QStringLiteral("textToday");
inline const QString kClearForm = QStringLiteral("clearbtn");
inline const QString kStore = QStringLiteral("insertbtn");

// The query page.
inline const QString kFrom = QStringLiteral("startdate");
inline const QString kTo = QStringLiteral("enddate");
inline const QString kSearchNumber = QStringLiteral("searchnumber");
inline const QString kSearchRemark = QStringLiteral("searchremark");
inline const QString kDateKind = QStringLiteral("datekind");
inline const QString kInvoiceType = QStringLiteral("invoicetype");
inline const QString kList = QStringLiteral("listdata");
inline const QString kSummary = QStringLiteral("querysummary");
inline const QString kQueryState = QStringLiteral("queryState");
inline const QString kRunQuery = QStringLiteral("querybtn");
inline const QString kClearQuery = QStringLiteral("queryclearbtn");
// Voids the selected invoices, or restores them when only voided ones are
// selected; its name is the layout's from when it deleted them.
inline const QString kVoidSelected = QStringLiteral("querydeletebtn");
inline const QString kEditRemark = QStringLiteral("queryremarkbtn");
inline const QString kShowVoided = QStringLiteral("showvoided");
inline const QString kMissingXml = QStringLiteral("missingxml");
inline const QString kExportList = QStringLiteral("exportlistbtn");

// The menu's items, sent as notifications of their own.
inline const QString kMenuExport = QStringLiteral("menu_export");
inline const QString kMenuImport = QStringLiteral("menu_import");
inline const QString kMenuArchive = QStringLiteral("menu_archive");
inline const QString kMenuFiles = QStringLiteral("menu_files");
inline const QString kMenuSound = QStringLiteral("menu_sound");
inline const QString kMenuAbout = QStringLiteral("menu_about");

} // namespace skin
