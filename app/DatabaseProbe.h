#pragma once

#include "store/DataLocation.h"

#include <QString>

// Looks at the register a start would open, before the window needs it,
// without writing a byte: is it there, and can it be read with our key as an
// invoice register? A register named by a data link file (a server) is left
// to the connection, which reports its own failure.
class DatabaseProbe {
public:
    enum class State { Ready, Missing, Unopenable };
    struct Result {
        State state = State::Ready;
        // For Unopenable: why, in the clerk's words; the engine's text follows.
        QString reason;
        QString detail;
    };

    static Result Probe(const DataLocation& location);
};
