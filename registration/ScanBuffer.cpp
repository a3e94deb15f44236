#include "registration/ScanBuffer.h"

#include "registration/InvoiceRecord.h"
#include "registration/ScanPayload.h"

#include <algorithm>

namespace {

// Longer than any invoice's payload: a start further back is not looked at,
// so that a long run of keys costs no more than this many tries.
constexpr qsizetype kLongestPayload = 160;

} // namespace

qsizetype ScanBuffer::PayloadStart(const QString& typed, const QDate& today)
{
    InvoiceRecord invoice;
    for (qsizetype start = std::max<qsizetype>(0, typed.size() - kLongestPayload); start < typed.size(); ++start)
        if (ParseScanPayload(typed.mid(start), invoice, today))
            return start;
    return 0;
}
