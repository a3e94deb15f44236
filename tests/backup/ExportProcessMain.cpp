// An export in a process of its own, as the program runs it, for tests that
// kill it or limit its file size:
//
//   backup_export_process DATABASE FOLDER
//
// Exports every invoice of the encrypted file DATABASE into a new backup
// file in FOLDER and prints "DONE <rows> <file>" or "FAILED <reason>".

#include "backup/BackupFileName.h"
#include "backup/InvoiceExporter.h"
#include "store/CAdoConnection.h"
#include "store/OversizeWrites.h"
#include "store/Statements.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char** argv)
{
    OversizeWrites::ReportAsErrors();
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fputs("usage: backup_export_process DATABASE FOLDER\n", stderr);
        return 2;
    }
    const QString database = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    CAdoConnection connection;
    if (!connection.Open(QString(), QString(), QString(), -1, Statements::ConnectionString(database))) {
        std::puts("FAILED cannot open the database");
        return 1;
    }
    const QString path = BackupFileName::Join(folder, BackupFileName::For(QDateTime::currentDateTime()));
    const InvoiceExporter::Result result = InvoiceExporter::Export(connection, path, {});
    if (result.outcome != InvoiceExporter::Outcome::Done) {
        std::printf("FAILED %s\n", qUtf8Printable(result.error));
        return 1;
    }
    std::printf("DONE %d %s\n", result.rowsWritten, qUtf8Printable(result.path));
    return 0;
}
