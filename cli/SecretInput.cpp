#include "cli/SecretInput.h"

#include <csignal>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal's settings while echo is off, for the signal handler: a
// Ctrl-C (or a hang-up, a kill) at the prompt must not leave the clerk's
// terminal without echo.
termios g_savedTerminal{};
const int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreTerminalAndDie(int number)
{
    // Only async-signal-safe calls: put the settings back, end the prompt's
    // line, then die of the same signal so the caller sees how it ended.
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    const char lineEnd = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, &lineEnd, 1);
    ::signal(number, SIG_DFL);
    ::raise(number);
}

// Echo off on the terminal for as long as it lives, whatever ends the read.
class QuietTerminal {
public:
    QuietTerminal()
    {
        ::tcgetattr(STDIN_FILENO, &g_savedTerminal);
        struct sigaction restore {};
        restore.sa_handler = RestoreTerminalAndDie;
        sigemptyset(&restore.sa_mask);
        for (size_t i = 0; i < std::size(kRestoringSignals); ++i)
            ::sigaction(kRestoringSignals[i], &restore, &m_previous[i]);
        termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~QuietTerminal()
    {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
        for (size_t i = 0; i < std::size(kRestoringSignals); ++i)
            ::sigaction(kRestoringSignals[i], &m_previous[i], nullptr);
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

private:
    struct sigaction m_previous[std::size(kRestoringSignals)] {};
};

// One line from the standard input, without its line end; echo is turned
// off while a terminal is typed on. False at the end of the input.
bool ReadSecretLine(const char* prompt, std::string& line)
{
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    std::optional<QuietTerminal> quiet;
    if (terminal) {
        // Echo goes off before the prompt shows, so nothing typed at it is seen.
        quiet.emplace();
        std::fputs(prompt, stderr);
        std::fflush(stderr);
    }
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (terminal) {
        quiet.reset();
        std::fputc('\n', stderr);
    }
    return any;
}

} // namespace

SecretInput::Outcome SecretInput::ReadNewKey(const char* prompt, const char* againPrompt, QString& key)
{
    std::string first;
    if (!ReadSecretLine(prompt, first))
        return Outcome::NoKey;
    if (::isatty(STDIN_FILENO) == 1) {
        std::string again;
        if (!ReadSecretLine(againPrompt, again) || again != first)
            return Outcome::KeysDiffer;
    }
    key = QString::fromUtf8(first);
    if (key.size() < kMinimumLength)
        return Outcome::TooShort;
    for (const QChar c : key) {
        if (c.category() == QChar::Other_Control)
            return Outcome::ControlCharacter;
    }
    return Outcome::Read;
}
