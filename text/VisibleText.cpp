#include "text/VisibleText.h"

#include <QList>

#include <algorithm>

namespace {

bool ActsOnTerminal(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

} // namespace

QString VisibleText(const QString& text)
{
    // Lists show a million cells through here: most need no change at all.
    const QList<uint> characters = text.toUcs4();
    if (std::none_of(characters.begin(), characters.end(), ActsOnTerminal))
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    for (const char32_t c : characters) {
        if (ActsOnTerminal(c))
            shown += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            shown += QString::fromUcs4(&c, 1);
    }
    return shown;
}
