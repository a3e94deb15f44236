#pragma once

#include <QString>

// What the program remembers for the clerk between starts (the user's
// settings file, ~/.config/kestrin/kestrin.ini): the sound switch and the
// folder each kind of file dialog last used.
class DeskSettings {
public:
    // On unless the clerk turned them off.
    static bool SoundsEnabled();
    static void SetSoundsEnabled(bool enabled);

    // What a file dialog is for; each remembers its own folder, since
    // backups, invoice files and lists usually live in different places.
    enum class Folder { Backup, InvoiceFiles, Lists, Archive };
    // The folder a dialog opens in: the last one used while it still
    // exists, else the clerk's documents folder, else the home folder.
    static QString LastFolder(Folder kind);
    // Remembers the folder of a chosen path (a folder, or a file's).
    static void RememberFolderOf(Folder kind, const QString& chosen);
};
