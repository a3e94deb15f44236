#pragma once

#include <QByteArray>

// What the reader process and the batch say to each other over the socket:
// the batch sends a file's path, the reader answers with the file's
// EInvoiceReadResult, each as a frame of a 4-byte big-endian length and the
// bytes.
namespace InvoiceReaderFrame {
// Exit status of a reader that ran out of its memory budget.
constexpr int kExitOutOfMemory = 86;
// No path or answer is larger.
constexpr quint32 kMaxFrameBytes = 16U * 1024 * 1024;

QByteArray Frame(const QByteArray& payload);
// Takes one whole frame off the front of `buffer`; false while it is incomplete.
// `broken` is set when the buffer cannot be a frame.
bool TakeFrame(QByteArray& buffer, QByteArray& payload, bool& broken);
} // namespace InvoiceReaderFrame
