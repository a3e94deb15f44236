// The engine's statement translation. Any text either translates or raises
// EngineError; date literals round-trip through their stored form; no value
// bound to a catalogue statement's ? markers changes the statement's SQL:
// each comes back as exactly the parameter given; and a backup line's
// fields become the import's values, or are refused for a date that is not one.
#include "backup/BackupField.h"
#include "backup/ImportStatement.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "store/StatementValue.h"
#include "store/Statements.h"
#include "store/engine/Dialect.h"
#include "store/engine/EngineError.h"

#include <QStringList>

#include <optional>

using engine::Dialect;
using engine::EngineError;
using engine::TranslatedStatement;
using engine::Variant;

namespace {

std::optional<TranslatedStatement> TryTranslate(const QString& statement, const QList<Variant>& values = {})
{
    try {
        return Dialect::Translate(statement, values);
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

void CheckDateLiteral(const QString& text)
{
    const auto date = Dialect::ParseDateLiteral(text);
    if (!date)
        return;
    FUZZ_CHECK(date->isValid());
    FUZZ_CHECK(date->date().year() >= 100 && date->date().year() <= 9999);
    const auto stored = Dialect::ParseStorageText(Dialect::StorageText(*date));
    FUZZ_CHECK(stored && *stored == *date);
}

// Binds `values` to the markers of `statement` (one of the catalogue's):
// the SQL must be that of the statement with harmless values, each marker's
// parameter the value given, and the statement's own literals unchanged.
void CheckBound(const QString& statement, const QList<Variant>& values)
{
    // Whole numbers mark the markers' places: no literal becomes one.
    QList<Variant> places;
    for (qsizetype i = 0; i < values.size(); ++i)
        places.append(Variant::FromInteger(i));
    const auto reference = TryTranslate(statement, places);
    FUZZ_CHECK(reference.has_value());
    const auto translated = TryTranslate(statement, values);
    FUZZ_CHECK(translated.has_value());
    FUZZ_CHECK(translated->Sql() == reference->Sql());
    FUZZ_CHECK(translated->Parameters().size() == reference->Parameters().size());
    for (qsizetype i = 0; i < reference->Parameters().size(); ++i) {
        const Variant& place = reference->Parameters().at(i);
        if (place.GetType() == Variant::Type::Integer)
            FUZZ_CHECK(translated->Parameters().at(i) == values.at(place.ToInteger()));
        else
            FUZZ_CHECK(translated->Parameters().at(i) == place);
    }
}

QList<Variant> Texts(const QStringList& values, qsizetype count)
{
    QList<Variant> texts;
    for (qsizetype i = 0; i < count; ++i)
        texts.append(StatementValue::Text(values.value(i)));
    return texts;
}

void CheckImportValues(const QStringList& values)
{
    QStringList fields;
    bool datesValid = true;
    for (int i = 0; i < BackupFieldCount; ++i) {
        const QString value = values.value(i);
        fields.append(value);
        if ((i == BackupDate || i == BackupOpDate) && !value.isEmpty())
            datesValid = datesValid && StatementValue::Date(value).has_value();
    }
    const QString remark = values.value(BackupFieldCount);
    const auto bound = ImportStatement::Values(fields, remark);
    FUZZ_CHECK(bound.has_value() == datesValid);
    if (!bound)
        return;
    FUZZ_CHECK(bound->size() == BackupFieldCount + (remark.isEmpty() ? 0 : 1));
    for (int i = 0; i < BackupFieldCount; ++i) {
        const Variant& value = bound->at(i);
        if (i == BackupDate || i == BackupOpDate)
            FUZZ_CHECK(fields.at(i).isEmpty() ? value.IsNull() : value.IsDate());
        else
            FUZZ_CHECK(value.GetType() == Variant::Type::Text && value.ToText() == fields.at(i));
    }
    CheckBound(ImportStatement::For(*bound), *bound);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzInput::Text(data, size);

    if (const auto translated = TryTranslate(text)) {
        int markers = 0;
        translated->Sql([&markers](int) {
            ++markers;
            return QStringLiteral("?");
        });
        FUZZ_CHECK(markers == translated->Parameters().size());
    }
    CheckDateLiteral(text);

    // '|' separates the values bound to the catalogue's statements.
    const QStringList values = text.split(QLatin1Char('|'));
    CheckBound(Statements::SelectInvoiceByCodeAndNumber, Texts(values, 2));
    CheckBound(Statements::DeleteInvoice, Texts(values, 2));
    QList<Variant> insert = Texts(values, 11);
    insert[5] = StatementValue::Date(values.value(5)).value_or(Variant());
    insert[8] = Variant::FromDate(QDate(2024, 3, 1));
    CheckBound(Statements::InsertInvoice, insert);
    CheckImportValues(values);
    return 0;
}
