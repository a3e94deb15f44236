#pragma once

#include "einvoice/EInvoiceReadResult.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <sys/types.h>

// How much one file may cost its reader process.
struct InvoiceReaderLimits {
    // Wall time from handing the file over to its answer. The slowest honest
    // file (a scanned bundle of 200 pages) takes some seconds.
    std::chrono::milliseconds perFile{30000};
    // Address space of a reader process: the largest picture let through
    // (64 megapixels) with its working copies, the libraries, and room.
    qint64 memoryBytes = 1536LL * 1024 * 1024;
};

// One reader process (kestrin-invoice-reader) that decodes files one after
// another for a batch. A file someone sent may make Poppler, ZXing or Qt's
// image readers work for minutes, exhaust memory or crash: in a process of
// its own that costs the file its line, never the window or the batch. The
// process lives on its memory budget (an address-space limit it sets on
// itself) and is killed when its file's time is up or the clerk stops; the
// next file gets a fresh one.
class InvoiceReaderProcess {
public:
    explicit InvoiceReaderProcess(const InvoiceReaderLimits& limits);
    ~InvoiceReaderProcess();
    InvoiceReaderProcess(const InvoiceReaderProcess&) = delete;
    InvoiceReaderProcess& operator=(const InvoiceReaderProcess&) = delete;

    // Hands the file over, starting the process first when none runs. False
    // when no process could be started or taken the file: `problem` says why.
    bool Send(const QString& path, QString& problem);

    // The socket to wait on while a file is being read.
    int Fd() const { return m_fd; }
    bool IsBusy() const { return m_bBusy; }
    std::chrono::steady_clock::time_point Deadline() const { return m_deadline; }

    // Takes in what the process has written. True when the file is done:
    // its result is in `result`, an unreadable one when the process ended
    // without an answer (it crashed, or ran out of its memory).
    bool ReadAvailable(EInvoiceReadResult& result);

    // Ends the process at once (time up, the clerk stopped); the next Send
    // starts a new one.
    void Kill();

    // The reader program: beside the running program, in lib/kestrin of a
    // system installation, or in the build tree for programs run from it.
    static QString ProgramPath();

private:
    bool Start(QString& problem);
    EInvoiceReadResult EndedWithoutAnswer();

    InvoiceReaderLimits m_limits;
    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_bBusy = false;
    std::chrono::steady_clock::time_point m_deadline;
    QByteArray m_received;
};
