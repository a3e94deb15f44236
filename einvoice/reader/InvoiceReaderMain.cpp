// kestrin-invoice-reader: decodes e-invoice files for a batch, one after
// another, each path received on descriptor 3 and each result sent back
// there (see InvoiceReaderProcess). It runs on a memory budget of its own
// and ends with the batch, or when the program that started it ends.
#include "einvoice/InvoiceFileReader.h"
#include "einvoice/InvoiceReaderFrame.h"

#include <QCoreApplication>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSocketFd = 3;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTRIN_READER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KESTRIN_READER_SANITIZED 1
#endif
#endif

void OutOfMemory()
{
    _exit(InvoiceReaderFrame::kExitOutOfMemory);
}

void LimitMemory(long long megabytes)
{
#ifdef KESTRIN_READER_SANITIZED
    // The sanitizers reserve terabytes of address space for their shadow
    // memory; a limit on it would stop the reader from starting at all.
    (void)megabytes;
#else
    if (megabytes <= 0)
        return;
    const rlim_t bytes = static_cast<rlim_t>(megabytes) * 1024 * 1024;
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    // Whatever cannot get its memory ends the reader with a status that
    // says so, rather than as a crash.
    std::set_new_handler(OutOfMemory);
}

bool ReadExactly(char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::read(kSocketFd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    size_t size = static_cast<size_t>(bytes.size());
    while (size > 0) {
        const ssize_t n = ::send(kSocketFd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    long long memoryMb = 0;
    long long parent = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--memory-mb") == 0)
            memoryMb = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--parent") == 0)
            parent = std::atoll(argv[i + 1]);
    }
    // Ends with the program that started it, also when that one is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (parent <= 0 || ::getppid() != static_cast<pid_t>(parent))
        return 2;
    LimitMemory(memoryMb);

    // The image format plugins (JPEG, TIFF) are found through the application.
    QCoreApplication application(argc, argv);
    for (;;) {
        char header[4];
        if (!ReadExactly(header, sizeof header))
            return 0; // the batch has ended
        const quint32 length = qFromBigEndian<quint32>(header);
        if (length > InvoiceReaderFrame::kMaxFrameBytes)
            return 2;
        QByteArray path(static_cast<qsizetype>(length), '\0');
        if (!ReadExactly(path.data(), length))
            return 0;
        const EInvoiceReadResult result = InvoiceFileReader::Read(QString::fromUtf8(path));
        if (!WriteAll(InvoiceReaderFrame::Frame(result.ToBytes())))
            return 0;
    }
}
