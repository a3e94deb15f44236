#pragma once

#include "registration/InvoiceRecord.h"
#include "registration/InvoiceRegistrar.h"

#include <QString>

// What the clerk is told after one registration or scan, for a clerk who
// looks at the invoices rather than at the screen: the registration's own
// text, a second line that says which invoice it was, whether the panel
// lights up green or red, and which sound plays.
struct ScanFeedback {
    // One sound for each thing the clerk must tell apart without looking.
    enum class Tone { None, Stored, AlreadyStored, Refused };

    QString first;  // the registration's own text, unchanged
    QString second; // "发票号码 … 金额 ¥…", or empty when no invoice was read
    bool error = false;
    // Stored, but the clerk should look: the invoice had been voided and
    // is registered anew (a colour of its own).
    bool notice = false;
    Tone tone = Tone::None;

    static ScanFeedback ForRegistration(const RegistrationResult& result, const InvoiceRecord& invoice);
    // A scanner payload that is not an invoice.
    static ScanFeedback ForRejectedScan();
    // A payload scanned while a prompt was open.
    static ScanFeedback ForScanWhilePrompt();
    // The line under the panel: "今日已登记 N 张".
    static QString TodayCountText(int count);
};
