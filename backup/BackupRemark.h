#pragma once

#include "registration/InvoiceRules.h"

#include <QString>

// The twelfth field of a backup line: the invoice's remark, which is usually
// Chinese and so cannot be written as the 8-bit text of the other fields.
// It is written as "u:" followed by the remark's UTF-8 bytes percent-encoded
// (every byte outside A-Z, a-z, 0-9 and "-._~" as %XX), so the field is
// plain ASCII without commas and the line keeps its form.
class BackupRemark {
public:
    // The longest remark a backup line may carry, in characters.
    static constexpr qsizetype kMaxLength = InvoiceRules::kMaxRemarkLength;

    static QString Encode(const QString& remark);

    enum class Outcome {
        Remark,  // `remark` holds the decoded remark
        Foreign, // not a field of this form (it is ignored, as the eleven
                 // fields of older files are read without one)
        Invalid  // of this form but broken; `why` says how
    };
    // Reads a twelfth field. A remark that a clerk could not store
    // (InvoiceRules::RemarkProblem) is Invalid.
    static Outcome Decode(const QString& field, QString& remark, QString& why);
};
