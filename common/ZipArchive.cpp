#include "common/ZipArchive.h"

#include "common/StormError.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace ZipArchive {
namespace {

QString libzipMessage(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

struct ArchiveCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

// The archive in the bytes, opened for reading; the bytes must outlive it.
ArchivePtr openArchive(const QByteArray &archive)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &error);
    if (!source) {
        const QString why = libzipMessage(&error);
        zip_error_fini(&error);
        throw StormError(QStringLiteral("无法读取压缩包：%1").arg(why));
    }
    ArchivePtr za(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!za) {
        zip_source_free(source);
        const QString why = libzipMessage(&error);
        zip_error_fini(&error);
        throw StormError(QStringLiteral("无法读取压缩包：%1").arg(why));
    }
    zip_error_fini(&error);

    return za;
}

struct FileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

} // namespace

QList<Entry> unpack(const QByteArray &archive, unsigned long long maxBytes)
{
    ArchivePtr za = openArchive(archive);

    // The sizes come from the archive's own directory, which a damaged archive may fill with
    // gigabytes: each is checked against what is left of maxBytes before anything is reserved.
    QList<Entry> entries;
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
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > budget)
            throw StormError(QStringLiteral("无法读取压缩包中的“%1”：文件过大").arg(name));
        budget -= st.size;
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(za.get(), static_cast<zip_uint64_t>(i), 0));
        if (!file)
            throw StormError(QStringLiteral("无法读取压缩包中的“%1”：%2").arg(name, QString::fromLocal8Bit(zip_strerror(za.get()))));
        QByteArray data;
        data.resize(static_cast<qsizetype>(st.size));
        zip_int64_t done = 0;
        while (done < static_cast<zip_int64_t>(st.size)) {
            const zip_int64_t got = zip_fread(file.get(), data.data() + done, st.size - static_cast<zip_uint64_t>(done));
            if (got <= 0)
                throw StormError(QStringLiteral("无法读取压缩包中的“%1”").arg(name));
            done += got;
        }
        // libzip compares the checksum and the size when the end of the data is read: an
        // entry whose data were damaged is refused here instead of being taken as it reads.
        char beyond = 0;
        if (zip_fread(file.get(), &beyond, 1) != 0)
            throw StormError(QStringLiteral("无法读取压缩包中的“%1”：%2").arg(name, QString::fromLocal8Bit(zip_file_strerror(file.get()))));
        entries.append({name, data});
    }
    return entries;
}

namespace {

// An archive being written into memory: entries are added in order, each with UTF-8 name,
// Deflate and a fixed time, and finish() gives the bytes.
class Writer
{
public:
    Writer()
    {
        zip_error_t error;
        zip_error_init(&error);
        m_out = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (!m_out) {
            const QString why = libzipMessage(&error);
            zip_error_fini(&error);
            throw StormError(QStringLiteral("无法创建压缩包：%1").arg(why));
        }
        // Kept past zip_close so that the written archive can be read back from it.
        zip_source_keep(m_out);
        m_za.reset(zip_open_from_source(m_out, ZIP_TRUNCATE, &error));
        if (!m_za) {
            // The reference the archive would have taken over, and the kept one: no destructor
            // runs for a constructor that throws.
            zip_source_free(m_out);
            zip_source_free(m_out);
            const QString why = libzipMessage(&error);
            zip_error_fini(&error);
            throw StormError(QStringLiteral("无法创建压缩包：%1").arg(why));
        }
        zip_error_fini(&error);
    }
    ~Writer()
    {
        m_za.reset();
        zip_source_free(m_out);
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    zip_t *archive() const { return m_za.get(); }

    // The data stays owned by the caller until finish().
    void add(const QString &name, const QByteArray &data)
    {
        zip_source_t *s = zip_source_buffer(m_za.get(), data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        if (!s)
            throw StormError(QStringLiteral("无法写入压缩包：%1").arg(QString::fromLocal8Bit(zip_strerror(m_za.get()))));
        add(name, s);
    }

    // Takes the source over, also when it throws.
    void add(const QString &name, zip_source_t *source)
    {
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index = zip_file_add(m_za.get(), utf8.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            throw StormError(QStringLiteral("无法写入压缩包中的“%1”：%2").arg(name, QString::fromLocal8Bit(zip_strerror(m_za.get()))));
        }
        // Deflate data that comes compressed already is copied as it is.
        if (zip_set_file_compression(m_za.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
            throw StormError(QStringLiteral("无法压缩“%1”：%2").arg(name, QString::fromLocal8Bit(zip_strerror(m_za.get()))));
        // A fixed entry time: the same content gives the same archive, byte for byte.
        zip_file_set_mtime(m_za.get(), static_cast<zip_uint64_t>(index), fixedEntryTime(), 0);
    }

    QByteArray finish()
    {
        if (zip_close(m_za.get()) != 0)
            throw StormError(QStringLiteral("无法创建压缩包：%1").arg(QString::fromLocal8Bit(zip_strerror(m_za.get()))));
        m_za.release(); // closed: nothing left to discard

        if (zip_source_open(m_out) != 0)
            throw StormError(QStringLiteral("无法读取生成的压缩包：%1").arg(libzipMessage(zip_source_error(m_out))));
        zip_source_seek(m_out, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(m_out);
        zip_source_seek(m_out, 0, SEEK_SET);
        QByteArray bytes;
        bytes.resize(static_cast<qsizetype>(size));
        zip_int64_t done = 0;
        while (done < size) {
            const zip_int64_t got = zip_source_read(m_out, bytes.data() + done, static_cast<zip_uint64_t>(size - done));
            if (got <= 0)
                break;
            done += got;
        }
        zip_source_close(m_out);
        if (done != size)
            throw StormError(QStringLiteral("无法读取生成的压缩包"));
        return bytes;
    }

private:
    static std::time_t fixedEntryTime()
    {
        static const std::time_t t = [] {
            std::tm tm{};
            tm.tm_year = 2000 - 1900;
            tm.tm_mon = 0;
            tm.tm_mday = 1;
            tm.tm_isdst = -1;
            return std::mktime(&tm);
        }();
        return t;
    }

    zip_source_t *m_out = nullptr;
    ArchivePtr m_za;
};

} // namespace

QByteArray pack(const QList<Entry> &entries)
{
    Writer writer;
    for (const Entry &e : entries)
        writer.add(e.name, e.data);
    return writer.finish();
}

QByteArray rewrite(const QByteArray &archive, const QList<Entry> &replaced, const QStringList &dropped)
{
    ArchivePtr source = openArchive(archive);
    // Declared after the source: the written archive is closed before the source it copies from.
    Writer writer;
    QStringList placed;
    const zip_int64_t count = zip_get_num_entries(source.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(source.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0)
            throw StormError(QStringLiteral("无法读取压缩包：%1").arg(QString::fromLocal8Bit(zip_strerror(source.get()))));
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')) || dropped.contains(name))
            continue;
        const auto replacement = std::find_if(replaced.begin(), replaced.end(), [&](const Entry &e) { return e.name == name; });
        if (replacement != replaced.end()) {
            writer.add(name, replacement->data);
            placed.append(name);
            continue;
        }
        // A whole Deflate entry is copied without being inflated; any other is read out and
        // compressed anew.
        const bool deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE;
        zip_source_t *copy = zip_source_zip(writer.archive(), source.get(), static_cast<zip_uint64_t>(i), 0, 0, deflated ? -1 : 0);
        if (!copy)
            throw StormError(QStringLiteral("无法读取压缩包中的“%1”：%2").arg(name, QString::fromLocal8Bit(zip_strerror(writer.archive()))));
        writer.add(name, copy);
    }
    for (const Entry &e : replaced)
        if (!placed.contains(e.name))
            writer.add(e.name, e.data);
    return writer.finish();
}

} // namespace ZipArchive
