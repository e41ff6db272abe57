#pragma once
// Runs stormcalc-cli and captures its exit code and output (UTF-8).
#include <QString>
#include <QStringList>

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

CliResult runCli(const QStringList &args, const QString &workDir = {}, const QStringList &extraEnv = {});
