/*
 * Parses the program's arguments against a fixed table of commands, each with its argument count,
 * its own options, a usage line and a help summary. parseCommandLine looks up the first word, then
 * reads the rest from left to right. Words not starting with "--", and every word after a bare
 * "--", are arguments; the others are options, which findOption checks against the command's own
 * list and then the common ones. Repeated option values are kept in order in CommandLine::options,
 * where value and values read them. helpText builds the help from the same table, so usage errors
 * and --help agree.
 */
#include "cli/CommandLine.h"

#include <vector>

namespace brl {

namespace {

// With takesValue false the option is a switch: "--name=x" is refused and an empty text is stored
// for it.
struct OptionSpec {
    const char* name;
    bool takesValue;
};

// minArguments and maxArguments bound the plain arguments once parsing ends; restore, for example,
// needs exactly one. usage is printed after "brlmb " on a count error and in the help, and summary
// is split at its newlines for the help.
struct CommandSpec {
    const char* name;
    int minArguments;
    int maxArguments;
    std::vector<OptionSpec> options;
    const char* usage;
    const char* summary;
};

// Options every command that works on the data folder accepts.
const std::vector<OptionSpec>& commonOptions() {
    // Order matters here: password-file stays last because findOption hands out
    // commonOptions().back() for the sample command.
    static const std::vector<OptionSpec> common = {
        {"data", true}, {"database", true}, {"clerk", true}, {"clerk-password-file", true},
        {"wait", true},
        {"password-file", true},
    };
    return common;
}

const std::vector<CommandSpec>& commandSpecs() {
    // The order here is the order of commandNames and of the full help. A command's own options
    // are searched before the common ones, so backup, restore and the copy commands can list
    // database again without clashing.
    static const std::vector<CommandSpec> specs = {
        {"exchange", 0, 0, {{"entry", true}, {"replace", true}},
         "exchange [--entry NAME] [--replace never|always] [--password-file FILE]",
         "The whole host exchange in the transfer window's order: send the shipments file,\n"
         "apply the status batch, fetch the host's files, file the discrepancy reports, join\n"
         "the orders and update the dealers. The host password comes from the desktop's secret\n"
         "store, or from --password-file (a file only its owner can read). --replace says what\n"
         "to do with a host file not yet processed when a new one arrives (default never: the\n"
         "new one stays on the host)."},
        {"import-orders", 0, 0, {},
         "import-orders",
         "New Orders: the host's order file becomes order lines."},
        {"backup", 0, 1, {{"database", true}},
         "backup [FILE] [--database URL]",
         "Writes a backup archive of the data (default: ARCHIVE/Backup-<date>-<time>.zip).\n"
         "With --database the tables are on that server: the backup is its dump of the agency's\n"
         "schema (default: ARCHIVE/Backup-<date>-<time>.pgdump; password from PGPASSWORD or\n"
         "~/.pgpass)."},
        {"restore", 1, 1, {{"support-code-file", true}, {"database", true}},
         "restore FILE --support-code-file FILE [--database URL]",
         "Puts the tables of a backup archive back. The support code file (only its owner may\n"
         "read it) holds the support id and the day's support code, e.g. \"KELP 1234\".\n"
         "With --database a server backup (.pgdump) is put back on that server: loaded and\n"
         "checked beside the agency's tables, then swapped in for them in one step."},
        {"verify", 0, 0, {},
         "verify",
         "The table checks of Table Maintenance over the eleven tables; exit status 1 names\n"
         "every damaged table."},
        {"report", 1, 1,
         {{"pdf", true}, {"csv", true}, {"series", true}, {"dealer", true}, {"from", true},
          {"to", true}, {"statuses", true}, {"days", true}},
         "report NAME (--pdf FILE | --csv FILE) [--series S] [--dealer CODE] [--from DATE]\n"
         "       [--to DATE] [--statuses LETTERS] [--days N]",
         "Writes a report of the Reports menu as PDF and/or its rows as CSV. --series and\n"
         "--dealer (the dealer's host code) may be repeated or given as lists with commas;\n"
         "dates as mm/dd/yyyy or yyyy-mm-dd. `brlmb report --help` lists the reports."},
        {"import-tables", 1, 1, {{"replace", false}, {"pdf", true}, {"csv", true}},
         "import-tables DIR [--replace] [--pdf FILE] [--csv FILE]",
         "Brings an agency's Paradox tables over, all or nothing, the folder read only. Tables\n"
         "that hold rows are replaced only with --replace, after a backup. --pdf/--csv write the\n"
         "import report. Exit status 1 when records were refused (nothing is then kept) or the\n"
         "cross-checks found mismatches."},
        {"copy-to-server", 0, 0, {{"database", true}},
         "copy-to-server --database URL",
         "Copies the eleven tables of the data folder onto an empty database server\n"
         "(postgresql://user@host:port/database), all or nothing, keeping every id, and\n"
         "compares every table on both sides. The files are only read. The password comes from\n"
         "PGPASSWORD or ~/.pgpass, never from the URL."},
        {"copy-from-server", 1, 1, {{"database", true}},
         "copy-from-server --database URL FOLDER",
         "Writes the server's eleven tables into FOLDER (new or empty), compares every table\n"
         "with the server's and only then puts the folder at its name. The server is not\n"
         "changed. The password comes from PGPASSWORD or ~/.pgpass."},
        {"sample", 1, 1, {{"seed", true}, {"scale", true}},
         "sample DIR [--seed N] [--scale F] [--password-file FILE]",
         "Builds the sample agency in DIR (which must be empty) and prints the trainer's clerk\n"
         "id and password once (random unless --password-file gives one). The same seed gives\n"
         "the same tables; --scale 1 (the default) makes about 200,000 items."},
    };
    return specs;
}

// Linear search by exact, case-sensitive name; returns nullptr for any word not in the table,
// "help" included.
const CommandSpec* findCommand(const QString& name) {
    for (const CommandSpec& spec : commandSpecs())
        if (name == QLatin1String(spec.name))
            return &spec;
    return nullptr;
}

// Own options come first. After them, sample accepts only password-file, copy-from-server accepts
// nothing more, and every other command accepts the common options. So "copy-from-server --data X"
// is refused, while its own --database passes.
const OptionSpec* findOption(const CommandSpec& spec, const QString& name) {
    for (const OptionSpec& option : spec.options)
        if (name == QLatin1String(option.name))
            return &option;
    // The sample builds its own folder: it takes no data folder, clerk or wait.
    if (QLatin1String(spec.name) == QLatin1String("sample"))
        return name == QLatin1String("password-file") ? &commonOptions().back() : nullptr;
    // So does the copy from a server: its folder is the one it makes.
    if (QLatin1String(spec.name) == QLatin1String("copy-from-server"))
        return nullptr;
    for (const OptionSpec& option : commonOptions())
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

} // namespace

// Returns the last value, so "--to A --to B" gives B; a switch gives its stored empty text, and an
// absent option an empty QString.
QString CommandLine::value(const QString& name) const {
    const auto found = options.constFind(name);
    return found == options.cend() || found->isEmpty() ? QString() : found->last();
}

// Blank parts are dropped twice over: SkipEmptyParts removes the empty part of "A,,B", and the
// trim check removes parts made only of spaces, so "A, ,B" gives A and B.
QStringList CommandLine::values(const QString& name) const {
    QStringList all;
    for (const QString& given : options.value(name))
        for (const QString& part : given.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (const QString trimmed = part.trimmed(); !trimmed.isEmpty())
                all << trimmed;
    return all;
}

QStringList commandNames() {
    QStringList names;
    for (const CommandSpec& spec : commandSpecs())
        names << QLatin1String(spec.name);
    return names;
}

// For example, "-platform offscreen" opens the window, "verify" or the misspelled "vrify" is a
// command line, and "-h" or "--help" asks for help.
bool isCommandLine(const QStringList& arguments) {
    if (arguments.isEmpty())
        return false;
    // The window takes no arguments of its own (only Qt's, which start with '-'), so any other
    // word is a command, and a mistyped one is answered as such rather than opening the window.
    const QString& first = arguments.first();
    return first == QLatin1String("--help") || first == QLatin1String("-h") ||
           !first.startsWith(QLatin1Char('-'));
}

std::optional<CommandLine> parseCommandLine(const QStringList& arguments, QString& error) {
    CommandLine line;
    if (arguments.isEmpty()) {
        error = QStringLiteral("No command given.");
        return std::nullopt;
    }
    const QString& first = arguments.first();
    // Help is checked before the command lookup and anywhere in the arguments, so "backup --help"
    // and "help backup" both give help for backup. Help with no known command after it, such as
    // "vrify --help", gives the full help.
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h")) ||
        first == QLatin1String("help")) {
        line.command = QStringLiteral("help");
        if (findCommand(first))
            line.arguments << first;
        else if (first == QLatin1String("help") && arguments.size() > 1 && findCommand(arguments.at(1)))
            line.arguments << arguments.at(1);
        return line;
    }
    const CommandSpec* spec = findCommand(first);
    if (!spec) {
        error = QStringLiteral("Unknown command \"%1\".").arg(first);
        return std::nullopt;
    }
    line.command = first;
    bool optionsEnded = false;
    // k starts at 1, past the command; a value taken from the next word advances k, so that word
    // is not read again as an argument.
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        const QString& argument = arguments.at(k);
        // Only "--" marks an option, so a word such as "-v" is a plain argument; after a bare "--"
        // every word is an argument, even one starting with "--".
        if (optionsEnded || !argument.startsWith(QLatin1String("--"))) {
            line.arguments << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = argument.mid(2);
        std::optional<QString> inlineValue;
        // The name is split at the first '=', so "--from=a=b" gives the value "a=b"; "--name="
        // gives an empty value that still counts as given.
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
            inlineValue = name.mid(equals + 1);
            name.truncate(equals);
        }
        const OptionSpec* option = findOption(*spec, name);
        if (!option) {
            error = QStringLiteral("The command \"%1\" has no option --%2.").arg(line.command, name);
            return std::nullopt;
        }
        if (!option->takesValue) {
            if (inlineValue) {
                error = QStringLiteral("The option --%1 takes no value.").arg(name);
                return std::nullopt;
            }
            line.options[name] << QString();
            continue;
        }
        // Without '=' the next word is taken as the value whatever it looks like, so "--csv --pdf"
        // stores "--pdf" as the csv file.
        if (!inlineValue) {
            if (k + 1 >= arguments.size()) {
                error = QStringLiteral("The option --%1 needs a value.").arg(name);
                return std::nullopt;
            }
            inlineValue = arguments.at(++k);
        }
        line.options[name] << *inlineValue;
    }
    // Argument counts are checked only after every option is read, so an unknown option or a
    // missing value is reported before a wrong count.
    if (line.arguments.size() < spec->minArguments || line.arguments.size() > spec->maxArguments) {
        error = QStringLiteral("Usage: brlmb %1").arg(QLatin1String(spec->usage));
        return std::nullopt;
    }
    return line;
}

// A known command gives its own usage and summary. Any other name, the empty default included,
// gives every command in table order, followed by the common options, the exit statuses and the
// environment.
QString helpText(const QString& command) {
    QString text;
    const auto describe = [&text](const CommandSpec& spec) {
        text += QStringLiteral("  brlmb %1\n").arg(QLatin1String(spec.usage));
        // Each summary line is indented six spaces under its usage line, and a blank line follows
        // each command.
        for (const QString& line : QString::fromUtf8(spec.summary).split(QLatin1Char('\n')))
            text += QStringLiteral("      %1\n").arg(line);
        text += QLatin1Char('\n');
    };
    if (const CommandSpec* spec = findCommand(command)) {
        text = QStringLiteral("Usage:\n");
        describe(*spec);
        return text;
    }
    text = QStringLiteral(
        "Usage: brlmb [COMMAND [ARGUMENTS] [OPTIONS]]\n"
        "Without a command the program opens its window. With one it does the work without a\n"
        "window or display and ends with an exit status.\n\nCommands:\n");
    for (const CommandSpec& spec : commandSpecs())
        describe(spec);
    text += QStringLiteral(
        "Options of every command that works on a data folder:\n"
        "  --data DIR            the data folder (default: as the program chooses it)\n"
        "  --database URL        the tables on this server for the run, in place of the\n"
        "                        machine's setting: postgresql://user@host:port/db?sslmode=...\n"
        "                        (never with a password: PGPASSWORD, ~/.pgpass or the secret\n"
        "                        store gives it)\n"
        "  --clerk ID            stamp the work with this clerk; the clerk's password comes from\n"
        "                        --clerk-password-file (or --password-file outside exchange)\n"
        "  --wait SECONDS        wait this long for a clerk's session to end (default 0)\n"
        "  --help                this text; `brlmb COMMAND --help` for one command\n"
        "  --version             the program's version\n\n"
        "Exit statuses:\n"
        "  0  done\n"
        "  1  failed (what went wrong is on standard error and in LOGS/OvrNight.Log)\n"
        "  2  refused or bad arguments; nothing was changed\n"
        "  3  the data are in use by a clerk or another command (on a server also: another\n"
        "     workstation is exchanging with the host)\n\n"
        "Every run writes its start, its steps and its outcome to LOGS/OvrNight.Log (the Daily\n"
        "log of Maintenance > View Logs). Password files must be readable by their owner only.\n"
        "Environment: BRLMB_APPDIR names the data folder when --data is not given.\n");
    return text;
}

} // namespace brl
