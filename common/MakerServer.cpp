/*
 * Builds every server address from one base text set at build time. baseText() removes trailing
 * slashes so that address() can append a path starting with "/" without doubling the separator.
 */
#include "common/MakerServer.h"

#include "StormMakerSettings.h"

namespace MakerServer {

QString baseText()
{
    QString text = QString::fromUtf8(STORM_MAKER_HOST_TEXT).trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QUrl base()
{
    return QUrl(baseText());
}

QString host()
{
    return base().host();
}

QUrl address(const QUrl &base, const QString &pathAndQuery)
{
    QString text = base.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return QUrl(text + pathAndQuery);
}

QString updateQueryPath()
{
    return QStringLiteral("/zb_users/upload/nimbrel/update.php");
}

QString uploadPath()
{
    return QStringLiteral("/zb_users/upload/nimbrel/upload.php");
}

QUrl updateQueryUrl(const QUrl &base)
{
    return address(base, updateQueryPath());
}

QUrl uploadUrl(const QUrl &base)
{
    return address(base, uploadPath());
}

QUrl homePage(const QUrl &base)
{
    return address(base, QStringLiteral("/?from=4"));
}

QUrl cityListPage(const QUrl &base)
{
    // "收集的全国最新暴雨强度公式列表.html", percent-encoded as UTF-8.
    return address(base, QStringLiteral("/%E6%94%B6%E9%9B%86%E7%9A%84%E5%85%A8%E5%9B%BD%E6%9C%80%E6%96%B0"
                                        "%E6%9A%B4%E9%9B%A8%E5%BC%BA%E5%BA%A6%E5%85%AC%E5%BC%8F%E5%88%97%E8%A1%A8.html"));
}

QUrl aboutLink(const QUrl &base)
{
    return address(base, QStringLiteral("/"));
}

QUrl qqGroupLink()
{
    return QUrl(QStringLiteral("https://shang.qq.com/wpa/qunwpa?idkey="
                               "3f9a1c27d84e6b05a2c9e713f04d8b6a51e2c79d03b84f6a9e15c27d8b03f4a6"));
}

QByteArray updatePublicKey()
{
    // Trimming makes a setting of only whitespace an empty key.
    return QByteArray(STORM_UPDATE_PUBLIC_KEY_TEXT).trimmed();
}

} // namespace MakerServer
