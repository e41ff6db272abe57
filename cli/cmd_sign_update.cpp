// sign-update: the maker's key pair and the signatures of update packages.
//   sign-update --new-key KEY        a fresh Ed25519 key pair: KEY (private, mode 0600) and
//                                    KEY.pub (public, for the build's STORM_UPDATE_PUBLIC_KEY)
//   sign-update --key KEY PACKAGE    writes PACKAGE.sig, the signature the program checks
#include "cli/CliCommand.h"
#include "update/UpdateSigning.h"

#include <QDir>
#include <QFileInfo>

// Serves both as the --help text, written to standard output with exit status 0, and as the answer
// to any malformed call, written to the error stream with exit status 1.
static QString signUpdateHelp()
{
    return QStringLiteral(
        "用法：\n"
        "  stormcalc-cli sign-update --new-key KEY\n"
        "      生成新的Ed25519密钥对：私钥 KEY（仅本用户可读写，0600）与公钥 KEY.pub。\n"
        "      构建程序时把公钥交给 CMake：-DSTORM_UPDATE_PUBLIC_KEY=KEY.pub 的完整路径。\n"
        "      已有的文件不会被覆盖。私钥请妥善保管，不要放到服务器上。\n"
        "  stormcalc-cli sign-update --key KEY PACKAGE\n"
        "      用私钥 KEY 为升级包 PACKAGE 签名，写出 PACKAGE.sig（签名的base64，一行）。\n"
        "      把 PACKAGE 与 PACKAGE.sig 放在服务器的同一地址下（地址 + \".sig\"）。\n");
}

static int runSignUpdate(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Only --new-key and --key take a value, and --help and -h are flags. Any other word starting
    // with a dash makes parseCliArgs throw a StormError.
    const CliArgs a = parseCliArgs(args, {QStringLiteral("--new-key"), QStringLiteral("--key")},
                                   {QStringLiteral("--help"), QStringLiteral("-h")});
    if (a.has(QStringLiteral("--help")) || a.has(QStringLiteral("-h"))) {
        out << signUpdateHelp();
        return 0;
    }
    const bool newKey = a.has(QStringLiteral("--new-key"));
    const bool signing = a.has(QStringLiteral("--key"));
    // Exactly one mode must be chosen: giving both or neither makes newKey equal signing.
    // --new-key takes no positional word, and --key takes exactly one, the package. For example,
    // "--key k a.zip b.zip" has two positional words, so it gets the help on the error stream and
    // exit status 1.
    if (newKey == signing || (newKey && !a.positional.isEmpty()) || (signing && a.positional.size() != 1)) {
        err << signUpdateHelp();
        return 1;
    }
    if (newKey) {
        const UpdateSigning::KeyFiles files = UpdateSigning::writeNewKey(a.value(QStringLiteral("--new-key")));
        // The absolute path is built for the build setting, so the -D value names the file
        // whatever the working folder is. The two lines after it print the paths as writeNewKey
        // returned them.
        const QString publicKey = QDir::toNativeSeparators(QFileInfo(files.publicKey).absoluteFilePath());
        out << QStringLiteral("私钥：%1（仅本用户可读写，请妥善保管）\n").arg(QDir::toNativeSeparators(files.privateKey));
        out << QStringLiteral("公钥：%1\n").arg(QDir::toNativeSeparators(files.publicKey));
        out << QStringLiteral("公钥（base64）：%1\n").arg(QString::fromLatin1(files.publicBase64));
        out << QStringLiteral("构建设置：-DSTORM_UPDATE_PUBLIC_KEY=%1\n").arg(publicKey);
        return 0;
    }
    // positional.first() has one word to return, because the check above allowed only a single
    // positional word with --key. The returned value is printed as a path.
    const QString signature = UpdateSigning::signPackage(a.value(QStringLiteral("--key")), a.positional.first());
    out << QStringLiteral("签名：%1\n").arg(QDir::toNativeSeparators(signature));
    return 0;
}

// The usage text registered here is what printHelp lists, sorted by command name.
STORM_CLI_COMMAND(QStringLiteral("sign-update"),
                  QStringLiteral("sign-update --new-key KEY | --key KEY PACKAGE   "
                                 "(升级包签名：生成密钥对 KEY 与 KEY.pub；为 PACKAGE 写出 PACKAGE.sig)"),
                  runSignUpdate);
