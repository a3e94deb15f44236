/*
 * Holds an invoice row as one text per field and converts it between three forms. The first is a
 * record set row, read by a Reader that finds the column ordinals once. The second is a canonical
 * length-prefixed text. The third is compact member lines that separate fields with '|' and end
 * with '\n'. Member lines carry only the invoice's own fields: ForEachMember fills the rest from a
 * shared state and clears the void fields, and SharesRegistration tells whether a state can be
 * stored that way. ForEachLengthPrefixedMember reads the canonical form without the four
 * registration fields, which also come from the shared state.
 */
#include "store/InvoiceRowState.h"

#include "store/engine/Dialect.h"
#include "store/engine/Recordset.h"

#include <algorithm>
#include <charconv>

namespace {

// Column names, and the short names of the canonical text, by field.
struct FieldName {
    const char* column;
    const char* key;
};

// ColumnName and Text index this table by Field, so its rows must follow the order of the Field
// enum.
constexpr FieldName kNames[InvoiceRowState::FieldCount] = {
    {"INV_TOPTYPE", "top"},         {"INV_SUBTYPE", "sub"},       {"INV_CODE", "code"},
    {"INV_NUMBER", "number"},       {"INV_VALUE", "value"},       {"INV_DATE", "date"},
    {"INV_CHECKCODE", "checkcode"}, {"INV_CHECKBIT", "checkbit"}, {"INV_OPDATE", "opdate"},
    {"INV_STATUS", "status"},       {"IS_AUTOSCAN", "autoscan"},  {"INV_BACKUP", "remark"},
    {"INV_OPUSER", "user"},         {"INV_OPDESK", "desk"},       {"INV_OPDBUSER", "dbuser"},
    {"INV_OPTIME", "optime"},       {"INV_VOIDED", "voided"},     {"INV_VOIDTIME", "voidtime"},
    {"INV_VOIDBY", "voidby"},       {"INV_VOIDREASON", "voidreason"},
};

} // namespace

const char* InvoiceRowState::ColumnName(Field field)
{
    return kNames[field].column;
}

QString InvoiceRowState::TextOf(const engine::Variant& value)
{
    // Null and empty text both become an empty string and cannot be told apart afterwards. Dates
    // are written in the dialect's storage form rather than by ToText.
    if (value.IsNull())
        return QString();
    if (value.IsDate())
        return engine::Dialect::StorageText(value.ToDateTime());
    return value.ToText();
}

QString InvoiceRowState::Text() const
{
    // 200 estimates the keys, separators and length digits of all twenty fields. The reserve is
    // only a hint, so a larger need just reallocates.
    qsizetype size = 200;
    for (const QString& field : m_fields)
        size += field.size();
    QString text;
    text.reserve(size);
    for (int i = 0; i < FieldCount; ++i) {
        char length[24];
        // The length counts UTF-16 units, e.g. "code=4:ABCD;" for a four-character code, so a ';'
        // inside a value cannot end the field early.
        const auto end = std::to_chars(length, length + sizeof length, m_fields[i].size()).ptr;
        text += QLatin1String(kNames[i].key);
        text += QLatin1Char('=');
        text += QLatin1String(length, end);
        text += QLatin1Char(':');
        text += m_fields[i];
        text += QLatin1Char(';');
    }
    return text;
}

namespace {

bool IsRegistrationField(int field)
{
    return field == InvoiceRowState::OpUser || field == InvoiceRowState::OpDesk
        || field == InvoiceRowState::OpDbUser || field == InvoiceRowState::OpTime;
}

// The fields a member line holds, in order.
constexpr InvoiceRowState::Field kMemberFields[] = {
    InvoiceRowState::TopType,   InvoiceRowState::SubType,  InvoiceRowState::Code,   InvoiceRowState::Number,
    InvoiceRowState::Value,     InvoiceRowState::Date,     InvoiceRowState::CheckCode, InvoiceRowState::CheckBit,
    InvoiceRowState::OpDate,    InvoiceRowState::Status,   InvoiceRowState::AutoScan, InvoiceRowState::Remark,
};
constexpr qsizetype kMemberFieldCount = qsizetype(std::size(kMemberFields));
constexpr char16_t kFieldEnd = u'|';
constexpr char16_t kMemberEnd = u'\n';

} // namespace

// True only when all four registration fields equal the shared state's and the row is not voided,
// which is exactly what ForEachMember rebuilds from the shared state and the member fields.
bool InvoiceRowState::SharesRegistration(const InvoiceRowState& shared) const
{
    for (int i = 0; i < FieldCount; ++i) {
        if (IsRegistrationField(i) && m_fields[i] != shared.m_fields[i])
            return false;
    }
    return m_fields[Voided] == QLatin1String("0") && m_fields[VoidTime].isEmpty() && m_fields[VoidBy].isEmpty()
        && m_fields[VoidReason].isEmpty();
}

bool InvoiceRowState::AppendMemberLine(QString& lines) const
{
    // Written straight into place, the marks looked for while copying:
    // done for every invoice of an import, where appending piece by piece
    // costs more than the hash of the entry.
    const qsizetype start = lines.size();
    // One separator per field (eleven '|' and the closing '\n') is added to the field lengths, so
    // the string is resized only once.
    qsizetype size = kMemberFieldCount;
    for (const Field field : kMemberFields)
        size += m_fields[field].size();
    lines.resize(start + size);
    char16_t* out = reinterpret_cast<char16_t*>(lines.data()) + start;
    for (qsizetype i = 0; i < kMemberFieldCount; ++i) {
        for (const QChar c : m_fields[kMemberFields[i]]) {
            // A field containing either mark cannot be written. The partial line is cut off,
            // leaving `lines` as it was before the call.
            if (c == kFieldEnd || c == kMemberEnd) {
                lines.truncate(start);
                return false;
            }
            *out++ = c.unicode();
        }
        *out++ = i + 1 < kMemberFieldCount ? kFieldEnd : kMemberEnd;
    }
    return true;
}

bool InvoiceRowState::ForEachMember(QStringView lines, const InvoiceRowState& shared,
                                    const std::function<bool(const InvoiceRowState& state)>& each)
{
    InvoiceRowState state = shared;
    // Member lines never hold the void fields, so each member is rebuilt as not voided, the
    // counterpart of the check in SharesRegistration.
    state.m_fields[Voided] = QStringLiteral("0");
    state.m_fields[VoidTime].clear();
    state.m_fields[VoidBy].clear();
    state.m_fields[VoidReason].clear();
    qsizetype at = 0;
    while (at < lines.size()) {
        for (qsizetype i = 0; i < kMemberFieldCount; ++i) {
            const char16_t end = i + 1 < kMemberFieldCount ? kFieldEnd : kMemberEnd;
            qsizetype stop = at;
            while (stop < lines.size() && lines[stop] != kFieldEnd && lines[stop] != kMemberEnd)
                ++stop;
            // Each field must end at its expected mark: '|' for the first eleven and '\n' for the
            // last. A missing mark, or a '\n' that comes too early, returns false, though members
            // already passed to `each` stay passed.
            if (stop == lines.size() || lines[stop] != end)
                return false;
            state.m_fields[kMemberFields[i]] = lines.mid(at, stop - at).toString();
            at = stop + 1;
        }
        // A false from `each` stops the walk early and still returns true.
        if (!each(state))
            return true;
    }
    return true;
}

bool InvoiceRowState::ForEachLengthPrefixedMember(QStringView texts, const InvoiceRowState& shared,
                                                  const std::function<bool(const InvoiceRowState& state)>& each)
{
    qsizetype at = 0;
    while (at < texts.size()) {
        InvoiceRowState state = shared;
        for (int i = 0; i < FieldCount; ++i) {
            // The registration fields are absent from this text and keep the values from the
            // shared state.
            if (IsRegistrationField(i))
                continue;
            qsizetype length = 0;
            qsizetype digits = 0;
            // At most ten digits are read, so `length` stays within range. For example, "12:"
            // gives 12 and leaves `at` on the ':'.
            for (; at < texts.size() && texts[at] >= u'0' && texts[at] <= u'9' && digits < 10; ++at, ++digits)
                length = length * 10 + (texts[at].unicode() - u'0');
            // Leaves room for the ':' and the closing ';' around `length` characters, so the ';'
            // read after the value is still inside the text.
            if (digits == 0 || at >= texts.size() || texts[at] != u':' || length > texts.size() - at - 2)
                return false;
            state.m_fields[i] = texts.mid(at + 1, length).toString();
            at += 1 + length;
            if (texts[at] != u';')
                return false;
            ++at;
        }
        if (!each(state))
            return true;
    }
    return true;
}

InvoiceRowState InvoiceRowState::Reader::Read(const engine::Recordset& row)
{
    // Ordinals are looked up on the first row and reused for every later call, so one Reader must
    // only read record sets with the same column layout.
    if (!m_ordinals) {
        std::array<int, FieldCount> ordinals;
        for (int i = 0; i < FieldCount; ++i)
            ordinals[i] = row.ColumnOrdinal(QLatin1String(kNames[i].column));
        m_ordinals = ordinals;
    }
    InvoiceRowState state;
    for (int i = 0; i < FieldCount; ++i)
        state.m_fields[i] = TextOf(row.Collect((*m_ordinals)[i]));
    return state;
}
