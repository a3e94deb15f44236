/*
 * Turns stored amount texts into whole fen, turns fen back into grouped text, and puts the two
 * together in Shown. AmountTotal adds parsed amounts, counting unreadable ones apart and keeping
 * an overflow flag that SummaryText reports.
 */
#include "query/AmountText.h"

namespace {

// 15 digits keep yuan × 100 + 99 well inside int64.
constexpr int kMaxYuanDigits = 15;

} // namespace

std::optional<int64_t> AmountText::ParseFen(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = trimmed.size();
    bool negative = false;
    if (i < n && (trimmed.at(i) == QLatin1Char('-') || trimmed.at(i) == QLatin1Char('+'))) {
        negative = trimmed.at(i) == QLatin1Char('-');
        ++i;
    }
    int64_t yuan = 0;
    int yuanDigits = 0;
    // Only ASCII digits count: isDigit accepts digits of other scripts too.
    for (; i < n && trimmed.at(i).isDigit() && trimmed.at(i).unicode() < 128; ++i) {
        if (++yuanDigits > kMaxYuanDigits)
            return std::nullopt;
        yuan = yuan * 10 + (trimmed.at(i).unicode() - '0');
    }
    int64_t fen = 0;
    int fenDigits = 0;
    if (i < n && trimmed.at(i) == QLatin1Char('.')) {
        ++i;
        for (; i < n && trimmed.at(i).isDigit() && trimmed.at(i).unicode() < 128; ++i) {
            if (++fenDigits > 2)
                return std::nullopt;
            fen = fen * 10 + (trimmed.at(i).unicode() - '0');
        }
    }
    // Trailing characters are refused, as are "", "-" and "." with no digits. "12." gives 1200 and
    // ".5" gives 50.
    if (i != n || yuanDigits + fenDigits == 0)
        return std::nullopt;
    // "1234.5" stores one decimal, 5, which becomes 50, for a total of 123450.
    if (fenDigits == 1)
        fen *= 10;
    const int64_t total = yuan * 100 + fen;
    return negative ? -total : total;
}

QString AmountText::FromFen(int64_t fen)
{
    // The magnitude as unsigned, so that the smallest int64 has one too.
    const bool negative = fen < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(fen) : static_cast<uint64_t>(fen);
    const QString yuan = QString::number(magnitude / 100);
    QString grouped;
    grouped.reserve(yuan.size() + yuan.size() / 3 + 4);
    for (qsizetype i = 0; i < yuan.size(); ++i) {
        // For "165106" (size 6), a comma goes in before index 3, giving "165,106".
        if (i > 0 && (yuan.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += yuan.at(i);
    }
    const uint64_t cents = magnitude % 100;
    grouped += QLatin1Char('.');
    grouped += QLatin1Char(char('0' + cents / 10));
    grouped += QLatin1Char(char('0' + cents % 10));
    return negative ? QLatin1Char('-') + grouped : grouped;
}

QString AmountText::Shown(const QString& stored)
{
    const std::optional<int64_t> fen = ParseFen(stored);
    return fen ? FromFen(*fen) : stored;
}

void AmountTotal::Add(const std::optional<int64_t>& fen)
{
    ++m_nRows;
    if (!fen) {
        ++m_nUnreadable;
        return;
    }
    // The flag stays set once raised; the sum is not used after that.
    if (__builtin_add_overflow(m_nFen, *fen, &m_nFen))
        m_bOverflow = true;
}

QString AmountTotal::SummaryText() const
{
    QString text = QStringLiteral("共 %1 张，金额合计 ").arg(m_nRows);
    text += m_bOverflow ? QStringLiteral("超出可计范围") : QStringLiteral("¥") + AmountText::FromFen(m_nFen);
    if (m_nUnreadable > 0)
        text += QStringLiteral("（%1 张金额无法识别，未计入）").arg(m_nUnreadable);
    return text;
}
