#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <utility>

// What a command is given: the words after its name, and the options of
// the command line, asked for by name (CommandOptions).
class CommandArguments {
public:
    CommandArguments(const QCommandLineParser& parser, QStringList words)
        : m_parser(parser)
        , m_words(std::move(words))
    {
    }

    const QStringList& Words() const { return m_words; }
    bool IsSet(const QString& option) const { return m_parser.isSet(option); }
    QString Value(const QString& option) const { return m_parser.value(option); }

private:
    const QCommandLineParser& m_parser;
    QStringList m_words;
};
