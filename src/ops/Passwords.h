#pragma once
#include "OpResult.h"

#include <QString>

// Operator passwords are kept as salted slow hashes (Argon2id through libsodium),
// never as the text typed. An empty password stays empty: there is nothing to
// hide, and the login can still tell the operator that none is set. Databases
// from before the hashing hold plain passwords; those are compared as they are
// and replaced by their hash at the operator's first successful login.
namespace passwords {

// The text to store for a password: empty for an empty password, else its hash.
// Fails only when the machine cannot spare the memory the hash needs.
OpResult hash(const QString &plain, QString *stored);
// Whether the stored text is one of our hashes (rather than an old plain password).
bool isHash(const QString &stored);
// Whether the typed text is the password behind the stored text: a hash is
// verified, a plain password compared exactly (case and blanks count).
bool matches(const QString &typed, const QString &stored);

// Stores the hash of `plain` as the password of the Admin row with this key.
OpResult store(Database &db, qint64 userId, const QString &plain);
// After a successful login with `typed`: a plain (or outdated) stored password
// is replaced by a fresh hash. Nothing happens to an empty or current one.
OpResult upgradeAfterLogin(Database &db, qint64 userId, const QString &typed, const QString &stored);
// Whether `typed` is the password of the super administrator (UserID 1), which
// also unlocks the card-password checks.
bool matchesAdministrator(Database &db, const QString &typed, QString *error = nullptr);

} // namespace passwords
