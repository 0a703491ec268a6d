/*
 * Holds the one login state every window reads. logIn finds the operator's Admin key, stores the
 * trimmed and cut display name, and then calls loadRights, which refills rights and captions in
 * row order before loggedIn is emitted. loadTitleAndOptions sets the title and grid decimals
 * separately, and decimalsFor maps a column's dotsize onto those decimals. Both arrays are indexed
 * from 1, so slot 0 is never granted. reset clears the operator, key, times and rights, but keeps
 * the title and decimals.
 */
#include "Session.h"

#include "core/Format.h"
#include "data/Database.h"

using namespace Qt::StringLiterals;

Session &Session::instance()
{
    // A function-local static built on the first call; the constructor is private, so no other
    // Session can exist.
    static Session s;
    return s;
}

bool Session::rightAt(int position) const
{
    // Position 0 is never set, because setRight rejects it and loadRights starts at 1, so it
    // always reads false.
    return position >= 1 && position <= RightCount && m_rights[size_t(position)];
}

QString Session::rightName(Right r) const
{
    const int position = int(r);
    return position >= 1 && position <= RightCount ? m_rightNames[size_t(position)] : QString();
}

void Session::setRight(int position, bool granted)
{
    if (position >= 1 && position <= RightCount) {
        m_rights[size_t(position)] = granted;
        // Emitted on every valid call, even when the value does not change; out-of-range positions
        // change nothing and emit nothing.
        emit rightsChanged();
    }
}

bool Session::loadRights(Database &db, QString *error)
{
    // Cleared first, so a failed query or a short list of rows leaves later positions ungranted
    // instead of keeping the previous operator's rights.
    clearRights();
    QSqlQuery q;
    // Joined through the operator's own row: its stored name, not the trimmed and
    // cut display name, which may be another operator's ("Admin " → "Admin").
    const bool ok = db.query(q, u"SELECT a.Authority, a.FunctionName, a.Code FROM T_UserAuthority a "
                                u"JOIN Admin u ON a.UserName = u.UserName WHERE u.UserID = ? ORDER BY a.UserAuthorityID"_s,
                             SqlArgs{m_operatorKey}, error);
    if (ok) {
        int i = 1;
        QString group;
        // i stops past RightCount, so rows beyond the 104th are never read.
        while (q.next() && i <= RightCount) {
            const QString caption = q.value(1).toString().trimmed();
            // An entry's own caption ("新增") says little without its group's.
            const bool isGroup = q.value(2).toString().trimmed().size() <= 2;
            if (isGroup)
                group = caption;
            m_rightNames[size_t(i)] = isGroup || group.isEmpty() ? caption : group + u'/' + caption;
            m_rights[size_t(i++)] = q.value(0).toInt() != 0;
        }
    }
    // Emitted even when the query failed, so listeners see the cleared rights.
    emit rightsChanged();
    return ok;
}

bool Session::logIn(Database &db, qint64 operatorKey, QString *error)
{
    bool found = false;
    const QString name = db.scalar(u"SELECT UserName FROM Admin WHERE UserID = ?"_s, SqlArgs{operatorKey}, &found,
                                   error).toString();
    // An unknown key leaves the operator key at -1, and loadRights is still run with it; the login
    // goes on and loggedIn is still emitted.
    m_operatorKey = found ? operatorKey : -1;
    CurrentOperator = fmt::cutToLegacyBytes(name.trimmed(), 20);
    const bool ok = loadRights(db, error);
    // LoginTime is set even when loading the rights failed; only that load decides the return
    // value.
    LoginTime = QDateTime::currentDateTime();
    emit loggedIn();
    return ok;
}

bool Session::logIn(Database &db, const QString &operatorName, QString *error)
{
    // Stored names are compared exactly here: "Admin " is not "Admin".
    QSqlQuery q;
    // Stays -1 when the query fails or no stored name matches exactly. The ORDER BY makes the
    // lowest UserID win when several rows match.
    qint64 key = -1;
    if (db.query(q, u"SELECT UserID, UserName FROM Admin WHERE UserName = ? ORDER BY UserID"_s, SqlArgs{operatorName},
                 error))
        while (q.next())
            if (q.value(1).toString() == operatorName) {
                key = q.value(0).toLongLong();
                break;
            }
    return logIn(db, key, error);
}

bool Session::loadTitleAndOptions(Database &db, QString *error)
{
    QSqlQuery q;
    if (!db.query(q, u"SELECT SoftName, Version, INI1, INI2, INI3 FROM T_SoftInfo"_s, SqlParams{}, error))
        return false;
    // With no T_SoftInfo row, the title and decimals keep their earlier values (the decimals
    // default to 2). optionsChanged is still emitted and true is returned.
    if (q.next()) {
        ProgramTitle = q.value(0).toString();
        ProgramVersion = q.value(1).toString();
        PriceDecimals = q.value(2).toInt();
        QuantityDecimals = q.value(3).toInt();
        AmountDecimals = q.value(4).toInt();
    }
    emit optionsChanged();
    return true;
}

int Session::decimalsFor(int dotsize) const
{
    switch (dotsize) {
    case 1: return PriceDecimals;
    case 2: return QuantityDecimals;
    case 3: return AmountDecimals;
    // Any other dotsize, such as 0 or 4, gives -1.
    default: return -1;
    }
}

void Session::reset()
{
    CurrentOperator.clear();
    m_operatorKey = -1;
    LoginTime = {};
    ShiftEnd = {};
    // Title, version and decimals are left as they were loaded.
    clearRights();
}
