#pragma once

#include "store/engine/RowCursor.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// Reads the rows of another cursor ahead, on a thread of its own, while the
// reader handles the rows before: the database's work (stepping, decrypting
// pages) and the reader's (a list's tables, an export's lines) then share
// the machine's cores instead of taking turns. Rows go over in batches of a
// few hundred, at most a few batches ahead, so the memory stays that of a
// few batches however long the result. The other cursor is stepped on that
// thread alone until this one is destroyed, which stops and waits for it: the
// connection must not be used by anyone else meanwhile. A failure of the
// database is thrown by the call that reaches the row it happened at.
class ReadAheadCursor : public RowCursor {
public:
    explicit ReadAheadCursor(std::unique_ptr<RowCursor> cursor);
    ~ReadAheadCursor() override;
    ReadAheadCursor(const ReadAheadCursor&) = delete;
    ReadAheadCursor& operator=(const ReadAheadCursor&) = delete;

    const QStringList& Columns() const override { return m_columns; }
    bool Next(std::vector<Variant>& row) override;
    bool NextStored(StoredRow& row) override;

private:
    struct Batch {
        std::vector<StoredRow> rows;
        size_t size = 0;
        bool last = false;              // no batch comes after this one
        std::exception_ptr failure;     // thrown once its rows are handed over
    };

    void ReadAhead();
    // The next batch from the reading thread; waits for it.
    std::unique_ptr<Batch> TakeBatch();

    std::unique_ptr<RowCursor> m_cursor;
    QStringList m_columns;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Batch>> m_ready; // read, not yet taken
    std::vector<std::unique_ptr<Batch>> m_spare; // taken and emptied, for reuse
    bool m_stopping = false;

    // The reader's side, touched by the reader's thread only.
    std::unique_ptr<Batch> m_current;
    size_t m_next = 0;
    bool m_ended = false;

    std::thread m_thread; // last: started once everything above is set
};

} // namespace engine
