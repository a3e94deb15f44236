/*
 * The default cursor for a binding that cannot stream: Run reads the whole result, and its rows
 * are handed over from memory.
 */
#include "store/engine/Provider.h"

namespace engine {

Provider::~Provider() = default;

std::unique_ptr<RowCursor> Provider::OpenCursor(const TranslatedStatement& statement)
{
    return std::make_unique<WholeResultCursor>(Run(statement));
}

} // namespace engine
