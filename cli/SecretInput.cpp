#include "cli/SecretInput.h"

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// One line from the standard input, without its line end; echo is turned
// off while a terminal is typed on. False at the end of the input.
bool ReadSecretLine(const char* prompt, std::string& line)
{
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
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
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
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
