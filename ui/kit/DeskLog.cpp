/*
 * Logs each shown text as one tab-separated info line, built only when info logging is on.
 */
#include "ui/kit/DeskLog.h"

Q_LOGGING_CATEGORY(lcDesk, "kestrin.desk", QtWarningMsg)

namespace kit {

void LogShown(const char* what, const QString& text)
{
    if (lcDesk().isInfoEnabled())
        qCInfo(lcDesk).noquote() << QLatin1String(what) + u'\t' + QString(text).replace(u'\n', u' ');
}

} // namespace kit
