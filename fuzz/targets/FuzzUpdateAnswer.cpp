// The server's answer to the version query, any bytes: it is read or refused with
// StormError; the version comparison is a proper order; an address the answer names is
// accepted only on the configured server.
#include "fuzz/targets/FuzzSupport.h"
#include "fuzz/targets/FuzzTargets.h"

#include "common/StormError.h"
#include "update/UpdateLogic.h"

#include <QUrl>

namespace {

// -1, 0, 1, or 2 when either text is no number.
int compared(const QString &a, const QString &b)
{
    try {
        return UpdateLogic::compareDecimal(a, b);
    } catch (const StormError &) {
        return 2;
    }
}

} // namespace

int stormFuzzUpdateAnswer(const uint8_t *data, size_t size)
{
    const QByteArray body = FuzzSupport::bytes(data, size);
    (void)UpdateLogic::splitAnswer(QString::fromUtf8(body));

    UpdateLogic::VersionAnswer answer;
    try {
        answer = UpdateLogic::parseVersionAnswer(body);
    } catch (const StormError &) {
        return 0;
    }

    // The comparison of versions: reflexive and antisymmetric, and "2.32" is where the
    // program stands.
    const QString own = UpdateLogic::programVersion();
    const int ab = compared(answer.version, own);
    const int ba = compared(own, answer.version);
    stormFuzzCheck((ab == 2) == (ba == 2), "a version is a number one way round only");
    if (ab != 2) {
        stormFuzzCheck(ab == -ba, "the version comparison is not antisymmetric");
        stormFuzzCheck(compared(answer.version, answer.version) == 0, "a version differs from itself");
        try {
            stormFuzzCheck(UpdateLogic::isNewerVersion(answer.version) == (ab > 0), "isNewerVersion disagrees with compareDecimal");
        } catch (const StormError &) {
            stormFuzzCheck(false, "isNewerVersion refused a number that compareDecimal took");
        }
    }

    // The package address: only on the configured server.
    const QUrl base(QStringLiteral("https://updates.example.com"));
    try {
        const QUrl url = UpdateLogic::checkedServerUrl(answer.packageUrl, base);
        stormFuzzCheck(url.scheme() == base.scheme() && url.host() == base.host() && url.port(443) == base.port(443),
                       "an address on another server was accepted");
        stormFuzzCheck(url.userName().isEmpty() && url.password().isEmpty(), "an address with a user was accepted");
        const QUrl signature = UpdateLogic::signatureUrl(answer.packageUrl, base);
        stormFuzzCheck(signature.host() == base.host(), "the signature address left the server");
    } catch (const StormError &) {
    }
    return 0;
}
