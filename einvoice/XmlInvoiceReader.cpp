/*
 * Streams an e-invoice XML document through GuardedXmlReader and collects the text of four
 * elements, matched by path suffix, into InvoiceDataFields and a label. The label becomes the
 * invoice type, and the fields become one record when ToRecord accepts them.
 */
#include "einvoice/XmlInvoiceReader.h"

#include "einvoice/GuardedXmlReader.h"
#include "einvoice/InvoiceDataFields.h"

#include <iterator>

namespace {

// The elements an invoice is read from. Each must be there once: two
// numbers would otherwise run together into one (the text of one element
// may come in several pieces, which are joined).
const char* const kFieldPaths[] = {
    "/TaxSupervisionInfo/InvoiceNumber",
    "/TaxSupervisionInfo/IssueTime",
    "/EInvoiceData/BasicInformation/TotalTax-includedAmount",
    "/Header/InherentLabel/GeneralOrSpecialVAT/LabelCode",
};

// 01 gives 31, 02 gives 32, and any other label gives an empty type.
QString TypeForLabel(const QString& label)
{
    if (label == QLatin1String("01"))
        return QStringLiteral("31");
    if (label == QLatin1String("02"))
        return QStringLiteral("32");
    return {};
}

} // namespace

EInvoiceReadResult XmlInvoiceReader::Read(const QByteArray& document)
{
    GuardedXmlReader reader(document);
    InvoiceDataFields fields;
    QString label;
    bool isEInvoice = false;
    // One counter per entry of kFieldPaths, raised at each matching start element. A second match
    // refuses the whole document and names the last path segment, such as InvoiceNumber.
    int seen[std::size(kFieldPaths)] = {};
    while (reader.Next()) {
        if (reader.IsStartElement()) {
            const QString path = reader.Path();
            if (path == QLatin1String("EInvoice"))
                isEInvoice = true;
            for (size_t i = 0; i < std::size(kFieldPaths); ++i)
                if (path.endsWith(QLatin1String(kFieldPaths[i])) && ++seen[i] > 1)
                    return EInvoiceReadResult::Unreadable(
                        QStringLiteral("元素 %1 出现了不止一次").arg(path.section(u'/', -1)));
        }
        if (!reader.IsCharacters())
            continue;
        const QString path = reader.Path();
        const QString text = reader.Text();
        if (path.endsWith(QLatin1String("/TaxSupervisionInfo/InvoiceNumber")))
            fields.number += text;
        else if (path.endsWith(QLatin1String("/TaxSupervisionInfo/IssueTime")))
            fields.date += text;
        else if (path.endsWith(QLatin1String("/EInvoiceData/BasicInformation/TotalTax-includedAmount")))
            fields.total += text;
        else if (path.endsWith(QLatin1String("/Header/InherentLabel/GeneralOrSpecialVAT/LabelCode")))
            label += text;
    }
    // A reader error is reported before the root check, so a broken document is unreadable even
    // without an EInvoice root.
    if (!reader.Error().isEmpty())
        return EInvoiceReadResult::Unreadable(reader.Error());
    if (!isEInvoice)
        return EInvoiceReadResult::NoInvoice();

    // Trimmed so that whitespace around 01 or 02 still maps.
    fields.type = TypeForLabel(label.trimmed());
    EInvoiceReadResult result;
    InvoiceRecord invoice;
    // When ToRecord refuses the fields, the result is returned without an invoice.
    if (fields.ToRecord(invoice))
        result.Add(invoice);
    return result;
}
