#pragma once

#include "registration/InvoiceRecord.h"
#include "vault/VaultFile.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class CAdoConnection;
class DeskScreen;
class DeskWorker;

// The original files the register keeps of one invoice of the query page:
// which they are, each loaded for its preview (a PDF's pages rendered, a
// picture decoded, an XML or OFD read as invoice data), one saved out byte
// for byte, and a file dropped on the invoice's row attached to it. The
// register and the files are read and rendered on the worker; the window
// shows what comes back.
class OriginalsDesk {
public:
    OriginalsDesk(CAdoConnection& connection, DeskWorker& worker, DeskScreen& screen);

    struct Listing {
        QList<VaultFile> files; // in the order they were kept
        QString problem;        // none kept, or why the register could not say
    };
    Listing FilesOf(const QString& code, const QString& number);

    struct Preview {
        VaultFile file;
        QByteArray content; // the kept bytes, empty when they could not be read
        QList<QImage> pages; // a PDF's pages, or the picture
        QStringList facts;   // an XML's or OFD's invoice data, one "名称：值" a line
        QString problem;     // why (part of) it cannot be shown, for the clerk
    };
    Preview Load(const VaultFile& file);

    // Asks where, then writes the preview's bytes there unchanged. The
    // line for the window: where it went, or why not; empty when the clerk
    // cancelled.
    QString SaveAs(const Preview& preview);

    struct Attached {
        bool done = false;
        QString message;
    };
    // Reads the file at `path` and keeps it as an original of the invoice
    // under `code` and `number`: refused, and nothing kept, when the file
    // holds no invoice or another one.
    Attached Attach(const QString& code, const QString& number, const QString& path);

    // The lines an invoice read from a file shows.
    static QStringList Facts(const InvoiceRecord& invoice);

private:
    CAdoConnection& m_connection;
    DeskWorker& m_worker;
    DeskScreen& m_screen;
};
