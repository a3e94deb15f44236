#pragma once

#include "query/InvoiceQuery.h"

#include <QString>

class CommandContext;

// An invoice named on the command line: "CODE,NUMBER", ",NUMBER" for an
// invoice without a code, or a NUMBER that only one invoice has.
class InvoiceArgument {
public:
    // The invoice's key; false, with the reason told and `exitCode` set,
    // when `argument` names no single invoice of the register.
    static bool Resolve(CommandContext& context, const QString& argument, InvoiceQuery::InvoiceKey& key,
                        int& exitCode);
};
