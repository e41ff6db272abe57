#pragma once
// Update packages for tests: zip archives made by Info-ZIP `zip` from files the test names,
// byte-level changes that `zip` itself would never make (dangerous entry names, the UTF-8
// name flag), and Ed25519 signatures by the test key in tests/data/update.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace UpdateTestPackage {

// One entry: a file with content, or (with linkTarget set) a symbolic link.
struct File {
    QString path;       // relative, "/" as separator; a name with "\" is kept as it is
    QByteArray content;
    QString linkTarget = QString(); // non-empty: a symbolic link to this target, stored as a link
    bool executable = false;
};

// The test key pair (PEM files in tests/data/update).
QString privateKeyPath();
QByteArray publicKeyPem();
// The public key as base64 of its raw 32 bytes.
QByteArray publicKeyBase64();

// The raw 64-byte Ed25519 signature of the data with the test key.
QByteArray sign(const QByteArray &data);

// A signature by a freshly made key that is not the test key, and that key's PEM.
QByteArray signWithOtherKey(const QByteArray &data, QByteArray *otherPublicKeyPem = nullptr);

// Runs `zip -r -y -X` in a fresh folder holding the files and returns the archive's bytes
// (entries in the order given). Fails the running test (and returns nothing) on error.
QByteArray buildZip(const QList<File> &files);

// Sets general-purpose bit 11 (names are UTF-8) in every local and central header.
QByteArray markNamesUtf8(const QByteArray &zip);

// Sets the uncompressed size the central directory gives for the entry `name`, as a damaged
// directory would claim it. Fails the running test when there is no such entry.
QByteArray claimSize(const QByteArray &zip, const QByteArray &name, quint32 size);

// Sets the checksum (CRC-32) the central directory gives for the entry `name`, as a damaged
// directory or damaged data would show it. Fails the running test when there is no such entry.
QByteArray claimChecksum(const QByteArray &zip, const QByteArray &name, quint32 crc);

// Replaces every occurrence of an entry name by another of the same length in the local
// and central headers (for names `zip` would refuse to store, such as "../x").
QByteArray renameEntry(const QByteArray &zip, const QByteArray &from, const QByteArray &to);

} // namespace UpdateTestPackage
