#pragma once

#include <QString>

#include <utility>
#include <vector>

// The name of an invoice's kind, from the type code that its QR code carries
// (stored as INV_SUBTYPE). An invoice typed by hand carries no code.
class InvoiceTypeName {
public:
    // "增值税专用发票" for "01", "手工录入" for an empty code, "其他（NN）" for a
    // code the table does not know.
    static QString ForSubType(const QString& subType);

    // The codes the table knows, with their names, in code order.
    static const std::vector<std::pair<QString, QString>>& Known();

    // The name of an invoice typed by hand.
    static QString HandTyped();
};
