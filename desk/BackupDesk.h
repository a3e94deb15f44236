#pragma once

#include <QString>

#include <chrono>

class CAdoConnection;
class DeskScreen;
class DeskWorker;

// Backups from the menu: the clerk picks a folder or a file, the export or
// import runs on the worker behind a progress, and its message is shown.
class BackupDesk {
public:
    BackupDesk(CAdoConnection& connection, DeskWorker& worker, DeskScreen& screen);

    // Asks for a folder and writes a backup file into it; the rows written
    // (0 when the clerk cancelled or nothing could be written).
    int Export();
    int ExportTo(const QString& folder);
    // Asks for a backup file and stores its invoices; true when the
    // register may have changed.
    bool Import();
    // The import's result code (0 when every line was taken).
    int ImportFrom(const QString& file);

    // The pause between checking an import file and storing it, so the
    // clerk sees the checked part of the bar: one second unless set.
    void SetImportPause(std::chrono::milliseconds pause) { m_importPause = pause; }

private:
    CAdoConnection& m_connection;
    DeskWorker& m_worker;
    DeskScreen& m_screen;
    std::chrono::milliseconds m_importPause{1000};
};
