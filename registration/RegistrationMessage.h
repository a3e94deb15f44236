#pragma once

#include "registration/InvoiceRegistrar.h"

#include <QString>

// The clerk's words for registration, the same in every front end.
class RegistrationMessage {
public:
    // "stored", "already stored on day D" or "failed, try again".
    static QString For(const RegistrationResult& result);
    // When and by whom an invoice found stored was registered:
    // "yyyy-MM-dd HH:mm，user@desk", or its day for one stored before the
    // register knew.
    static QString RegisteredWhen(const RegistrationResult& result);
    // A voided invoice registered anew: "该发票曾于{registeredAt}登记，于
    // {voidedAt}作废（{reason}），本次重新入库".
    static QString StoredAgain(const RegistrationResult& result);
    // True for the outcomes shown as an error (in red in the window).
    static bool IsError(const RegistrationResult& result);

    // A scanner payload that is not an invoice.
    static QString ScanRejected();
    // A payload scanned while a prompt or another window held the keyboard:
    // it was neither registered nor allowed to answer the prompt.
    static QString ScanWhilePrompt();
};
