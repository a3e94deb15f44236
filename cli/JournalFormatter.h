#pragma once

#include "cli/ListFormatter.h"
#include "store/Journal.h"

#include <QByteArray>
#include <QStringList>

// Writes journal entries for `kestrin-cli journal list`: a table (one line
// an entry, tab-free, control characters shown as \uXXXX), CSV (with the
// before and after values) or a JSON array, an entry at a time.
class JournalFormatter {
public:
    JournalFormatter(ListFormatter::Format format, ListFormatter::Output output);

    bool Add(const Journal::Entry& entry);
    bool Finish();

private:
    // The opening: the JSON array, the CSV header or the table's heading.
    void WriteStart();

    ListFormatter::Format m_format;
    PieceOutput m_out;
    bool m_first = true;
    bool m_entryWritten = false;
};
