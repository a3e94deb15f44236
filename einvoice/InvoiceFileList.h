#pragma once

#include <QString>
#include <QStringList>

// The files of a batch: files named as they are, folders searched
// recursively for invoice files (without following symbolic links, so a
// link loop ends). The listing is bounded: beyond kMaxFiles files, or
// kMaxVisited entries looked at, the rest is left and Truncated() says so.
class InvoiceFileList {
public:
    static constexpr qsizetype kMaxFiles = 2000;
    static constexpr qsizetype kMaxVisited = 200000;

    explicit InvoiceFileList(const QStringList& paths);

    // Files in the order given, each folder's files sorted by path; a path
    // that names nothing stays in the list, so that it gets its line.
    const QStringList& Files() const { return m_files; }
    bool Truncated() const { return m_bTruncated; }
    // Folders whose files could not be listed (no permission), as absolute paths.
    const QStringList& UnreadableFolders() const { return m_unreadableFolders; }

private:
    void AddFolder(const QString& top);
    void AddFile(const QString& path);

    QStringList m_files;
    QStringList m_unreadableFolders;
    qsizetype m_visited = 0;
    bool m_bTruncated = false;
};
