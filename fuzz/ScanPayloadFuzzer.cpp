// The scanner payload parser: whatever the scanner types, it accepts only
// payloads with seven fields and an invoice code (or a fully digital
// e-invoice's number) whose values meet the invoice rules, fills only the
// scanned fields (as the normalised payload holds them: full-width forms
// become ASCII), and leaves the invoice untouched otherwise.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "registration/InvoiceRegistrar.h"
#include "registration/InvoiceRules.h"
#include "registration/ScanPayload.h"
#include "text/SplitFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString payload = FuzzInput::Text(data, size);

    InvoiceRecord invoice;
    invoice.Code = QStringLiteral("before");
    invoice.OpDate = QStringLiteral("2001-01-01");
    invoice.Backup = QStringLiteral("remark");
    const InvoiceRecord before = invoice;

    const bool accepted = ParseScanPayload(payload, invoice);

    const QString normalized = NormalizeScanPayload(payload);
    FUZZ_CHECK(normalized.size() == payload.size());
    QStringList fields;
    const bool wellFormed = normalized.contains(QLatin1Char(','))
        && SplitFields(normalized, QStringLiteral(","), fields, 1)
        && fields.size() >= 7 && (!fields[2].isEmpty() || IsDigitalInvoiceNumber(fields[3]));
    FUZZ_CHECK(wellFormed || !accepted);

    if (!accepted) {
        FUZZ_CHECK(invoice.Code == before.Code && invoice.OpDate == before.OpDate
                   && invoice.Backup == before.Backup && invoice.Number.isEmpty());
        return 0;
    }
    FUZZ_CHECK(invoice.TopType == fields[0] && invoice.SubType == fields[1]);
    FUZZ_CHECK(invoice.Code == fields[2] && invoice.Number == fields[3] && invoice.Value == fields[4]);
    FUZZ_CHECK(invoice.CheckCode.size() <= 6 && fields[6].endsWith(invoice.CheckCode));
    FUZZ_CHECK(invoice.CheckBit == (fields.size() == 8 ? fields[7] : QString()));
    FUZZ_CHECK(InvoiceRules::IsValidCode(invoice.Code) && InvoiceRules::IsValidNumber(invoice.Number)
               && InvoiceRules::IsValidAmount(invoice.Value));
    FUZZ_CHECK(fields[5].size() == 8 && invoice.Date.size() == 10 && invoice.Date[4] == QLatin1Char('-')
               && invoice.Date[7] == QLatin1Char('-'));
    FUZZ_CHECK(invoice.OpDate.isEmpty() && invoice.Backup.isEmpty());
    // What is stored can always be written to a backup again.
    FUZZ_CHECK(InvoiceRules::IsLatin1Alphanumeric(invoice.CheckCode)
               && InvoiceRules::IsLatin1Alphanumeric(invoice.CheckBit));
    FUZZ_CHECK(InvoiceRegistrar::RefusalOf(invoice).isEmpty());
    for (const QString* field : {&invoice.TopType, &invoice.Code, &invoice.Number, &invoice.CheckBit})
        FUZZ_CHECK(!field->contains(QLatin1Char(',')));
    return 0;
}
