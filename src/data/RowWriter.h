#pragma once
#include "Database.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The one place that writes single rows: data sets and operations both come here.
// The table and its key are always named by the caller, never guessed from SQL;
// an update writes only the columns that changed, with the key in the WHERE, and
// only while each of those columns still holds what was read, so two workstations
// editing different fields of one row both keep their change.
namespace rows {

// What a save says when the row was deleted, or one of the fields it writes was
// changed, by someone else since it was read. Nothing is written then.
inline const QString ChangedMeanwhile = QStringLiteral("记录已被其他用户删除或修改");
// What writing a card's balance, uses, points or totals outside the card account says.
inline const QString AccountColumnRefused = QStringLiteral("会员卡的余额、积分和累计消费只能通过卡务操作修改");

struct Target
{
    QString table;
    QString key;
    bool isValid() const;
};

struct Change
{
    QString column;
    QVariant before; // as read
    QVariant after;  // to write
};

// T_Card's balance (or a count card's uses), points and totals: only the card
// account (ops/CardAccount.h) writes them.
bool isAccountColumn(const QString &table, const QString &column);

// Whether a value to write equals the one read: numbers by value (to the money
// scale), dates by day, text exactly, and NULL the same as an empty text.
bool sameValue(const QVariant &a, const QVariant &b);

// INSERT … RETURNING *: *stored gets the row as the database stored it (defaults
// and the new key included), by column name.
bool insert(Database &db, const Target &t, const QList<QPair<QString, QVariant>> &values, QVariantMap *stored,
            QString *error);

// Writes the changes whose value differs from what was read (sameValue) to the
// row with this key, guarded by the read values; *stored gets the row as stored
// afterwards (empty when nothing needed writing). ChangedMeanwhile when the row
// is gone or a written column no longer holds what was read.
bool update(Database &db, const Target &t, const QVariant &key, const QList<Change> &changes, QVariantMap *stored,
            QString *error);

bool remove(Database &db, const Target &t, const QVariant &key, QString *error);

} // namespace rows
