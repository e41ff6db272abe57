#pragma once
// Commands of stormcalc-cli. Each command lives in its own cli/cmd_*.cpp and registers
// itself with STORM_CLI_COMMAND; main.cpp dispatches by name.
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "common/StormError.h"
#include <functional>
#include <vector>

// Parsed arguments: options that take a value ("-P 5", "--a1 2011", "--a1=2011"),
// flags without a value, and positional arguments in order.
struct CliArgs {
    QStringList positional;
    QMap<QString, QString> values;
    QSet<QString> flags;

    bool has(const QString &name) const { return values.contains(name) || flags.contains(name); }
    QString value(const QString &name, const QString &fallback = {}) const { return values.value(name, fallback); }
};

// Parses `args` (the words after the command name). `valueOptions` names the options that
// take a value, with their dashes ("-P", "--a1"); `flagOptions` those that do not.
// Throws StormError for an unknown option or a missing value.
CliArgs parseCliArgs(const QStringList &args, const QStringList &valueOptions, const QStringList &flagOptions = {});

// Reads an option's value as a number; throws StormError naming the option otherwise.
double cliNumber(const CliArgs &args, const QString &name);

struct CliCommand {
    QString name;
    QString usage;   // one line, shown by --help
    std::function<int(const QStringList &args, QTextStream &out, QTextStream &err)> run;
};

std::vector<CliCommand> &cliCommands();

struct CliRegistration {
    explicit CliRegistration(CliCommand command) { cliCommands().push_back(std::move(command)); }
};

#define STORM_CLI_CONCAT2(a, b) a##b
#define STORM_CLI_CONCAT(a, b) STORM_CLI_CONCAT2(a, b)
#define STORM_CLI_COMMAND(...) \
    static const CliRegistration STORM_CLI_CONCAT(stormCliRegistration_, __LINE__){CliCommand{__VA_ARGS__}}
