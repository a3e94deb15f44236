/*
 * Splits a trimmed backup line at commas and keeps its first eleven fields, returning false when
 * there are fewer.
 */
#include "backup/BackupLineParser.h"

#include "backup/BackupField.h"
#include "text/SplitFields.h"

bool BackupLineParser::Parse(const QString& line, QStringList& fields)
{
    fields.clear();
    // An empty line is not split at all: it simply has no fields.
    if (!SplitFields(line.trimmed(), QStringLiteral(","), fields, 1) ||
        fields.size() < BackupFieldCount) {
        fields.clear();
        return false;
    }
    fields.resize(BackupFieldCount);
    return true;
}

bool BackupLineParser::Parse(const QString& line, QStringList& fields, QStringList& extra)
{
    fields.clear();
    extra.clear();
    // The split's result is not tested here: an empty line just leaves fewer than eleven fields,
    // and on failure `fields` keeps them as read.
    SplitFields(line.trimmed(), QStringLiteral(","), fields, 1);
    if (fields.size() < BackupFieldCount)
        return false;
    extra = fields.mid(BackupFieldCount);
    fields.resize(BackupFieldCount);
    return true;
}
