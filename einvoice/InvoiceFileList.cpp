#include "einvoice/InvoiceFileList.h"

#include "einvoice/InvoiceFileReader.h"

#include <QDirIterator>
#include <QFileInfo>

InvoiceFileList::InvoiceFileList(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (m_bTruncated)
            break;
        if (QFileInfo(path).isDir())
            AddFolder(path);
        else
            AddFile(path);
    }
}

void InvoiceFileList::AddFolder(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (++m_visited > kMaxVisited || m_files.size() + found.size() >= kMaxFiles) {
            m_bTruncated = true;
            break;
        }
        const QString path = it.next();
        // Other files in a folder (a mail's text, a spreadsheet) are not the clerk's concern.
        if (InvoiceFileReader::IsInvoiceFileName(path))
            found << path;
    }
    found.sort();
    for (const QString& path : found)
        AddFile(path);
}

void InvoiceFileList::AddFile(const QString& path)
{
    if (m_files.size() >= kMaxFiles) {
        m_bTruncated = true;
        return;
    }
    // A file named twice (by itself and within its folder) is read once.
    const QString clean = QFileInfo(path).absoluteFilePath();
    if (!m_files.contains(clean))
        m_files << clean;
}
