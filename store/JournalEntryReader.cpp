/*
 * Reads JOURNAL rows into Journal::Entry values. The first Read looks up the ordinals of all
 * thirteen columns by name, and later Reads reuse them. Each Read also records the stored kind
 * text and whether it is a known kind, so a caller can report an unknown kind.
 */
#include "store/JournalEntryReader.h"

#include "store/engine/Recordset.h"

QString JournalEntryReader::Text(const engine::Recordset& row, int column)
{
    const engine::Variant value = row.Collect(column);
    return value.IsNull() ? QString() : value.ToText();
}

Journal::Entry JournalEntryReader::Read(const engine::Recordset& row)
{
    // The ordinals come from the first row passed in and are reused for every later row, so one
    // reader must only be given rows of one result set.
    if (!m_ordinals) {
        static const char* const names[] = {"J_SEQ",    "J_KIND",   "J_TIME",  "J_OSUSER", "J_DESK",
                                            "J_DBUSER", "J_CODE",   "J_NUMBER", "J_BEFORE", "J_AFTER",
                                            "J_REASON", "J_PREV",   "J_HASH"};
        std::array<int, 13> ordinals;
        for (size_t i = 0; i < ordinals.size(); ++i)
            ordinals[i] = row.ColumnOrdinal(QLatin1String(names[i]));
        m_ordinals = ordinals;
    }
    const auto& at = *m_ordinals;
    Journal::Entry entry;
    entry.seq = row.Collect(at[0]).ToInteger();
    m_kindText = Text(row, at[1]);
    // An unknown kind leaves entry.kind at its default Registered; KindKnown and KindText are what
    // let a caller tell such a row apart.
    const std::optional<Journal::Kind> kind = Journal::KindFromKey(m_kindText);
    m_kindKnown = kind.has_value();
    if (kind)
        entry.kind = *kind;
    entry.time = Text(row, at[2]);
    entry.osUser = Text(row, at[3]);
    entry.desk = Text(row, at[4]);
    entry.dbUser = Text(row, at[5]);
    entry.code = Text(row, at[6]);
    entry.number = Text(row, at[7]);
    entry.before = Text(row, at[8]);
    entry.after = Text(row, at[9]);
    entry.reason = Text(row, at[10]);
    entry.prevHash = Text(row, at[11]);
    entry.hash = Text(row, at[12]);
    return entry;
}
