/*
 * Builds the feedback for one scan. ForRegistration takes the text and the error flag from
 * RegistrationMessage, then adds the invoice line and a tone for each outcome. A rejected scan and
 * a scan made while a prompt was open share one red, Refused result with no invoice line.
 */
#include "registration/ScanFeedback.h"

#include "registration/RegistrationMessage.h"

#include <QStringList>

namespace {

// The number and the amount are what a clerk compares with the paper; the
// amount as stored, which is the invoice's own text.
QString InvoiceLine(const InvoiceRecord& invoice)
{
    // A missing number or amount is left out rather than shown blank, so with both missing the
    // line is empty; the parts are joined by an ideographic space.
    QStringList parts;
    if (!invoice.Number.isEmpty())
        parts << QStringLiteral("发票号码 %1").arg(invoice.Number);
    if (!invoice.Value.isEmpty())
        parts << QStringLiteral("金额 ¥%1").arg(invoice.Value);
    return parts.join(QStringLiteral("　"));
}

} // namespace

ScanFeedback ScanFeedback::ForRegistration(const RegistrationResult& result, const InvoiceRecord& invoice)
{
    ScanFeedback feedback;
    feedback.first = RegistrationMessage::For(result);
    feedback.second = InvoiceLine(invoice);
    feedback.error = RegistrationMessage::IsError(result);
    // Only a voided invoice registered anew sets notice, and it still gets the Stored tone below.
    feedback.notice = result.outcome == RegistrationResult::Outcome::StoredAgain;
    switch (result.outcome) {
    case RegistrationResult::Outcome::Stored:
    case RegistrationResult::Outcome::StoredAgain:
        feedback.tone = Tone::Stored;
        break;
    case RegistrationResult::Outcome::AlreadyStored:
        feedback.tone = Tone::AlreadyStored;
        break;
    case RegistrationResult::Outcome::Failed:
        feedback.tone = Tone::Refused;
        break;
    }
    return feedback;
}

ScanFeedback ScanFeedback::ForScanWhilePrompt()
{
    // Starts from a rejected scan so that the error flag and the Refused tone match it; only the
    // first text differs.
    ScanFeedback feedback = ForRejectedScan();
    feedback.first = RegistrationMessage::ScanWhilePrompt();
    return feedback;
}

ScanFeedback ScanFeedback::ForRejectedScan()
{
    ScanFeedback feedback;
    feedback.first = RegistrationMessage::ScanRejected();
    feedback.error = true;
    feedback.tone = Tone::Refused;
    return feedback;
}

QString ScanFeedback::TodayCountText(int count)
{
    return QStringLiteral("今日已登记 %1 张").arg(count);
}
