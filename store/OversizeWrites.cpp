/*
 * Ignores SIGXFSZ, so a write past the limit fails with EFBIG instead.
 */
#include "store/OversizeWrites.h"

#include <csignal>

void OversizeWrites::ReportAsErrors()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
