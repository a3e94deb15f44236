/*
 * Writes UTF-8 lines through stdio and first ends any progress line on standard error, so that a
 * message starts on a line of its own. The first failing write or flush to standard output stores
 * its errno, or EIO when errno stayed 0, and every later write to standard output is then dropped.
 * FinishOutput does a last flush and check, so the caller learns whether all output arrived, and
 * OutputError turns the stored errno into text.
 */
#include "cli/CliConsole.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <unistd.h>

// The terminal check is made once, when the console is built.
CliConsole::CliConsole()
    : m_bTerminal(isatty(STDERR_FILENO) == 1)
{
}

void CliConsole::Out(const QString& line)
{
    OutRaw(line.toUtf8() + '\n');
}

void CliConsole::OutRaw(const QByteArray& bytes)
{
    EndProgress();
    if (m_nOutputErrno != 0)
        return; // the rest would be lost the same way
    // errno is cleared first so that a failure which sets no errno is recorded as EIO and not as
    // an older, unrelated error.
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    if (written != static_cast<size_t>(bytes.size()) || std::fflush(stdout) != 0)
        m_nOutputErrno = errno != 0 ? errno : EIO;
}

bool CliConsole::FinishOutput()
{
    if (m_nOutputErrno == 0) {
        errno = 0;
        // ferror also catches a write error left on the stream by writes that did not go through
        // OutRaw.
        if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
            m_nOutputErrno = errno != 0 ? errno : EIO;
    }
    return m_nOutputErrno == 0;
}

QString CliConsole::OutputError() const
{
    return m_nOutputErrno == 0 ? QString()
                               : QString::fromStdString(std::generic_category().message(m_nOutputErrno));
}

void CliConsole::Err(const QString& line)
{
    EndProgress();
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void CliConsole::Progress(const QString& label, int percent)
{
    if (!m_bTerminal)
        return;
    // The leading carriage return makes each call overwrite the previous percentage on the same
    // line.
    const QByteArray bytes = QStringLiteral("\r%1 %2%").arg(label).arg(percent).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    m_bProgressShown = true;
}

void CliConsole::EndProgress()
{
    if (!m_bProgressShown)
        return;
    // The line feed closes the progress line, so the next message does not run on after the
    // percentage.
    std::fputc('\n', stderr);
    m_bProgressShown = false;
}
