#pragma once

#include <QFileDialog>

namespace kit {

// Qt's own file dialog, in Chinese whatever the desktop's language: the
// desktop's dialog (GTK, KDE) would speak the desktop's, so Qt's is always
// used. Qt's translations leave a few texts of its file list in English or
// awkward ("Folder", the size column's "体积", dates such as "13 Dec" in
// the system locale's form); the list is shown through a model that gives
// "文件夹", "大小" and dates in the Chinese short form (2025/12/13 13:51).
class ChineseFileDialog : public QFileDialog {
public:
    // `start` is a folder, or a file path whose folder is opened with the
    // file's name filled in.
    ChineseFileDialog(QWidget* owner, const QString& title, const QString& start, const QString& filters);

    // Shows the dialog modally; the chosen paths, none when cancelled.
    QStringList Choose();
};

} // namespace kit
