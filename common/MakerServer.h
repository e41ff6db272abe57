#pragma once
// The maker's server: every web address of the program (version query, formula sharing,
// web pages, about box) is formed here on one base address, with its scheme, host and port
// as the build configured them (CMake cache variables STORM_MAKER_HOST and
// STORM_UPDATE_PUBLIC_KEY, passed through the generated header StormMakerSettings.h). A
// build for another server changes them all at once.
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace MakerServer {

// The configured base address without a final "/", e.g. "https://www.nimbrel.example" or
// "http://127.0.0.1:8123".
QString baseText();
QUrl base();

// The host name alone, e.g. "www.nimbrel.example"; it also follows the product name in
// the application title and the first line of a data file.
QString host();

// `pathAndQuery` (starting with "/") on a base address: scheme, host and port of `base`
// are kept, a final "/" of the base is dropped. Every address below is built by it.
QUrl address(const QUrl &base, const QString &pathAndQuery);

// The version query of the online update and the formula upload.
QString updateQueryPath(); // "/zb_users/upload/nimbrel/update.php"
QString uploadPath();      // "/zb_users/upload/nimbrel/upload.php"
QUrl updateQueryUrl(const QUrl &base = MakerServer::base());
QUrl uploadUrl(const QUrl &base = MakerServer::base());

// The web pages.
QUrl homePage(const QUrl &base = MakerServer::base());     // <base>/?from=4
QUrl cityListPage(const QUrl &base = MakerServer::base()); // <base>/<the city-list page, UTF-8 percent-encoded>
QUrl aboutLink(const QUrl &base = MakerServer::base());    // <base>/

// QQ's group-join page with the group's key (64 hex digits); not on the maker's server.
QUrl qqGroupLink();

// The public key of update packages as configured (PEM text or base64 of the raw 32
// bytes); empty when the build set none, and then no update is ever installed.
QByteArray updatePublicKey();

} // namespace MakerServer
