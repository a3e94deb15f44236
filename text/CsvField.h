#pragma once

#include <QString>

// One text field of a CSV file that a spreadsheet program opens, quoted as
// RFC 4180 asks, and kept from being taken for anything but the text:
// - a text that starts like a formula (= + - @, their full-width forms, a
//   tab or a carriage return) gets an apostrophe in front, so it never runs;
// - a text of digits alone (codes, invoice numbers) is written as the
//   formula ="02020202", whose value is the text itself: a plain digit field
//   would lose its leading zeros and a 20-digit number would be rounded.
// Every CSV the program writes (the invoice list, a file batch's result)
// writes its texts through this one function.
QString CsvTextField(const QString& text);
