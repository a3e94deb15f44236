/*
 * Buffers appended text and passes it to the sink once 64 KiB have gathered, or sooner when
 * forced.
 */
#include "cli/PieceOutput.h"

#include <utility>

namespace {

constexpr qsizetype kPieceBytes = 64 * 1024;

} // namespace

PieceOutput::PieceOutput(Sink sink) : m_sink(std::move(sink)) {}

bool PieceOutput::Emit(bool force)
{
    if (m_pending.isEmpty() || (!force && m_pending.size() < kPieceBytes))
        return m_ok;
    if (m_ok)
        m_ok = m_sink(m_pending);
    m_pending.clear();
    return m_ok;
}
