/*
 * Copies every file of the program's skin folder into a temporary folder, replacing the main
 * layout's browser element with a plain control, and then makes that folder the resource path. Any
 * failure stops the copy and returns false, leaving the resource path unchanged.
 */
#include "tests/support/SkinWithoutBrowser.h"

#include "ui/kit/CPaintManagerUI.h"

#include <QDir>
#include <QFile>

bool SkinWithoutBrowser::Install()
{
    if (!m_folder.isValid())
        return false;
    const QDir source(QStringLiteral(KESTRIN_SKIN_DIR));
    const QDir target(m_folder.path());
    for (const QString& name : source.entryList(QDir::Files)) {
        QFile in(source.filePath(name));
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = in.readAll();
        if (name == QLatin1String("KestrinWnd.xml")) {
            const QByteArray browser = "<WebBrowser name=\"webBrowser\" />";
            // A layout whose pane is written otherwise would keep its browser.
            if (!bytes.contains(browser))
                return false;
            // The name webBrowser is kept, so lookups by that name still find a control.
            bytes.replace(browser, "<Control name=\"webBrowser\" />");
        }
        QFile out(target.filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
    }
    CPaintManagerUI::SetResourcePath(target.path());
    return true;
}
