/*
 * Packs a payload behind its 4-byte big-endian length, and takes such frames back off the front of
 * a receive buffer, one whole frame at a time.
 */
#include "einvoice/InvoiceReaderFrame.h"

#include <QtEndian>

namespace InvoiceReaderFrame {

QByteArray Frame(const QByteArray& payload)
{
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), frame.data());
    return frame + payload;
}

bool TakeFrame(QByteArray& buffer, QByteArray& payload, bool& broken)
{
    broken = false;
    if (buffer.size() < 4)
        return false;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    // An oversized length is reported as broken at once instead of being waited for; a 10-byte
    // payload travels as 14 bytes.
    if (length > kMaxFrameBytes) {
        broken = true;
        return false;
    }
    if (static_cast<quint32>(buffer.size()) - 4 < length)
        return false;
    payload = buffer.mid(4, static_cast<qsizetype>(length));
    buffer.remove(0, static_cast<qsizetype>(length) + 4);
    return true;
}

} // namespace InvoiceReaderFrame
