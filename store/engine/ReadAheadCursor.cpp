/*
 * Moves rows from another cursor to the reader in batches. ReadAhead, on its own thread, fills
 * batches and queues them in m_ready; TakeBatch hands them to the reader and puts the emptied
 * batch in m_spare for reuse. m_lock and m_changed guard both queues and wake either side. The
 * destructor sets m_stopping and joins the thread.
 */
#include "store/engine/ReadAheadCursor.h"

#include <utility>

namespace engine {
namespace {

// Rows a batch: enough that handing a batch over costs little per row.
constexpr size_t kRowsABatch = 256;
// Batches read ahead of the reader at most.
constexpr size_t kBatchesAhead = 4;

} // namespace

ReadAheadCursor::ReadAheadCursor(std::unique_ptr<RowCursor> cursor)
    : m_cursor(std::move(cursor)), m_columns(m_cursor->Columns())
{
    m_thread = std::thread([this] { ReadAhead(); });
}

ReadAheadCursor::~ReadAheadCursor()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ReadAheadCursor::ReadAhead()
{
    for (;;) {
        std::unique_ptr<Batch> batch;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            // Waits while kBatchesAhead batches are ready; at 4 batches of 256 rows, at most 1024
            // rows wait ahead of the reader.
            m_changed.wait(hold, [this] { return m_stopping || m_ready.size() < kBatchesAhead; });
            if (m_stopping)
                return;
            if (!m_spare.empty()) {
                batch = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        // A spare batch keeps its rows' buffers, which NextStored swaps with the reader's used
        // ones.
        if (!batch)
            batch = std::make_unique<Batch>();
        batch->rows.resize(kRowsABatch);
        batch->size = 0;
        try {
            // The last batch may be short: 600 rows arrive as 256, 256 and 88, the third marked
            // last.
            while (batch->size < kRowsABatch && !batch->last) {
                if (m_cursor->NextStored(batch->rows[batch->size]))
                    ++batch->size;
                else
                    batch->last = true;
            }
        } catch (...) {
            // The failure follows the rows read before it, so the reader gets those rows first.
            batch->failure = std::current_exception();
            batch->last = true;
        }
        const bool last = batch->last;
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_ready.push_back(std::move(batch));
        }
        m_changed.notify_all();
        // The thread ends after the last batch, so the destructor's join then returns at once.
        if (last)
            return;
    }
}

std::unique_ptr<ReadAheadCursor::Batch> ReadAheadCursor::TakeBatch()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return !m_ready.empty(); });
    std::unique_ptr<Batch> batch = std::move(m_ready.front());
    m_ready.pop_front();
    if (m_current) {
        // Cleared so that, once reused, the batch does not look final or failed.
        m_current->failure = nullptr;
        m_current->last = false;
        m_spare.push_back(std::move(m_current));
    }
    hold.unlock();
    // Wakes the reading thread, which may be waiting for room in m_ready.
    m_changed.notify_all();
    return batch;
}

bool ReadAheadCursor::NextStored(StoredRow& row)
{
    // A loop, because a batch may hold no rows: an empty result gives a single batch of size 0
    // marked last.
    while (!m_ended && (!m_current || m_next == m_current->size)) {
        if (m_current && m_current->last) {
            m_ended = true;
            // Thrown once, after the batch's rows; m_ended then makes every later call return
            // false.
            if (m_current->failure)
                std::rethrow_exception(std::exchange(m_current->failure, nullptr));
            break;
        }
        m_current = TakeBatch();
        m_next = 0;
    }
    if (m_ended)
        return false;
    // The batch keeps the row's old buffers, to be filled again.
    std::swap(row, m_current->rows[m_next++]);
    return true;
}

bool ReadAheadCursor::Next(std::vector<Variant>& row)
{
    StoredRow stored;
    if (!NextStored(stored))
        return false;
    row.resize(stored.values.size());
    for (size_t c = 0; c < stored.values.size(); ++c)
        row[c] = stored.Decoded(stored.values[c]);
    return true;
}

} // namespace engine
