#pragma once

#include "store/Journal.h"

#include <QString>

#include <array>
#include <optional>

namespace engine {
class Recordset;
} // namespace engine

// Reads JOURNAL rows into entries, the columns looked up once, for a
// reader that goes through many of them (listing, verifying).
class JournalEntryReader {
public:
    Journal::Entry Read(const engine::Recordset& row);
    // Whether the last entry read had a kind this program knows, and its kind as stored.
    bool KindKnown() const { return m_kindKnown; }
    const QString& KindText() const { return m_kindText; }

    // A text column of a row, empty when null.
    static QString Text(const engine::Recordset& row, int column);

private:
    std::optional<std::array<int, 13>> m_ordinals;
    bool m_kindKnown = false;
    QString m_kindText;
};
