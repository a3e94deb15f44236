#include "cli/CliConsole.h"

#include <cstdio>

#include <unistd.h>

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
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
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
    const QByteArray bytes = QStringLiteral("\r%1 %2%").arg(label).arg(percent).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    m_bProgressShown = true;
}

void CliConsole::EndProgress()
{
    if (!m_bProgressShown)
        return;
    std::fputc('\n', stderr);
    m_bProgressShown = false;
}
