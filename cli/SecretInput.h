#pragma once

#include <QString>

// Reads an office's key from the standard input: asked for twice on a
// terminal, with echo off, or read as one line from a pipe. The key never
// appears on a command line, where other users could read it.
class SecretInput {
public:
    enum class Outcome {
        Read,          // the key is in `key`
        NoKey,         // the input ended before a key
        KeysDiffer,    // the terminal's two entries differ
        TooShort,      // fewer than kMinimumLength characters
        ControlCharacter
    };

    static constexpr int kMinimumLength = 8;

    // `prompt` and `againPrompt` are shown on standard error, on a terminal only.
    static Outcome ReadNewKey(const char* prompt, const char* againPrompt, QString& key);
};
