#pragma once

#include <QString>

// The folder that holds the program's read-only files (skin/, index.html),
// with a trailing separator: the program's own folder when they lie beside
// it (the portable layout), else <prefix>/share/kestrin/ for a program in
// <prefix>/bin. Falls back to the program's folder.
QString GetResourceDirectory();
QString ResourceDirectoryOf(const QString& programFolder);
