#pragma once

#include <QString>

class CAdoConnection;

// Who works at which desk: the operating-system account, the desk's host
// name and, on a server, the database account. The journal and the
// registration record it with every change.
struct DeskIdentity {
    QString osUser;
    QString desk;
    QString dbUser; // empty for the encrypted file

    // "张三@财务-2", the way the clerk reads who did something; empty when
    // neither is known (invoices registered before the journal).
    QString Who() const;

    static DeskIdentity Current(const CAdoConnection& connection);
    // The account and desk of this process, without a database account.
    static DeskIdentity Local();
};
