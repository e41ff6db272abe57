#pragma once
// The Ed25519 check of an update package. The maker signs the package's bytes and
// publishes the signature beside it ("<package address>.sig"); the program holds the
// public key from its build configuration and installs nothing whose signature fails.
#include <QByteArray>
#include <QString>

namespace UpdateSignature {

// Reads a public key: PEM ("-----BEGIN PUBLIC KEY-----", an Ed25519 SubjectPublicKeyInfo)
// or base64 of the raw 32 bytes. Returns the raw 32 bytes; throws StormError
// "升级包的验证公钥无效" when the text is neither. An empty text throws the message about
// the missing key (see requireKey).
QByteArray parsePublicKey(const QByteArray &keyText);

// Throws StormError naming the missing build setting when the key text is empty.
void requireKey(const QByteArray &keyText);

// Reads a signature file: the raw 64 bytes, or base64 of them (blanks and line ends
// around it allowed). Throws StormError when it is empty or neither.
QByteArray parseSignature(const QByteArray &signatureFile);

// Verifies the signature file over the data with the key text. Throws StormError with the
// reason (no key, bad key, no signature, damaged signature, signature does not match);
// returns normally only when the signature is good.
void verify(const QByteArray &data, const QByteArray &signatureFile, const QByteArray &keyText);

} // namespace UpdateSignature
