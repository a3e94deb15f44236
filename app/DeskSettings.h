#pragma once

#include <QString>

// What the program remembers for the clerk between starts (the user's
// settings file, ~/.config/kestrin/kestrin.ini): the sound switch and the
// folder the backup dialogs last used.
class DeskSettings {
public:
    // On unless the clerk turned them off.
    static bool SoundsEnabled();
    static void SetSoundsEnabled(bool enabled);

    // The folder the backup dialogs open in: the last one used while it
    // still exists, else the clerk's documents folder.
    static QString BackupFolder();
    static void SetBackupFolder(const QString& folder);
};
