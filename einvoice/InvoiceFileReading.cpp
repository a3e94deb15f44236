/*
 * Spreads the batch's files over a pool of InvoiceReaderProcess readers and gives the results back
 * strictly in file order. Each file has a result slot; m_nextToHandOut marks the next file to send
 * and m_nextToGive the next slot Next returns. Each Next call hands files to idle readers, returns
 * the wanted slot once it is filled, and otherwise polls the busy readers for answers or expired
 * deadlines, so it checks for a stop every 50 ms. A stop, the last file or the destructor kills
 * every reader.
 */
#include "einvoice/InvoiceFileReading.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

namespace {

// How often a stop is looked for while readers work.
constexpr std::chrono::milliseconds kStopCheck{50};

bool Stopped(const std::atomic<bool>* stop)
{
    // A null flag never stops.
    return stop != nullptr && stop->load();
}

} // namespace

InvoiceFileReading::InvoiceFileReading(const QStringList& files, const InvoiceReaderLimits& limits, int processes,
                                       Progress progress)
    : m_files(files),
      m_limits(limits),
      m_progress(std::move(progress)),
      m_results(static_cast<size_t>(files.size()))
{
    // For example 8 requested processes and 3 files give 3 readers; an empty list still gets one.
    const int count = std::max(1, std::min<int>(processes > 0 ? processes : DefaultProcesses(),
                                                static_cast<int>(std::max<qsizetype>(files.size(), 1))));
    for (int i = 0; i < count; ++i)
        m_readers.push_back(Reader{std::make_unique<InvoiceReaderProcess>(limits), -1});
}

InvoiceFileReading::~InvoiceFileReading()
{
    EndReaders();
}

int InvoiceFileReading::DefaultProcesses()
{
    // Each reader may take its whole memory budget: a few are plenty.
    constexpr unsigned kMostProcesses = 4;
    // hardware_concurrency may answer 0; the clamp turns that into 1, and 16 cores into 4.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, kMostProcesses));
}

std::optional<EInvoiceReadResult> InvoiceFileReading::Next(const std::atomic<bool>* stop)
{
    while (m_nextToGive < m_files.size()) {
        // HandOutFiles fails only when it sees a stop; either way the readers are killed and files
        // still being read are abandoned.
        if (Stopped(stop) || !HandOutFiles(stop)) {
            EndReaders();
            return std::nullopt;
        }
        std::optional<EInvoiceReadResult>& next = m_results[static_cast<size_t>(m_nextToGive)];
        if (next) {
            ++m_nextToGive;
            // exchange empties the slot as it returns, so each result is given once and not held
            // afterwards.
            return std::exchange(next, std::nullopt);
        }
        WaitForAnswers();
    }
    EndReaders();
    return std::nullopt;
}

bool InvoiceFileReading::HandOutFiles(const std::atomic<bool>* stop)
{
    // Files are read at most one round of readers ahead of the one given
    // next: a stop then leaves little read in vain.
    const qsizetype ahead = static_cast<qsizetype>(m_readers.size()) * 2;
    for (Reader& reader : m_readers) {
        if (reader.process->IsBusy())
            continue;
        // break rather than continue: once the bound or the end is reached, no other idle reader
        // could take a file either.
        if (m_nextToHandOut >= m_files.size() || m_nextToHandOut >= m_nextToGive + ahead)
            break;
        const qsizetype index = m_nextToHandOut++;
        if (m_progress)
            m_progress(index + 1, m_files.size(), m_files[index]);
        // Looked at after progress, so a stop set during the callback prevents this file from
        // being sent.
        if (Stopped(stop))
            return false;
        QString problem;
        if (reader.process->Send(m_files[index], problem))
            reader.file = index;
        else
            m_results[static_cast<size_t>(index)] = EInvoiceReadResult::Unreadable(problem);
    }
    return true;
}

void InvoiceFileReading::WaitForAnswers()
{
    std::vector<pollfd> watched;
    std::vector<Reader*> owners;
    // The wait starts at the stop interval and shrinks to the nearest reader deadline, never below
    // zero.
    auto wait = kStopCheck;
    const auto now = std::chrono::steady_clock::now();
    for (Reader& reader : m_readers) {
        if (!reader.process->IsBusy())
            continue;
        watched.push_back(pollfd{reader.process->Fd(), POLLIN, 0});
        owners.push_back(&reader);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(reader.process->Deadline() - now);
        wait = std::clamp(left, std::chrono::milliseconds(0), wait);
    }
    if (watched.empty())
        return;
    const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(wait.count()));
    // An interrupted poll still goes on to the deadline checks; any other poll failure returns and
    // Next simply calls again.
    if (ready < 0 && errno != EINTR)
        return;
    const auto after = std::chrono::steady_clock::now();
    for (size_t i = 0; i < watched.size(); ++i) {
        Reader& reader = *owners[i];
        const size_t file = static_cast<size_t>(reader.file);
        EInvoiceReadResult result;
        // revents also reports hang-up or error; when no full answer can be read, the reader's
        // deadline decides instead.
        if (watched[i].revents != 0 && reader.process->ReadAvailable(result)) {
            m_results[file] = result;
            reader.file = -1;
        } else if (after >= reader.process->Deadline()) {
            reader.process->Kill();
            m_results[file] = EInvoiceReadResult::Unreadable(
                QStringLiteral("读取超过 %1 秒，已放弃此文件")
                    .arg(std::chrono::duration_cast<std::chrono::milliseconds>(m_limits.perFile).count() / 1000.0));
            reader.file = -1;
        }
    }
}

void InvoiceFileReading::EndReaders()
{
    for (Reader& reader : m_readers) {
        // Idle readers are killed too, and every reader is marked as holding no file.
        reader.process->Kill();
        reader.file = -1;
    }
}
