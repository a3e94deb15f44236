#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Invoice amounts as exact whole fen (1/100 yuan). Amounts are stored as the
// text that was scanned or typed ("1234.5", "64.90"); totals over them are
// summed in integers, so 0.1 + 0.2 is 0.30 and never 0.30000000000000004.
class AmountText {
public:
    // "165106", "165106.0", "165106.00", "-3.5", " 12.30 " → fen. Nothing for
    // an empty text, more than two decimals, any other character or an
    // amount of more than 15 digits before the point.
    static std::optional<int64_t> ParseFen(const QString& text);

    // 16510600 → "165,106.00"; -350 → "-3.50".
    static QString FromFen(int64_t fen);

    // The stored text as the list shows it: "165,106.00" when it is an
    // amount, otherwise the text as it is.
    static QString Shown(const QString& stored);
};

// A sum of amounts in fen, with the rows whose amount could not be read
// counted apart, and an overflow noticed rather than wrapped around.
class AmountTotal {
public:
    void Add(const std::optional<int64_t>& fen);
    void Add(const QString& stored) { Add(AmountText::ParseFen(stored)); }

    int64_t Rows() const { return m_nRows; }
    int64_t Fen() const { return m_nFen; }
    int64_t Unreadable() const { return m_nUnreadable; }
    bool Overflowed() const { return m_bOverflow; }

    // "共 3 张，金额合计 ¥165,106.30", naming the unreadable amounts when
    // there are any.
    QString SummaryText() const;

private:
    int64_t m_nRows = 0;
    int64_t m_nFen = 0;
    int64_t m_nUnreadable = 0;
    bool m_bOverflow = false;
};
