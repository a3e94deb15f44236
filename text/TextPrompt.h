#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// A short text asked of the clerk in the middle of an action, and the
// answer: a reason chosen from a list and explained, or a remark to
// correct. A desk writes the request and the prompt window shows it as it
// is, so the two can never disagree about what was asked.
struct TextPrompt {
    struct Request {
        QString title;
        // What is about to happen, e.g. which invoices.
        QString text;
        // The list to choose from; none for a text alone.
        QStringList choices;
        // Above the text box, and what it starts with.
        QString label;
        QString initial;
        int maxLength = 200;
        // When above 0, the clerk types this count to confirm.
        int typedCount = 0;
        // Why the last answer was not taken; empty the first time.
        QString problem;
        QString confirm;
        QChar confirmKey;
        bool destructive = false;
    };
    struct Answer {
        int choice = -1; // index into the choices, -1 without a list
        QString text;
        QString typedCount;
    };
};
