/*
 * Runs a command's text, with its bound values, on the command's connection.
 */
#include "store/engine/Command.h"

#include "store/engine/Connection.h"
#include "store/engine/EngineError.h"
#include "store/engine/Recordset.h"

namespace engine {

std::shared_ptr<Recordset> Command::Execute(qint64* recordsAffected, int /*options*/)
{
    // Without SetActiveConnection there is nothing to run on, so it throws instead of returning an
    // empty record set.
    if (!m_connection)
        throw EngineError(QStringLiteral(
            "The connection cannot be used to perform this operation. It is either closed or invalid in this context."));
    return m_connection->Execute(m_text, m_parameters, recordsAffected);
}

} // namespace engine
