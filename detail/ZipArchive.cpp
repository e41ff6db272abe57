/*
 * Unpacks an in-memory zip archive into named byte entries and packs entries back into an
 * in-memory zip, both through libzip buffer sources. unpack opens a read-only archive over the
 * caller's bytes, skips folder entries, checks each declared size against a shrinking byte budget
 * and then reads each file in full. pack writes into an empty buffer source that is kept alive
 * past zip_close, then reads the finished archive back out of it. Every failure becomes a
 * StormError carrying libzip's message, and ArchiveCloser discards an open archive when a throw
 * leaves the scope.
 */
#include "detail/ZipArchive.h"

#include <ctime>

#include "shell/StormError.h"

#include <zip.h>

#include <cstdio>
#include <memory>

namespace ZipArchive {
namespace {

// The caller still owns the error and must finish it after taking the text.
QString libzipMessage(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

struct ArchiveCloser {
    // zip_discard drops the archive without writing anything, so a throw part-way through either
    // function leaves no half-built archive behind.
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

struct FileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

} // namespace

QList<Entry> unpack(const QByteArray &archive, unsigned long long maxBytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0 the source borrows archive's bytes without freeing them; the bytes outlive za
    // because za ends with this call.
    zip_source_t *source = zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &error);
    if (!source) {
        const QString why = libzipMessage(&error);
        zip_error_fini(&error);
        throw StormError(QStringLiteral("无法读取压缩包：%1").arg(why));
    }
    ArchivePtr za(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!za) {
        // A failed open leaves the source with the caller, so it is freed here; after a successful
        // open the archive owns it.
        zip_source_free(source);
        const QString why = libzipMessage(&error);
        zip_error_fini(&error);
        throw StormError(QStringLiteral("无法读取压缩包：%1").arg(why));
    }
    zip_error_fini(&error);

    // The sizes come from the archive's own directory, which a damaged archive may fill with
    // gigabytes: each is checked against what is left of maxBytes before anything is reserved.
    QList<Entry> entries;
    // The budget shrinks by each entry's size: with maxBytes 100 and entries of 60 and 50, the
    // first leaves 40 and the second, 50 > 40, throws.
    zip_uint64_t budget = maxBytes;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0)
            throw StormError(QStringLiteral("无法读取压缩包：%1").arg(QString::fromLocal8Bit(zip_strerror(za.get()))));
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')))
            continue;
        // A size libzip cannot state is refused like an oversized one rather than read with an
        // unknown length.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > budget)
            throw StormError(QStringLiteral("无法读取压缩包中的“%1”：文件过大").arg(name));
        budget -= st.size;
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(za.get(), static_cast<zip_uint64_t>(i), 0));
        if (!file)
            throw StormError(QStringLiteral("无法读取压缩包中的“%1”：%2").arg(name, QString::fromLocal8Bit(zip_strerror(za.get()))));
        QByteArray data;
        data.resize(static_cast<qsizetype>(st.size));
        zip_int64_t done = 0;
        // zip_fread may return fewer bytes than asked, so reading loops until the declared size is
        // filled; a result of 0 or below throws instead of returning short data.
        while (done < static_cast<zip_int64_t>(st.size)) {
            const zip_int64_t got = zip_fread(file.get(), data.data() + done, st.size - static_cast<zip_uint64_t>(done));
            if (got <= 0)
                throw StormError(QStringLiteral("无法读取压缩包中的“%1”").arg(name));
            done += got;
        }
        entries.append({name, data});
    }
    return entries;
}

QByteArray pack(const QList<Entry> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out) {
        const QString why = libzipMessage(&error);
        zip_error_fini(&error);
        throw StormError(QStringLiteral("无法创建压缩包：%1").arg(why));
    }
    // Kept past zip_close so that the written archive can be read back from it.
    zip_source_keep(out);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> outGuard(out, &zip_source_free);
    // ZIP_TRUNCATE starts the archive empty whatever the buffer held.
    ArchivePtr za(zip_open_from_source(out, ZIP_TRUNCATE, &error));
    if (!za) {
        zip_source_free(out); // the reference the archive would have taken over
        const QString why = libzipMessage(&error);
        zip_error_fini(&error);
        throw StormError(QStringLiteral("无法创建压缩包：%1").arg(why));
    }
    zip_error_fini(&error);

    const auto fixedEntryTime = [] {
        std::tm t{};
        t.tm_year = 2000 - 1900;
        t.tm_mon = 0;
        t.tm_mday = 1;
        t.tm_isdst = -1;
        return std::mktime(&t);
    };
    for (const Entry &e : entries) {
        const QByteArray name = e.name.toUtf8();
        // The data stays owned by `entries`, which outlives zip_close below.
        zip_source_t *s = zip_source_buffer(za.get(), e.data.constData(), static_cast<zip_uint64_t>(e.data.size()), 0);
        if (!s)
            throw StormError(QStringLiteral("无法写入压缩包：%1").arg(QString::fromLocal8Bit(zip_strerror(za.get()))));
        // With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry instead of failing, so
        // the last entry of that name is the one written.
        const zip_int64_t index = zip_file_add(za.get(), name.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // A source that zip_file_add refused still belongs to the caller, so it is freed here.
            zip_source_free(s);
            throw StormError(QStringLiteral("无法写入压缩包中的“%1”：%2").arg(e.name, QString::fromLocal8Bit(zip_strerror(za.get()))));
        }
        if (zip_set_file_compression(za.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
            throw StormError(QStringLiteral("无法压缩“%1”：%2").arg(e.name, QString::fromLocal8Bit(zip_strerror(za.get()))));
        // A fixed entry time: the same table gives the same workbook, byte for byte.
        zip_file_set_mtime(za.get(), static_cast<zip_uint64_t>(index), fixedEntryTime(), 0);
    }
    if (zip_close(za.get()) != 0)
        throw StormError(QStringLiteral("无法创建压缩包：%1").arg(QString::fromLocal8Bit(zip_strerror(za.get()))));
    // A successful zip_close has already freed the archive, so the pointer is released to keep
    // ArchiveCloser from discarding it a second time.
    za.release(); // closed: nothing left to discard

    // The kept source now holds the written archive and is opened again to read it from the start.
    if (zip_source_open(out) != 0)
        throw StormError(QStringLiteral("无法读取生成的压缩包：%1").arg(libzipMessage(zip_source_error(out))));
    zip_source_seek(out, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(out);
    zip_source_seek(out, 0, SEEK_SET);
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(size));
    zip_int64_t done = 0;
    while (done < size) {
        const zip_int64_t got = zip_source_read(out, bytes.data() + done, static_cast<zip_uint64_t>(size - done));
        // A short read only stops the loop; the size check comes after zip_source_close so the
        // source is closed on both paths.
        if (got <= 0)
            break;
        done += got;
    }
    zip_source_close(out);
    if (done != size)
        throw StormError(QStringLiteral("无法读取生成的压缩包"));
    return bytes;
}

} // namespace ZipArchive
