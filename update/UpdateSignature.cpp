#include "update/UpdateSignature.h"

#include "common/StormError.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <optional>

namespace UpdateSignature {

namespace {

constexpr int keyBytes = 32;
constexpr int signatureBytes = 64;

struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

StormError badKey()
{
    return StormError(QStringLiteral("升级包的验证公钥无效，不能安装升级"));
}

// Strict base64: only the alphabet, padding and blanks between lines.
std::optional<QByteArray> strictBase64(const QByteArray &text)
{
    QByteArray compact;
    for (const char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n')
            continue;
        compact.append(ch);
    }
    if (compact.isEmpty())
        return std::nullopt;
    const auto result = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

PkeyPtr keyFromRaw(const QByteArray &raw)
{
    return PkeyPtr(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                               reinterpret_cast<const unsigned char *>(raw.constData()),
                                               size_t(raw.size())));
}

} // namespace

void requireKey(const QByteArray &keyText)
{
    if (keyText.trimmed().isEmpty())
        throw StormError(QStringLiteral("程序没有设置升级包的验证公钥（STORM_UPDATE_PUBLIC_KEY），不能安装升级"));
}

QByteArray parsePublicKey(const QByteArray &keyText)
{
    requireKey(keyText);
    const QByteArray text = keyText.trimmed();
    if (text.startsWith("-----BEGIN")) {
        std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(text.constData(), int(text.size())));
        if (!bio)
            throw badKey();
        PkeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
        if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
            throw badKey();
        QByteArray raw(keyBytes, '\0');
        size_t length = size_t(raw.size());
        if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &length) != 1
            || length != size_t(keyBytes))
            throw badKey();
        return raw;
    }
    const auto raw = strictBase64(text);
    if (!raw || raw->size() != keyBytes || !keyFromRaw(*raw))
        throw badKey();
    return *raw;
}

QByteArray parseSignature(const QByteArray &signatureFile)
{
    if (signatureFile.trimmed().isEmpty())
        throw StormError(QStringLiteral("升级包没有签名，已拒绝安装"));
    if (signatureFile.size() == signatureBytes)
        return signatureFile;
    const auto decoded = strictBase64(signatureFile);
    if (!decoded || decoded->size() != signatureBytes)
        throw StormError(QStringLiteral("升级包的签名已损坏，已拒绝安装"));
    return *decoded;
}

void verify(const QByteArray &data, const QByteArray &signatureFile, const QByteArray &keyText)
{
    const QByteArray raw = parsePublicKey(keyText);
    const QByteArray signature = parseSignature(signatureFile);
    PkeyPtr key = keyFromRaw(raw);
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!key || !ctx)
        throw badKey();
    // Ed25519 signs the message itself (no separate digest), in one call.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw badKey();
    const int result = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                        size_t(signature.size()),
                                        reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    ERR_clear_error(); // a failed check leaves entries in OpenSSL's per-thread error queue
    if (result != 1)
        throw StormError(QStringLiteral("升级包的签名不符，升级包可能被篡改，已拒绝安装"));
}

} // namespace UpdateSignature
