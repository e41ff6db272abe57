// stormcalc-cli: the calculations of the desktop program from the command line.
// Output is UTF-8; exit status 0 on success, 1 with the message on stderr on failure.
#include "cli/CliCommand.h"
#include "common/Numbers.h"
#include "common/StormError.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <stdlib.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>

std::vector<CliCommand> &cliCommands()
{
    static std::vector<CliCommand> commands;
    return commands;
}

CliArgs parseCliArgs(const QStringList &args, const QStringList &valueOptions, const QStringList &flagOptions)
{
    CliArgs parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &word = args.at(i);
        const bool looksLikeOption = word.startsWith(QLatin1Char('-')) && word.size() > 1 && !word.at(1).isDigit()
                                     && word.at(1) != QLatin1Char('.');
        if (!looksLikeOption) {
            parsed.positional << word;
            continue;
        }
        QString name = word;
        QString inlineValue;
        bool hasInline = false;
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        if (word.startsWith(QLatin1String("--")) && eq > 0) {
            name = word.left(eq);
            inlineValue = word.mid(eq + 1);
            hasInline = true;
        }
        if (valueOptions.contains(name)) {
            if (hasInline) {
                parsed.values.insert(name, inlineValue);
            } else {
                if (i + 1 >= args.size())
                    throw StormError(QStringLiteral("选项 %1 缺少数值").arg(name));
                parsed.values.insert(name, args.at(++i));
            }
        } else if (flagOptions.contains(name) && !hasInline) {
            parsed.flags.insert(name);
        } else {
            throw StormError(QStringLiteral("未知选项：%1").arg(word));
        }
    }
    return parsed;
}

double cliNumber(const CliArgs &args, const QString &name)
{
    double v = 0;
    const QString text = args.value(name).trimmed();
    if (!Numbers::parseNumber(text, &v))
        throw StormError(QStringLiteral("选项 %1 的数值有误：%2").arg(name, args.value(name)));
    return v;
}

static void printHelp(QTextStream &out)
{
    out << "stormcalc-cli " << STORM_VERSION_TEXT << " - 暴雨强度公式计算\n\n";
    out << "用法：stormcalc-cli 命令 [参数]\n\n命令：\n";
    auto commands = cliCommands();
    std::sort(commands.begin(), commands.end(), [](const CliCommand &a, const CliCommand &b) { return a.name < b.name; });
    for (const CliCommand &c : commands)
        out << "  " << c.usage << "\n";
    out << "  --help\n";
}

namespace {

// A folder made with mkdtemp (mode 0700) in the temporary folder, removed with what it
// holds when the object goes.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder() = default;
    ~PrivateRuntimeFolder()
    {
        if (!m_path.isEmpty())
            QDir(QFile::decodeName(m_path)).removeRecursively();
    }
    PrivateRuntimeFolder(const PrivateRuntimeFolder &) = delete;
    PrivateRuntimeFolder &operator=(const PrivateRuntimeFolder &) = delete;

    bool make()
    {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/stormcalc-runtime-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return false;
        m_path = pattern;
        return true;
    }
    QByteArray path() const { return m_path; }

private:
    QByteArray m_path;
};

} // namespace

// Debug lines are the developer's (the program writes them to the debugger): they never
// reach the user's terminal. Warnings and errors still do.
static void dropDebugLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

int main(int argc, char **argv)
{
    qInstallMessageHandler(dropDebugLines);
    // The book's columns are measured in the window's font, so the program needs the
    // font system of a GUI application, but never a display.
    PrivateRuntimeFolder runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt wants a private runtime folder; without a session one stands in, so that no
        // warning mixes into the output. It is made afresh under a name nobody can know
        // beforehand, readable by this user only, and goes when the program ends: a folder
        // of a fixed name in the shared temporary folder could be someone else's.
        if (runtime.make())
            qputenv("XDG_RUNTIME_DIR", runtime.path());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")
        || args.first() == QLatin1String("help")) {
        printHelp(out);
        return args.isEmpty() ? 1 : 0;
    }
    const QString name = args.takeFirst();
    for (const CliCommand &c : cliCommands()) {
        if (c.name != name)
            continue;
        try {
            const int code = c.run(args, out, err);
            out.flush();
            err.flush();
            return code;
        } catch (const StormError &e) {
            out.flush();
            err << e.message() << "\n";
            err.flush();
            return 1;
        } catch (const std::exception &e) {
            out.flush();
            err << QString::fromUtf8(e.what()) << "\n";
            err.flush();
            return 1;
        }
    }
    err << "未知命令：" << name << "\n";
    printHelp(err);
    return 1;
}
