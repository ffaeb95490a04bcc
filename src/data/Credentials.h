#pragma once

#include <QByteArray>
#include <QString>

class Settings;

// The login credentials: a user name and a salted Argon2id hash of the password, both kept in the
// settings. The password itself is never stored; it is only hashed or checked against the hash.
namespace Credentials {
// A login is asked for: the user name or the password hash is present (with only one, no login passes).
bool configured(const Settings& settings);
QString user(const Settings& settings);
// True when the password matches the stored hash; false when none is stored or it is unreadable.
bool passwordMatches(const Settings& settings, const QString& password);
// Stores the user name and the hash of the password (the caller syncs the settings). Throws
// DataError when the hash cannot be made.
void store(Settings& settings, const QString& user, const QString& password);
void clear(Settings& settings);

// A salted Argon2id hash in libsodium's string form, with its parameters, at the interactive
// limits so that a check takes a fraction of a second. Throws DataError.
QByteArray hashPassword(const QString& password);
bool verifyPassword(const QByteArray& hash, const QString& password);

// Overwrites the characters of a secret before it is dropped.
void wipe(QString& secret);
void wipe(QByteArray& secret);
} // namespace Credentials
