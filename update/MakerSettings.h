#pragma once
// The maker's server and the key that signs update packages, as the build configured them
// (CMake cache variables STORM_MAKER_HOST and STORM_UPDATE_PUBLIC_KEY, passed through the
// generated header StormMakerSettings.h). Every web address of the program is formed on
// makerBaseUrl(), so a build for another host changes them all at once.
#include "StormMakerSettings.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace MakerSettings {

// Scheme and host of the maker's server without a final "/", e.g. "https://www.nimbrel.example".
inline QString makerBaseUrl()
{
    QString base = QString::fromUtf8(STORM_MAKER_HOST_TEXT).trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// The host name alone, e.g. "www.nimbrel.example".
inline QString makerHost()
{
    return QUrl(makerBaseUrl()).host();
}

// The path of the version query on the maker's server.
inline QString updateQueryPath()
{
    return QStringLiteral("/zb_users/upload/nimbrel/update.php");
}

// The version query: the maker's server with updateQueryPath(), no query string.
inline QUrl updateQueryUrl()
{
    return QUrl(makerBaseUrl() + updateQueryPath());
}

// The public key of update packages as configured (PEM text or base64 of the raw 32 bytes);
// empty when the build set none, and then no update is ever installed.
inline QByteArray updatePublicKey()
{
    return QByteArray(STORM_UPDATE_PUBLIC_KEY_TEXT).trimmed();
}

} // namespace MakerSettings
