#pragma once

#include <QString>

// A text as one line of a terminal: control and format characters (a
// remark's escape sequences, a line break in a file's name) are shown as
// \uXXXX, not obeyed.
QString VisibleText(const QString& text);
