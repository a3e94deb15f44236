#pragma once

#include "store/engine/Variant.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace engine {
class Recordset;
}

// The state of one INVOICE row as the journal records it: every column in
// a fixed order, each as one text (dates in their stored form, a null as an
// empty text). Text() is its canonical serialization, length-prefixed so
// that no value can pass for another: what the journal's before and after
// values hold and what verification compares with the stored row.
class InvoiceRowState {
public:
    enum Field {
        TopType,
        SubType,
        Code,
        Number,
        Value,
        Date,
        CheckCode,
        CheckBit,
        OpDate,
        Status,
        AutoScan,
        Remark,
        OpUser,
        OpDesk,
        OpDbUser,
        OpTime,
        Voided,
        VoidTime,
        VoidBy,
        VoidReason,
        FieldCount
    };

    // The INVOICE column of each field.
    static const char* ColumnName(Field field);

    const QString& Get(Field field) const { return m_fields[field]; }
    void Set(Field field, const QString& text) { m_fields[field] = text; }
    // A value as the row will hold it: a date in its stored form.
    void Set(Field field, const engine::Variant& value) { m_fields[field] = TextOf(value); }
    bool IsVoided() const { return m_fields[Voided] == QLatin1String("1"); }

    QString Text() const;

    static QString TextOf(const engine::Variant& value);

    // Whether the state was registered by `shared`'s user, desk, database
    // user and time and is not voided: only then can it be a member of the
    // entry `shared` stands for.
    bool SharesRegistration(const InvoiceRowState& shared) const;
    // Appends the state as a member of a shared journal entry: one line of
    // the fields but the four that say who registered it and when (the
    // entry says so) and the four of a void (a member is never voided), in
    // field order, each ended by '|', the last by a line break. False, with
    // `lines` as it was, when a field holds either mark: such a state needs
    // an entry of its own.
    bool AppendMemberLine(QString& lines) const;
    // Splits member lines written one after the other and hands each
    // member's whole state, the four registration fields taken from
    // `shared`, to `each` (false stops). False when the text is not such a
    // sequence.
    static bool ForEachMember(QStringView lines, const InvoiceRowState& shared,
                              const std::function<bool(const InvoiceRowState& state)>& each);
    // The same for the earlier form of members, each field
    // "length:value;" and the void fields written out, which registers
    // may still hold.
    static bool ForEachLengthPrefixedMember(QStringView texts, const InvoiceRowState& shared,
                                            const std::function<bool(const InvoiceRowState& state)>& each);

    // Reads rows of a record set that holds every INVOICE column; the
    // columns are looked up once, at the first row.
    class Reader {
    public:
        // Throws engine::EngineError when a column is missing.
        InvoiceRowState Read(const engine::Recordset& row);

    private:
        std::optional<std::array<int, FieldCount>> m_ordinals;
    };

private:
    std::array<QString, FieldCount> m_fields;
};
