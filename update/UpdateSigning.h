#pragma once
// The maker's side of update signatures: an Ed25519 key pair, and the signature file
// "<package>.sig" that the program checks (UpdateSignature::verify) before it unpacks a
// package. Used by "stormcalc-cli sign-update".
//
// Files:
//   private key  PEM ("-----BEGIN PRIVATE KEY-----", PKCS #8), readable by its owner only
//   public key   PEM ("-----BEGIN PUBLIC KEY-----"), the private key's path + ".pub"; the
//                build takes it as STORM_UPDATE_PUBLIC_KEY
//   signature    base64 of the raw 64-byte Ed25519 signature of the package's bytes, one
//                line ended by LF
#include <QByteArray>
#include <QString>

namespace UpdateSigning {

struct KeyFiles {
    QString privateKey;     // the path given
    QString publicKey;      // privateKey + ".pub"
    QByteArray publicBase64; // the raw 32 bytes of the public key in base64
};

// The public key's file for a private key's path.
QString publicKeyPathOf(const QString &privateKeyPath);

// Makes a fresh key pair and writes it: the private key with permissions 0600 (created so,
// never readable by others for a moment), the public key beside it. Refuses to overwrite
// either file. Throws StormError with the reason.
KeyFiles writeNewKey(const QString &privateKeyPath);

// The public key (PEM) of a private key (PEM). Throws StormError when the text is no
// Ed25519 private key.
QByteArray publicKeyOf(const QByteArray &privateKeyPem);

// The raw 64-byte signature of the data. Throws StormError when the key is no Ed25519
// private key.
QByteArray sign(const QByteArray &data, const QByteArray &privateKeyPem);

// The signature file's name for a package: "<package>.sig".
QString signaturePathOf(const QString &packagePath);

// Signs the package file with the private key file and writes "<package>.sig" (replaced
// atomically when present); checks the written signature with the program's own check
// against the key's public half before it returns the signature file's path. Throws
// StormError with the reason.
QString signPackage(const QString &privateKeyPath, const QString &packagePath);

} // namespace UpdateSigning
