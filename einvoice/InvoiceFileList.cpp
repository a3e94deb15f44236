#include "einvoice/InvoiceFileList.h"

#include "einvoice/InvoiceFileReader.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>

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

void InvoiceFileList::AddFolder(const QString& top)
{
    QStringList found;
    // Folders still to look into; a stack rather than recursion, so a deep
    // tree costs no call stack.
    QStringList pending{top};
    while (!pending.isEmpty() && !m_bTruncated) {
        const QString folder = pending.takeLast();
        // A folder that cannot be listed is named to the clerk, never passed
        // over in silence: its invoices would be missing from the batch.
        DIR* listing = ::opendir(QFile::encodeName(folder).constData());
        if (listing == nullptr) {
            m_unreadableFolders << QFileInfo(folder).absoluteFilePath();
            continue;
        }
        ::closedir(listing);
        // Links to folders are not followed, so a link loop ends.
        QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            if (++m_visited > kMaxVisited || m_files.size() + found.size() >= kMaxFiles) {
                m_bTruncated = true;
                break;
            }
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir()) {
                if (!info.isSymLink())
                    pending << path;
                continue;
            }
            // Other files in a folder (a mail's text, a spreadsheet) are not the clerk's concern.
            if (InvoiceFileReader::IsInvoiceFileName(path))
                found << path;
        }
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
