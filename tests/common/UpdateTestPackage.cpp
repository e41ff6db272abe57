/*
 * Builds update packages and signatures for tests. Ed25519 keys come from the PEM files in the
 * test data and sign through OpenSSL. buildZip runs the external zip program over files written to
 * a temporary folder. The other functions patch little-endian fields of the finished archive, each
 * in a copy of its input. Entries are found by walking the central directory from the
 * end-of-central-directory record. Failures in buildZip and the entry lookup are reported with
 * QTest::qFail, so they belong inside a running test.
 */
#include "UpdateTestPackage.h"

#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace UpdateTestPackage {

namespace {

// Deleter so that a key read or generated is freed on every return path.
struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray signWith(EVP_PKEY *key, const QByteArray &data)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // An Ed25519 signature is 64 bytes; length is cut to what EVP_DigestSign reports, and any
    // failure gives an empty array. The null digest in the init is what Ed25519 takes, since it
    // hashes the message itself.
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1
        || EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                          reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size())) != 1)
        return {};
    signature.resize(qsizetype(length));
    return signature;
}

// No bounds check: the caller must make sure that two bytes lie at the offset.
quint16 read16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Byte by byte: the callers check the bounds, which gcc cannot follow through a pointer
// into the array (it warns of reading past an empty array's one byte).
quint32 read32(const QByteArray &b, qsizetype at)
{
    return quint32(quint8(b.at(at))) | quint32(quint8(b.at(at + 1))) << 8 | quint32(quint8(b.at(at + 2))) << 16
        | quint32(quint8(b.at(at + 3))) << 24;
}

} // namespace

QString privateKeyPath()
{
    return TestPaths::testData(QStringLiteral("update/test_update_private.pem"));
}

QByteArray publicKeyPem()
{
    return readFile(TestPaths::testData(QStringLiteral("update/test_update_public.pem")));
}

QByteArray publicKeyBase64()
{
    const QByteArray pem = publicKeyPem();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    PkeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A raw Ed25519 public key is 32 bytes; a key that cannot be read or exported gives an empty
    // array.
    QByteArray raw(32, '\0');
    size_t length = 32;
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &length) != 1)
        return {};
    return raw.toBase64();
}

QByteArray sign(const QByteArray &data)
{
    const QByteArray pem = readFile(privateKeyPath());
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    return key ? signWith(key.get(), data) : QByteArray();
}

QByteArray signWithOtherKey(const QByteArray &data, QByteArray *otherPublicKeyPem)
{
    // A new key for each call, so the signature verifies only against the PEM handed back.
    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        return {};
    if (otherPublicKeyPem) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), key.get());
        char *text = nullptr;
        // The length comes from the memory BIO and text points into its buffer, so it is copied
        // out before the BIO is freed at the end of the scope.
        const long size = BIO_get_mem_data(bio.get(), &text);
        *otherPublicKeyPem = QByteArray(text, qsizetype(size));
    }
    return signWith(key.get(), data);
}

QByteArray buildZip(const QList<File> &files)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        QTest::qFail("no temporary folder for the package", __FILE__, __LINE__);
        return {};
    }
    QStringList names;
    for (const File &f : files) {
        const QString path = dir.filePath(f.path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The link keeps its target exactly as given; zip's -y then stores the link itself rather
        // than what it points to.
        if (!f.linkTarget.isEmpty()) {
            QFile::link(f.linkTarget, path);
        } else {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)) {
                QTest::qFail(qPrintable(QStringLiteral("cannot write %1").arg(path)), __FILE__, __LINE__);
                return {};
            }
            file.write(f.content);
            file.close();
            // Fixed modes (0644, or 0755 for executables), so the archive does not depend on the
            // umask of the test run.
            QFile::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::ReadOther;
            if (f.executable)
                permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
            file.setPermissions(permissions);
        }
        names.append(f.path);
    }
    QProcess zip;
    zip.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A UTF-8 locale for zip, whatever locale the test itself runs under, for the non-ASCII entry
    // names.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    zip.setProcessEnvironment(environment);
    // -q quiet, -r into folders, -y links stored as links, -X without extra file attributes;
    // entries follow the order of the names.
    zip.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"),
                                                 QStringLiteral("-X"), QStringLiteral("package.zip")}
                                         + names);
    if (!zip.waitForFinished(60000) || zip.exitStatus() != QProcess::NormalExit || zip.exitCode() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("zip failed: %1").arg(QString::fromLocal8Bit(zip.readAllStandardError()))),
                     __FILE__, __LINE__);
        return {};
    }
    return readFile(dir.filePath(QStringLiteral("package.zip")));
}

namespace {

// Calls visit(offset) for each central directory header of the archive, in directory order.
template<typename Visit>
void forEachCentralHeader(const QByteArray &zip, Visit visit)
{
    // The end record is at least 22 bytes; the entry count sits at offset 10 and the directory's
    // start at offset 16.
    const qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0 || eocd + 22 > zip.size())
        return;
    const quint16 count = read16(zip, eocd + 10);
    qsizetype at = qsizetype(read32(zip, eocd + 16));
    for (quint16 i = 0; i < count && at + 46 <= zip.size(); ++i) {
        if (read32(zip, at) != 0x02014b50)
            break;
        visit(at);
        // A central header has 46 fixed bytes followed by name, extra field and comment, whose
        // lengths sit at 28, 30 and 32. A 5-byte name with no extra or comment advances 51 bytes.
        at += 46 + read16(zip, at + 28) + read16(zip, at + 30) + read16(zip, at + 32);
    }
}

} // namespace

QByteArray markNamesUtf8(const QByteArray &zip)
{
    QByteArray result = zip;
    forEachCentralHeader(zip, [&](qsizetype at) {
        // Bit 11 (0x0800) lies at offset 8 of a central header and at offset 6 of the local
        // header. The central header gives the local header's position at offset 42.
        const quint16 flags = read16(result, at + 8) | 0x0800;
        qToLittleEndian<quint16>(flags, result.data() + at + 8);
        const qsizetype local = qsizetype(read32(result, at + 42));
        if (local + 30 <= result.size() && read32(result, local) == 0x04034b50)
            qToLittleEndian<quint16>(read16(result, local + 6) | 0x0800, result.data() + local + 6);
    });
    return result;
}

namespace {

// Writes a 32-bit field at `offset` of the central header of the entry `name`.
QByteArray setCentralField(const QByteArray &zip, const QByteArray &name, int offset, quint32 value)
{
    QByteArray result = zip;
    bool found = false;
    forEachCentralHeader(zip, [&](qsizetype at) {
        // The name is compared byte for byte with the bytes right after the fixed part of the
        // header.
        if (zip.mid(at + 46, read16(zip, at + 28)) != name)
            return;
        qToLittleEndian<quint32>(value, result.data() + at + offset);
        found = true;
    });
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("no entry %1").arg(QString::fromUtf8(name))), __FILE__, __LINE__);
    return result;
}

} // namespace

QByteArray claimSize(const QByteArray &zip, const QByteArray &name, quint32 size)
{
    // The uncompressed size is the 32-bit field at offset 24 of the central header.
    return setCentralField(zip, name, 24, size);
}

QByteArray claimChecksum(const QByteArray &zip, const QByteArray &name, quint32 crc)
{
    // The CRC-32 is the field at offset 16 of the central header.
    return setCentralField(zip, name, 16, crc);
}

QByteArray renameEntry(const QByteArray &zip, const QByteArray &from, const QByteArray &to)
{
    if (from.size() != to.size()) {
        QTest::qFail("renameEntry needs names of equal length", __FILE__, __LINE__);
        return zip;
    }
    QByteArray result = zip;
    // Equal lengths keep every length and offset field valid. The replace reaches every matching
    // byte run in the archive, stored file data included.
    result.replace(from, to);
    return result;
}

} // namespace UpdateTestPackage
