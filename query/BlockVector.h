#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

// A sequence of plain values kept in blocks of kBlockSize that never move.
// A vector that doubles as it grows copies what it holds each time and
// leaves the smaller arrays it outgrew in the C library's heaps: over a
// million-row list that is tens of megabytes held once the list is read,
// list after list. Blocks of one size are all a long result asks for, and
// the next result takes again those the last one gave back.
template <typename T, size_t kBlockSize>
class BlockVector {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes");

public:
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    T& operator[](size_t index) { return m_blocks[index / kBlockSize][index % kBlockSize]; }
    const T& operator[](size_t index) const { return m_blocks[index / kBlockSize][index % kBlockSize]; }
    T& back() { return (*this)[m_size - 1]; }
    const T& back() const { return (*this)[m_size - 1]; }

    void push_back(const T& value) { *Append(1) = value; }

    // Room for `count` values (at most kBlockSize) one after another, after
    // the last; their place is size() - count once made. A run that would
    // cross into the next block starts that block instead, the rest of the
    // current one left unused.
    T* Append(size_t count)
    {
        if (count > kBlockSize)
            throw std::length_error("a run longer than a block");
        size_t at = m_size;
        if (at % kBlockSize + count > kBlockSize)
            at += kBlockSize - at % kBlockSize;
        while (m_blocks.size() * kBlockSize < at + count)
            m_blocks.push_back(std::make_unique_for_overwrite<T[]>(kBlockSize));
        m_size = at + count;
        return &(*this)[at];
    }

    // Keeps the first `count` values and lets the blocks after them go.
    void Truncate(size_t count)
    {
        if (count >= m_size)
            return;
        m_size = count;
        m_blocks.resize((count + kBlockSize - 1) / kBlockSize);
    }

    // Lets every value go, and the blocks that held them.
    void clear()
    {
        m_blocks.clear();
        m_blocks.shrink_to_fit();
        m_size = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> m_blocks;
    size_t m_size = 0;
};
