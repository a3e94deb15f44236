#pragma once

#include <QString>

// The text of one member of a zip file (an exported workbook's sheet or
// styles), read with the unzip program; empty when unzip fails or the member
// is missing.
QString Unzipped(const QString& zipFile, const QString& member);
