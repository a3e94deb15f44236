#pragma once

#include "einvoice/InvoiceFileBatch.h"

#include <QString>
#include <QStringList>

#include <optional>

class CAdoConnection;
class DeskScreen;
class DeskWorker;

// E-invoice files (PDF, OFD, XML, pictures), chosen from the menu or
// dropped on the window: the batch's remark is asked for, the files are
// registered on the worker behind a per-file progress with 停止, and the
// batch's result comes back for the window to show file by file.
class FileDesk {
public:
    FileDesk(CAdoConnection& connection, DeskWorker& worker, DeskScreen& screen);

    // Asks for files, then registers them as Register does.
    std::optional<InvoiceFileBatch::Result> PickAndRegister(const QString& typedRemark);
    // Registers `paths` (files and folders) with the remark the clerk
    // confirms, `typedRemark` offered first. Empty when nothing ran: no
    // paths, other work still running, or the clerk cancelled.
    std::optional<InvoiceFileBatch::Result> Register(const QStringList& paths, const QString& typedRemark);

    // "文件：a.pdf", "文件夹：x（含子文件夹）", or how many were chosen.
    static QString ChosenText(const QStringList& paths);

private:
    CAdoConnection& m_connection;
    DeskWorker& m_worker;
    DeskScreen& m_screen;
};
