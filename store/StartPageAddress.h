#pragma once

#include <QString>

class CAdoConnection;

// The address of the office's start page, kept in the register's
// configuration row (empty when none is set).
struct StartPageAddress {
    QString address;
    // The engine's description when the row could not be read.
    QString error;

    static StartPageAddress Read(CAdoConnection& connection);
};
