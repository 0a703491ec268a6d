/*
 * Hashes operator passwords with libsodium's crypto_pwhash and checks typed text against either
 * such a hash or an older plain value. sodium_init runs lazily through sodiumReady before any
 * hashing or verifying. store writes the hash to the Admin row inside a transaction, and
 * upgradeAfterLogin uses it to replace a plain or outdated value after a login succeeded.
 */
#include "Passwords.h"

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace passwords {

namespace {
bool sodiumReady()
{
    // A function-local static, so sodium_init runs once on first use and its outcome, failure
    // included, is what every later call sees.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The cost of one hash: libsodium's "interactive" limits, meant for logins.
constexpr unsigned long long OpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t MemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
} // namespace

OpResult hash(const QString &plain, QString *stored)
{
    stored->clear();
    if (plain.isEmpty())
        return OpResult::done();
    if (!sodiumReady())
        return OpResult::fail(u"无法初始化密码加密组件"_s);
    const QByteArray utf8 = plain.toUtf8();
    // libsodium writes a zero-terminated ASCII string of at most this size, which is why
    // fromLatin1 reads it back.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), size_t(utf8.size()), OpsLimit, MemLimit) != 0)
        return OpResult::fail(u"内存不足，无法加密密码"_s);
    *stored = QString::fromLatin1(out);
    return OpResult::done();
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1StringView(crypto_pwhash_STRPREFIX));
}

bool matches(const QString &typed, const QString &stored)
{
    if (!isHash(stored))
        return typed == stored;
    // An empty typed text never matches a hash, since an empty password is stored empty rather
    // than hashed.
    if (!sodiumReady() || typed.isEmpty())
        return false;
    const QByteArray h = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(), size_t(utf8.size())) == 0;
}

OpResult store(Database &db, qint64 userId, const QString &plain)
{
    QString stored;
    if (OpResult r = hash(plain, &stored); !r)
        return r;
    return ops::inTransaction(db, [&]() -> OpResult {
        QVariantList row;
        QString e;
        // RETURNING yields a row only when the UPDATE changed one, so an empty row means no Admin
        // row has this UserID.
        if (!db.fetchRow(u"UPDATE Admin SET Password = ? WHERE UserID = ? RETURNING UserID"_s,
                         SqlArgs{stored, userId}, &row, &e))
            return ops::dbFailure(e);
        if (row.isEmpty())
            return OpResult::fail(u"该操作员已不存在"_s);
        return OpResult::done();
    });
}

OpResult upgradeAfterLogin(Database &db, qint64 userId, const QString &typed, const QString &stored)
{
    if (stored.isEmpty())
        return OpResult::done();
    if (isHash(stored)) {
        const QByteArray h = stored.toLatin1();
        // needs_rehash returns 0 when the hash already uses these limits; if sodium cannot start,
        // the upgrade is skipped rather than failed.
        if (!sodiumReady() || crypto_pwhash_str_needs_rehash(h.constData(), OpsLimit, MemLimit) == 0)
            return OpResult::done();
    }
    return store(db, userId, typed);
}

bool matchesAdministrator(Database &db, const QString &typed, QString *error)
{
    bool found = false;
    const QString stored =
        db.scalar(u"SELECT Password FROM Admin WHERE UserID = 1"_s, SqlArgs{}, &found, error).toString();
    // A missing row leaves found false and refuses any typed text.
    return found && matches(typed, stored);
}

} // namespace passwords
