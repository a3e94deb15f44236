/*
 * Reads the start page address from the configuration row. A failed query gives the connection's
 * error, a missing row or a Null url gives an empty address, and an engine exception gives its
 * description with the address cleared.
 */
#include "store/StartPageAddress.h"

#include "store/CAdoConnection.h"
#include "store/Statements.h"
#include "store/engine/EngineError.h"

StartPageAddress StartPageAddress::Read(CAdoConnection& connection)
{
    StartPageAddress read;
    if (!connection.OpenRecordset(Statements::SelectConfig)) {
        read.error = connection.LastError();
        return read;
    }
    const std::shared_ptr<engine::Recordset> recordset = connection.GetRecordset();
    // When there is no record set after a successful open, both fields stay empty.
    if (!recordset)
        return read;
    try {
        if (!recordset->IsEOF()) {
            const engine::Variant url = recordset->Collect(QStringLiteral("url"));
            if (!url.IsNull())
                read.address = url.ToText();
        }
    } catch (const engine::EngineError& error) {
        read.error = error.Description();
        read.address.clear();
    }
    recordset->Close();
    return read;
}
