#include "update/UpdateSigning.h"

#include "common/StormError.h"
#include "common/UserText.h"
#include "common/TextFile.h"
#include "update/UpdateLogic.h"
#include "update/UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace UpdateSigning {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray bioText(BIO *bio)
{
    char *text = nullptr;
    const long size = BIO_get_mem_data(bio, &text);
    return size > 0 ? QByteArray(text, qsizetype(size)) : QByteArray();
}

PkeyPtr readPrivateKey(const QByteArray &pem)
{
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    PkeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    ERR_clear_error();
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw StormError(QStringLiteral("不是Ed25519私钥（PEM格式，由 sign-update --new-key 生成）"));
    return key;
}

QByteArray publicPem(EVP_PKEY *key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1)
        throw StormError(QStringLiteral("无法导出公钥"));
    return bioText(bio.get());
}

QByteArray readWhole(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StormError(QStringLiteral("无法读取文件：%1（%2）").arg(shown(path), UserText::FileFailure(file.errorString())));
    if (file.size() > maxBytes)
        throw StormError(QStringLiteral("文件超过了%1字节的上限：%2").arg(maxBytes).arg(shown(path)));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StormError(QStringLiteral("无法读取文件：%1（%2）").arg(shown(path), UserText::FileFailure(file.errorString())));
    return bytes;
}

// Creates a new file with exactly these permissions and bytes; never replaces a file.
void writeNewFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
        throw StormError(QStringLiteral("无法创建文件：%1（%2）").arg(shown(path), UserText::FileFailure(file.errorString())));
    // The creation mask may have taken bits away, never added any; the mode is set exactly.
    bool ok = file.setPermissions(permissions) && file.write(bytes) == bytes.size() && file.flush();
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    if (!ok) {
        const QString reason = UserText::FileFailure(file.errorString());
        QFile::remove(path);
        throw StormError(QStringLiteral("无法写入文件：%1（%2）").arg(shown(path), reason));
    }
}

} // namespace

QString publicKeyPathOf(const QString &privateKeyPath)
{
    return privateKeyPath + QStringLiteral(".pub");
}

QString signaturePathOf(const QString &packagePath)
{
    return packagePath + QStringLiteral(".sig");
}

QByteArray publicKeyOf(const QByteArray &privateKeyPem)
{
    const PkeyPtr key = readPrivateKey(privateKeyPem);
    return publicPem(key.get());
}

KeyFiles writeNewKey(const QString &privateKeyPath)
{
    if (privateKeyPath.trimmed().isEmpty())
        throw StormError(QStringLiteral("没有给出私钥文件名"));
    KeyFiles files{privateKeyPath, publicKeyPathOf(privateKeyPath), {}};
    for (const QString &path : {files.privateKey, files.publicKey}) {
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            throw StormError(QStringLiteral("文件已存在，不会覆盖：%1").arg(shown(path)));
    }

    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        throw StormError(QStringLiteral("无法生成Ed25519密钥"));
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw StormError(QStringLiteral("无法导出私钥"));
    const QByteArray privatePem = bioText(bio.get());
    const QByteArray pem = publicPem(key.get());
    QByteArray raw(32, '\0');
    size_t length = size_t(raw.size());
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &length) != 1
        || length != 32)
        throw StormError(QStringLiteral("无法导出公钥"));
    files.publicBase64 = raw.toBase64();

    writeNewFile(files.privateKey, privatePem, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        writeNewFile(files.publicKey, pem,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    } catch (const StormError &) {
        QFile::remove(files.privateKey);
        throw;
    }
    return files;
}

QByteArray sign(const QByteArray &data, const QByteArray &privateKeyPem)
{
    const PkeyPtr key = readPrivateKey(privateKeyPem);
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    // Ed25519 signs the message itself (no separate digest), in one call.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                          reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size())) != 1
        || length != 64) {
        ERR_clear_error();
        throw StormError(QStringLiteral("签名失败"));
    }
    return signature;
}

QString signPackage(const QString &privateKeyPath, const QString &packagePath)
{
    const QByteArray privatePem = readWhole(privateKeyPath, 64 * 1024);
    const QByteArray package = readWhole(packagePath, UpdateLogic::maxPackageBytes);
    const QByteArray signature = sign(package, privatePem);
    const QByteArray file = signature.toBase64() + '\n';
    // The program's own check, so that no signature leaves here that it would refuse.
    UpdateSignature::verify(package, file, publicKeyOf(privatePem));
    const QString path = signaturePathOf(packagePath);
    TextFile::writeBytes(path, file);
    return path;
}

} // namespace UpdateSigning
