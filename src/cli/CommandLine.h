#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace brl {

// The exit statuses of a command, as the manual page and the README document them.
enum class ExitStatus : int {
    Done = 0,    // the work is done
    Failed = 1,  // it was tried and did not all go through (the log says what)
    Refused = 2, // bad arguments, or a refusal before anything was changed
    InUse = 3,   // the data folder stayed in use by a clerk or another command
};

// One command line after parsing: the command, its arguments in order and its options (a
// switch maps to an empty text; an option given twice keeps every value in order).
struct CommandLine {
    QString command;
    QStringList arguments;
    QHash<QString, QStringList> options;

    bool has(const QString& name) const { return options.contains(name); }
    // The last value given for the option; empty when it is not given.
    QString value(const QString& name) const;
    // Every value given, each also split at commas ("--series A,B --series C": A, B, C).
    QStringList values(const QString& name) const;
};

// Whether the program's arguments ask for the command line rather than the window: --help, or
// a first argument that is not an option (a command, or a word that is no command).
bool isCommandLine(const QStringList& arguments);

// Parses the arguments after the program's name. nullopt with the reason in `error` when they
// are not a command with its arguments and options; --help anywhere gives the command "help"
// (its argument the command asked about, when one was named).
std::optional<CommandLine> parseCommandLine(const QStringList& arguments, QString& error);

// The commands in the order --help lists them.
QStringList commandNames();

// The text of --help: every command with its arguments and options, the exit statuses and the
// environment. A known command gives its own part only.
QString helpText(const QString& command = {});

} // namespace brl
