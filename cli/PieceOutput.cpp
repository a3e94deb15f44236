#include "cli/PieceOutput.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace {

constexpr qsizetype kPieceBytes = 64 * 1024;

} // namespace

PieceOutput::PieceOutput(Sink sink) : m_sink(std::move(sink)) {}

bool PieceOutput::Emit(bool force)
{
    if (m_pending.isEmpty() || (!force && m_pending.size() < kPieceBytes))
        return m_ok;
    if (m_ok)
        m_ok = m_sink(m_pending);
    m_pending.clear();
    return m_ok;
}

QString TerminalVisible(const QString& cell)
{
    const auto acts = [](char32_t c) {
        const QChar::Category category = QChar::category(c);
        return category == QChar::Other_Control || category == QChar::Other_Format;
    };
    const QList<uint> characters = cell.toUcs4();
    if (std::none_of(characters.begin(), characters.end(), acts))
        return cell;
    QString shown;
    shown.reserve(cell.size() + 16);
    for (const char32_t c : characters) {
        if (acts(c))
            shown += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            shown += QString::fromUcs4(&c, 1);
    }
    return shown;
}
