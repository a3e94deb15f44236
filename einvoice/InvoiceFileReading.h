#pragma once

#include "einvoice/EInvoiceReadResult.h"
#include "einvoice/InvoiceReaderProcess.h"

#include <QList>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Reads the files of a batch in reader processes, several at once (one per
// core), and gives their results back in the files' order, so that the
// caller registers them in order on its one connection while the next files
// are being read. A file whose reading takes longer than its time budget is
// abandoned with its line; stopping abandons the files being read at once.
class InvoiceFileReading {
public:
    // Called as each file is handed to a reader, with its place (1 to total).
    using Progress = std::function<void(qsizetype index, qsizetype total, const QString& path)>;

    // `processes` 0: one per core.
    InvoiceFileReading(const QStringList& files, const InvoiceReaderLimits& limits, int processes,
                       Progress progress);
    ~InvoiceFileReading();

    // The result of the next file, in the files' order; waits for it. Nothing
    // when `stop` (read every few hundredths of a second) was set or every
    // file has been given: the reader processes are ended then.
    std::optional<EInvoiceReadResult> Next(const std::atomic<bool>* stop);

    static int DefaultProcesses();

private:
    struct Reader {
        std::unique_ptr<InvoiceReaderProcess> process;
        qsizetype file = -1; // the file it is reading
    };

    bool HandOutFiles(const std::atomic<bool>* stop);
    void WaitForAnswers();
    void EndReaders();

    QStringList m_files;
    InvoiceReaderLimits m_limits;
    Progress m_progress;
    std::vector<Reader> m_readers;
    std::vector<std::optional<EInvoiceReadResult>> m_results;
    qsizetype m_nextToHandOut = 0;
    qsizetype m_nextToGive = 0;
};
