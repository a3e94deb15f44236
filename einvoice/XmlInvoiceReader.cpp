#include "einvoice/XmlInvoiceReader.h"

#include "einvoice/GuardedXmlReader.h"
#include "einvoice/InvoiceDataFields.h"

namespace {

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
    while (reader.Next()) {
        if (reader.IsStartElement() && reader.Path() == QLatin1String("EInvoice"))
            isEInvoice = true;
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
    if (!reader.Error().isEmpty())
        return EInvoiceReadResult::Unreadable(reader.Error());
    if (!isEInvoice)
        return EInvoiceReadResult::NoInvoice();

    fields.type = TypeForLabel(label.trimmed());
    EInvoiceReadResult result;
    InvoiceRecord invoice;
    if (fields.ToRecord(invoice))
        result.Add(invoice);
    return result;
}
