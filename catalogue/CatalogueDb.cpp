#include "catalogue/CatalogueDb.h"

#include "common/StormError.h"

#include <QHash>
#include <QRegularExpression>

// The codec API (sqlite3_key) is only declared when this is set.
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

namespace {

// The connection as the settings describe it. Anything not named keeps the default here.
struct ConnectionSettings {
    QString database;
    QString cipher;           // SQLCipher cipher name, empty for a plain file
    QByteArray password;      // UTF-8 key bytes; never shown anywhere
    int kdfIter = 0;          // 0: library default
    qint64 cacheSize = 0;     // 0: library default
    bool cacheSizeSet = false;
    QList<QPair<QString, QString>> pragmas; // from SQLiteAdvanced, applied as given
    QString lockingMode;
    // OpenMode=ReadOnly or ReadWrite drops the create flag, so a file that does not exist then
    // fails to open instead of being made.
    int openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    QString encoding = QStringLiteral("UTF-8");
};

// sqlite3_open_v2 leaves the handle null only when it could not allocate it, hence the fallback
// text.
QString libraryMessage(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

bool isPlainWord(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_\\-]+$"));
    return word.match(text).hasMatch();
}

// "aes-256" as the connection setting names it; SQLCipher wants the mode spelled out.
QString cipherFor(const QString &encrypt)
{
    // Case and outer blanks are ignored: " AES-256 " becomes "aes-256", and then "aes-256-cbc";
    // "aes-128-ofb" is kept as given; "aes-512" or "des" throws.
    const QString value = encrypt.trimmed().toLower();
    if (value.isEmpty() || value == QLatin1String("no"))
        return {};
    static const QRegularExpression short_(QStringLiteral("^aes-(128|192|256)$"));
    static const QRegularExpression full(QStringLiteral("^aes-(128|192|256)-(cbc|cfb|ofb)$"));
    if (short_.match(value).hasMatch())
        return value + QStringLiteral("-cbc");
    if (full.match(value).hasMatch())
        return value;
    throw StormError(QStringLiteral("Unsupported encryption: %1").arg(encrypt));
}

// Each line is split at its first '=', so a password may itself contain '='. Lines without '=' are
// skipped, and a later line with the same name replaces what an earlier one set.
ConnectionSettings parseSettings(const QStringList &settings)
{
    ConnectionSettings s;
    bool encryptGiven = false;
    for (const QString &line : settings) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower();
        // Not trimmed here: Database and Password keep their blanks as written, while the numeric
        // and mode settings trim their own values.
        const QString value = line.mid(eq + 1);
        if (name == QLatin1String("database")) {
            s.database = value;
        } else if (name == QLatin1String("encrypt")) {
            // An unsupported word throws here, before any file is opened.
            s.cipher = cipherFor(value);
            encryptGiven = true;
        } else if (name == QLatin1String("password")) {
            s.password = value.toUtf8();
        } else if (name == QLatin1String("kdfiter")) {
            bool ok = false;
            const int rounds = value.trimmed().toInt(&ok);
            if (ok && rounds > 0)
                s.kdfIter = rounds;
        } else if (name == QLatin1String("cachesize")) {
            bool ok = false;
            const qint64 pages = value.trimmed().toLongLong(&ok);
            if (ok) {
                s.cacheSize = pages;
                s.cacheSizeSet = true;
            }
        } else if (name == QLatin1String("sqliteadvanced")) {
            // One or more "name=value" pragmas, separated by ";".
            for (const QString &part : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const qsizetype peq = part.indexOf(QLatin1Char('='));
                if (peq < 0)
                    continue;
                const QString pragma = part.left(peq).trimmed();
                const QString pvalue = part.mid(peq + 1).trimmed();
                if (isPlainWord(pragma) && isPlainWord(pvalue))
                    s.pragmas.append({pragma, pvalue});
            }
        } else if (name == QLatin1String("lockingmod") || name == QLatin1String("lockingmode")) {
            const QString mode = value.trimmed().toLower();
            if (mode == QLatin1String("exclusive"))
                s.lockingMode = QStringLiteral("EXCLUSIVE");
            else if (mode == QLatin1String("normal"))
                s.lockingMode = QStringLiteral("NORMAL");
        } else if (name == QLatin1String("openmode")) {
            // An unknown mode word keeps the flags as they stood, whether the default or those set
            // by an earlier OpenMode line.
            const QString mode = value.trimmed().toLower();
            if (mode == QLatin1String("readonly")) {
                s.openFlags = SQLITE_OPEN_READONLY;
            } else if (mode == QLatin1String("readwrite")) {
                s.openFlags = SQLITE_OPEN_READWRITE;
            } else if (mode == QLatin1String("createutf16")) {
                s.openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
                s.encoding = QStringLiteral("UTF-16");
            } else if (mode == QLatin1String("createutf8")) {
                s.openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
                s.encoding = QStringLiteral("UTF-8");
            }
        }
        // DriverID (always SQLite here), DateTimeFormat (no date columns are read) and
        // StringFormat (texts always arrive as QString) need nothing; unknown names neither.
    }
    // A password without an Encrypt setting still means the default cipher.
    if (!encryptGiven && !s.password.isEmpty())
        s.cipher = QStringLiteral("aes-256-cbc");
    return s;
}

} // namespace

// `stmt` is either one of the cached statements (stmtCached true), which the cache owns, or a
// one-off statement owned by the cursor alone.
struct CatalogueDb::Impl {
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    bool stmtCached = false; // stmt belongs to `prepared` and is reset, not finalized
    // Starts true, so eof() reports the end before any open().
    bool atEnd = true;
    QHash<QString, int> columnIndex; // case-folded name -> first column of that name

    // Read statements are compiled once and kept: the calculation asks the same questions
    // with new parameters on every key release. A statement left is always reset, so no
    // read stays open between two calls.
    struct Prepared {
        sqlite3_stmt *stmt = nullptr;
        QHash<QString, int> columnIndex;
    };
    QHash<QString, Prepared> prepared;
    // When the cache is full, open() finalizes and forgets every cached statement at once instead
    // of dropping one of them.
    static constexpr qsizetype maxPrepared = 64;

    // Ends the current result only. A cached statement goes back to the cache reset and with its
    // bindings cleared, ready for its next open(); a one-off statement is destroyed. open() calls
    // it first, and again on each failure inside it.
    void finalize()
    {
        if (stmt) {
            if (stmtCached) {
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
            } else {
                sqlite3_finalize(stmt);
            }
        }
        stmt = nullptr;
        stmtCached = false;
        atEnd = true;
        columnIndex.clear();
    }

    // finalize() runs first, so a current cached statement is only reset there and is then
    // finalized exactly once by the loop.
    void dropPrepared()
    {
        finalize();
        for (const Prepared &p : std::as_const(prepared))
            sqlite3_finalize(p.stmt);
        prepared.clear();
    }

    // Runs a statement that returns nothing we need (pragmas, the key check).
    void exec(const char *sql)
    {
        char *error = nullptr;
        // The error text from sqlite3_exec is allocated by SQLite and must be released with
        // sqlite3_free, which accepts null.
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = error ? QString::fromUtf8(error) : libraryMessage(db);
            sqlite3_free(error);
            throw StormError(message);
        }
    }

    void step()
    {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            atEnd = false;
        } else if (rc == SQLITE_DONE) {
            atEnd = true;
        } else {
            // The message is read before finalize(), because resetting or destroying the statement
            // can replace the connection's error text.
            const QString message = libraryMessage(db);
            finalize();
            throw StormError(message);
        }
    }

    // Both the missing result and an unknown name throw. A known name on a finished result still
    // returns its index, and readable() then makes the readers give empty values.
    int indexOf(const QString &column) const
    {
        if (!stmt)
            throw StormError(QStringLiteral("Field '%1' not found").arg(column));
        const auto it = columnIndex.constFind(column.toCaseFolded());
        if (it == columnIndex.cend())
            throw StormError(QStringLiteral("Field '%1' not found").arg(column));
        return it.value();
    }

    // False when there is no value to read: no result, past the end, or a bad index.
    bool readable(int column) const
    {
        return stmt && !atEnd && column >= 0 && column < sqlite3_column_count(stmt);
    }

    QString textAt(int column) const
    {
        if (!readable(column))
            return {};
        // sqlite3_column_text gives null for a NULL value, which then reads as the empty text. The
        // byte count is taken after the text call, as SQLite requires, so it matches the UTF-8
        // bytes just returned.
        const auto *chars = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        if (!chars)
            return {};
        return QString::fromUtf8(chars, sqlite3_column_bytes(stmt, column));
    }
};

CatalogueDb::CatalogueDb() : d(std::make_unique<Impl>()) {}

CatalogueDb::~CatalogueDb()
{
    close();
}

// The earlier connection and its statements are released first, so a failure leaves the object
// closed. Settings are parsed before any file is touched, so an unsupported Encrypt value throws
// without opening anything.
void CatalogueDb::connect(const QStringList &settings)
{
    close();
    const ConnectionSettings s = parseSettings(settings);
    if (s.database.isEmpty())
        throw StormError(QStringLiteral("No database file given"));

    // One full open. The key, cipher and rounds must be set before the first read, because
    // SQLCipher derives the key when the file is first accessed. Any failure after the handle is
    // stored closes everything through close(), so a second attempt starts from nothing.
    const auto attempt = [&](int kdfIter) {
        sqlite3 *db = nullptr;
        const QByteArray path = s.database.toUtf8();
        // A failed open may still return a handle that carries the message; it is read first and
        // the handle is closed.
        const int rc = sqlite3_open_v2(path.constData(), &db, s.openFlags, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = libraryMessage(db);
            sqlite3_close(db);
            throw StormError(message);
        }
        d->db = db;
        try {
            if (!s.cipher.isEmpty()) {
                if (sqlite3_key(db, s.password.constData(), int(s.password.size())) != SQLITE_OK)
                    throw StormError(libraryMessage(db));
                // The cipher name can only come from cipherFor's fixed patterns or the default, so
                // quoting it is enough.
                d->exec(QByteArray("PRAGMA cipher = '" + s.cipher.toLatin1() + "'").constData());
                if (kdfIter > 0)
                    d->exec(QByteArray("PRAGMA kdf_iter = " + QByteArray::number(kdfIter)).constData());
            }
            // The first read of the file: a wrong key or a damaged header fails here.
            d->exec("SELECT count(*) FROM sqlite_master");
            if (s.cacheSizeSet)
                d->exec(QByteArray("PRAGMA cache_size = " + QByteArray::number(s.cacheSize)).constData());
            for (const auto &[pragma, value] : s.pragmas)
                d->exec(QByteArray("PRAGMA " + pragma.toLatin1() + " = " + value.toLatin1()).constData());
            if (!s.lockingMode.isEmpty())
                d->exec(QByteArray("PRAGMA locking_mode = " + s.lockingMode.toLatin1()).constData());
            // Only takes effect on a new, empty file; an existing file keeps its encoding.
            d->exec(QByteArray("PRAGMA encoding = '" + s.encoding.toLatin1() + "'").constData());
        } catch (...) {
            close();
            throw;
        }
    };

    // With no positive KdfIter, or no cipher, one attempt is made with the library's default
    // rounds.
    if (s.kdfIter <= 0 || s.cipher.isEmpty()) {
        attempt(0);
        return;
    }
    try {
        // Example: with KdfIter=256 on a file keyed with the default rounds, the probe fails,
        // close() runs, and attempt(0) reopens without kdf_iter. If the retry fails too, its error
        // is the one that propagates.
        attempt(s.kdfIter);
    } catch (const StormError &) {
        // A file keyed with the default rounds (an older build's catalogue) still opens;
        // a wrong key or a damaged file fails again and reports as before.
        attempt(0);
    }
}

// Statements are released before the connection, because sqlite3_close refuses a handle that still
// has unfinalized statements. A second call finds nothing left to release.
void CatalogueDb::close()
{
    d->dropPrepared();
    if (d->db)
        sqlite3_close(d->db);
    d->db = nullptr;
}

bool CatalogueDb::isOpen() const
{
    return d->db != nullptr;
}

// Only read-only statements that take parameters are cached, keyed by their exact SQL text. Writes
// and texts without parameters are compiled on every call and destroyed by the next finalize().
void CatalogueDb::open(const QString &sql, const QVariantList &params)
{
    d->finalize();
    if (!d->db)
        throw StormError(QStringLiteral("Database is not open"));

    sqlite3_stmt *stmt = nullptr;
    // A cached statement has already passed the one-statement check and kept its column map, so
    // nothing is compiled again.
    const auto known = d->prepared.constFind(sql);
    if (known != d->prepared.cend()) {
        stmt = known->stmt;
        d->stmt = stmt;
        d->stmtCached = true;
        d->columnIndex = known->columnIndex;
    } else {
        const QByteArray utf8 = sql.toUtf8();
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(d->db, utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK) {
            const QString message = libraryMessage(d->db);
            sqlite3_finalize(stmt);
            throw StormError(message);
        }
        // An empty or comment-only text compiles to no statement and leaves nothing to free.
        if (!stmt)
            throw StormError(QStringLiteral("No SQL statement to run"));
        d->stmt = stmt;

        // One statement per text: whatever follows the first one would silently not run.
        // Blanks and comments after it are fine; they compile to no statement.
        if (tail && *tail) {
            sqlite3_stmt *second = nullptr;
            const int rc = sqlite3_prepare_v2(d->db, tail, -1, &second, nullptr);
            // A compile error in the remainder also counts as more text: "SELECT 1; junk" is
            // refused, while "SELECT 1; -- note" is accepted.
            const bool more = rc != SQLITE_OK || second != nullptr;
            sqlite3_finalize(second);
            if (more) {
                d->finalize();
                throw StormError(QStringLiteral("Only one SQL statement can be run at a time"));
            }
        }

        const int columns = sqlite3_column_count(stmt);
        // Duplicate names map to their first column: in "SELECT a.id, b.id", the name "id" reads
        // column 0, and the second column is reachable only by index.
        for (int i = 0; i < columns; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i)).toCaseFolded();
            if (!d->columnIndex.contains(name))
                d->columnIndex.insert(name, i);
        }
        if (sqlite3_stmt_readonly(stmt) && sqlite3_bind_parameter_count(stmt) > 0) {
            // The new statement is not in the cache yet, so clearing the cache does not touch it.
            if (d->prepared.size() >= Impl::maxPrepared) {
                for (const Impl::Prepared &p : std::as_const(d->prepared))
                    sqlite3_finalize(p.stmt);
                d->prepared.clear();
            }
            d->prepared.insert(sql, {stmt, d->columnIndex});
            d->stmtCached = true;
        }
    }

    // Checked for cached statements too. On a mismatch, finalize() only resets a cached statement,
    // so it stays usable for a later call.
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != params.size()) {
        d->finalize();
        throw StormError(QStringLiteral("The SQL text takes %1 parameters, %2 given").arg(expected).arg(params.size()));
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        int rc = SQLITE_OK;
        // A null variant binds NULL whatever its type, before the type is looked at.
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(stmt, i + 1);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            // Every integer type, and bool as 0 or 1, binds as a 64-bit integer.
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
            break;
        default: {
            const QByteArray text = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because `text` is destroyed at the end
            // of this block.
            rc = sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK) {
            const QString message = libraryMessage(d->db);
            d->finalize();
            throw StormError(message);
        }
    }

    // Steps to the first row; an empty result makes eof() true right away.
    d->step();
}

bool CatalogueDb::eof() const
{
    return d->atEnd;
}

void CatalogueDb::next()
{
    // The guard keeps next() from stepping a statement that has already reached its end, so
    // repeated calls after eof() change nothing.
    if (d->stmt && !d->atEnd)
        d->step();
}

QString CatalogueDb::text(const QString &column) const
{
    return d->textAt(d->indexOf(column));
}

QString CatalogueDb::text(int column) const
{
    return d->textAt(column);
}

bool CatalogueDb::isNull(const QString &column) const
{
    const int index = d->indexOf(column);
    // A column index outside the current row, such as one read after the last row, also reports
    // NULL.
    return !d->readable(index) || sqlite3_column_type(d->stmt, index) == SQLITE_NULL;
}

qint64 CatalogueDb::integer(const QString &column) const
{
    const int index = d->indexOf(column);
    // SQLite converts NULL to 0, and past the end readable() also gives 0, so callers cannot tell
    // these cases apart from a stored 0 without isNull().
    return d->readable(index) ? sqlite3_column_int64(d->stmt, index) : 0;
}

double CatalogueDb::real(const QString &column) const
{
    const int index = d->indexOf(column);
    return d->readable(index) ? sqlite3_column_double(d->stmt, index) : 0.0;
}

int CatalogueDb::columnCount() const
{
    return d->stmt ? sqlite3_column_count(d->stmt) : 0;
}

QString CatalogueDb::columnName(int column) const
{
    if (!d->stmt || column < 0 || column >= sqlite3_column_count(d->stmt))
        return {};
    return QString::fromUtf8(sqlite3_column_name(d->stmt, column));
}

bool CatalogueDb::hasColumn(const QString &column) const
{
    // Never throws, unlike the field readers. The map is emptied by finalize(), so after a failed
    // open() every name gives false.
    return d->columnIndex.contains(column.toCaseFolded());
}
