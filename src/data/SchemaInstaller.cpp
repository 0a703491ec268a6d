#include "SchemaInstaller.h"

#include "Database.h"
#include "Ledger.h"
#include "core/Pinyin.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

// The shipped scripts are compiled into this static library; its resources must
// be registered by hand, once, before the first read.
static void initResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(db);
        return true;
    }();
    Q_UNUSED(done);
}

namespace schema {

int currentVersion() { return 9; }

QStringList splitStatements(const QString &text)
{
    QStringList out;
    QString cur;
    const QStringList lines = QString(text).replace(u"\r\n"_s, u"\n"_s).split(u'\n');
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u"--"_s))
            continue;
        cur += line + u'\n';
        if (t.endsWith(u';')) {
            QString s = cur.trimmed();
            s.chop(1);
            out << s;
            cur.clear();
        }
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

// Version 2 added T_Card.NameKey; the rows already there get their key here,
// as only the program can read a Chinese name as Pinyin.
static bool fillNameKeys(Database &db, QString *error)
{
    QSqlQuery rows;
    if (!db.query(rows, u"SELECT UserID, MemName FROM T_Card WHERE NameKey IS NULL ORDER BY UserID"_s, SqlParams{},
                  error))
        return false;
    QList<QPair<qint64, QString>> keys;
    while (rows.next())
        keys.append({rows.value(0).toLongLong(), pinyin::initials(rows.value(1).toString())});
    rows.finish();
    QSqlQuery write(db.handle());
    if (!write.prepare(u"UPDATE T_Card SET NameKey = ? WHERE UserID = ?"_s)) {
        if (error)
            *error = write.lastError().text();
        return false;
    }
    for (const auto &[id, key] : std::as_const(keys)) {
        write.bindValue(0, key);
        write.bindValue(1, id);
        if (!write.exec()) {
            if (error)
                *error = write.lastError().text();
            return false;
        }
    }
    return true;
}

static bool runFile(Database &db, const QString &path, QString *error)
{
    initResources();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = u"缺少数据库脚本 "_s + path;
        return false;
    }
    const QStringList statements = splitStatements(QString::fromUtf8(f.readAll()));
    for (const QString &s : statements) {
        QString e;
        if (!db.exec(s, SqlParams{}, &e)) {
            if (error)
                *error = e + u"\n"_s + s.left(200);
            return false;
        }
    }
    return true;
}

bool install(Database &db, QString *error)
{
    const QString dir = db.isSQLite() ? u":/db/sqlite/"_s : u":/db/postgres/"_s;
    Transaction tx(db);
    if (!tx.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    if (!runFile(db, dir + u"schema.sql"_s, error) || !runFile(db, u":/db/common.sql"_s, error)
        || !runFile(db, u":/db/seed.sql"_s, error))
        return false;
    if (!tx.commit()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

bool isInstalled(Database &db)
{
    bool ok = false;
    db.scalar(u"SELECT Version FROM T_SchemaVersion"_s, SqlParams{}, &ok);
    return ok;
}

bool isEmpty(Database &db)
{
    bool ok = false;
    const QVariant n = db.isSQLite()
        ? db.scalar(u"SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"_s, SqlParams{}, &ok)
        : db.scalar(u"SELECT count(*) FROM information_schema.tables "
                    u"WHERE table_schema NOT IN ('pg_catalog', 'information_schema')"_s, SqlParams{}, &ok);
    return ok && n.toLongLong() == 0;
}

// SQLite has no ADD COLUMN IF NOT EXISTS: a step that adds a column does it here,
// only where the column is missing, so a step run again (or over a database that
// already had the column) succeeds.
static bool addColumnIfMissing(Database &db, const QString &table, const QString &column, const QString &type,
                               QString *error)
{
    QSqlQuery probe;
    if (db.query(probe, u"SELECT "_s + column + u" FROM "_s + table + u" WHERE 1 = 0"_s))
        return true;
    return db.exec(u"ALTER TABLE "_s + table + u" ADD COLUMN "_s + column + u" "_s + type, SqlParams{}, error);
}

// What a step needs beyond its SQL file, in the same transaction: what SQL alone
// cannot say portably, or values the program computes.
static bool afterStep(Database &db, int version, QString *error)
{
    switch (version) {
    case 3:
        return !db.isSQLite()
               || (addColumnIfMissing(db, u"T_CardCash"_s, u"StoreTime"_s, u"DATETIME"_s, error)
                   && addColumnIfMissing(db, u"T_Money"_s, u"StoreTime"_s, u"DATETIME"_s, error));
    case 4:
        return (!db.isSQLite()
                || addColumnIfMissing(db, u"T_Card"_s, u"NameKey"_s, u"VARCHAR(60) COLLATE NOCASE"_s, error))
               && fillNameKeys(db, error);
    case 6:
        return !db.isSQLite() || addColumnIfMissing(db, u"T_DHRecord"_s, u"StoreTime"_s, u"DATETIME"_s, error);
    case 7:
        // The new date indexes are only chosen once the planner knows the tables' sizes.
        return analyze(db, businessTables(), error);
    case 8:
        // The planner chooses an expression's index only once it has its statistics.
        return analyze(db, {u"T_Card"_s, u"T_Goods"_s}, error);
    case 9:
        // Members deleted before this version took their balance away without a journal
        // row; the row is written now so that every card's journal adds up.
        return ledger::closeJournalsOfDeletedMembers(db, error);
    default:
        return true;
    }
}

bool upgrade(Database &db, QString *error)
{
    bool ok = false;
    const int stored = db.scalar(u"SELECT Version FROM T_SchemaVersion"_s, SqlParams{}, &ok).toInt();
    if (!ok) {
        if (error)
            *error = u"数据库没有版本信息"_s;
        return false;
    }
    if (stored > currentVersion()) {
        if (error)
            *error = u"数据库版本 %1 比程序新, 请升级程序"_s.arg(stored);
        return false;
    }
    // Each later version is a step: for (v = stored; v < current; ++v) check what the
    // step needs, run ":/db/<backend>/upgrade-<v+1>.sql" and set the version, in one transaction.
    for (int v = stored; v < currentVersion(); ++v) {
        const QString file = (db.isSQLite() ? u":/db/sqlite/upgrade-"_s : u":/db/postgres/upgrade-"_s)
                             + QString::number(v + 1) + u".sql"_s;
        Transaction tx(db);
        if (!tx.isActive()) {
            if (error)
                *error = db.lastError();
            return false;
        }
        if (!runFile(db, file, error) || !afterStep(db, v + 1, error)
            || !db.exec(u"UPDATE T_SchemaVersion SET Version = ?"_s, SqlArgs{v + 1}, error) || !tx.commit())
            return false;
    }
    return true;
}

QStringList ensureUniqueKeys(Database &db, QString *error)
{
    struct Key { const char16_t *index, *table, *column, *what; };
    static const Key keys[] = {
        {u"UX_Card_CardCode", u"T_Card", u"CardCode", u"会员卡号"},
        {u"UX_Goods_GoodsCode", u"T_Goods", u"GoodsCode", u"商品编码"},
        {u"UX_MemCategory_code", u"Mem_Category", u"code", u"会员分组编码"},
        {u"UX_GoodsCategory_code", u"Goods_Category", u"code", u"商品分类编码"},
        {u"UX_DHGoods_GoodsCode", u"T_DHGoods", u"GoodsCode", u"兑换商品编码"},
    };
    QStringList duplicates;
    for (const Key &k : keys) {
        const QString index = QString::fromUtf16(k.index), table = QString::fromUtf16(k.table),
                      column = QString::fromUtf16(k.column);
        bool ok = false;
        const qint64 present =
            (db.isSQLite() ? db.scalar(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"_s,
                                       SqlArgs{index}, &ok, error)
                           : db.scalar(u"SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?"_s, SqlArgs{index.toLower()},
                                       &ok, error))
                .toLongLong();
        if (!ok)
            return duplicates;
        if (present > 0)
            continue;
        // Rows are never dropped to make a key: duplicates are reported for the operator to resolve.
        QSqlQuery q;
        if (!db.query(q, u"SELECT "_s + column + u", COUNT(*) FROM "_s + table + u" WHERE "_s + column
                             + u" IS NOT NULL GROUP BY "_s + column + u" HAVING COUNT(*) > 1 ORDER BY "_s + column,
                      SqlArgs{}, error))
            return duplicates;
        QStringList found;
        while (q.next())
            found << QString::fromUtf16(k.what) + u' ' + q.value(0).toString() + u" ("_s + q.value(1).toString()
                         + u" 条)"_s;
        q.finish();
        if (!found.isEmpty()) {
            duplicates += found;
            continue;
        }
        if (!db.exec(u"CREATE UNIQUE INDEX IF NOT EXISTS "_s + index + u" ON "_s + table + u" ("_s + column + u')',
                     SqlArgs{}, error))
            return duplicates;
    }
    return duplicates;
}

bool analyze(Database &db, const QStringList &tables, QString *error)
{
    // A sample of rows per index is enough to tell the planner how selective a date or a key is.
    if (db.isSQLite() && !db.exec(u"PRAGMA analysis_limit = 1000"_s, SqlArgs{}, error))
        return false;
    for (const QString &table : tables)
        if (!db.exec(u"ANALYZE "_s + table, SqlArgs{}, error))
            return false;
    return true;
}

QStringList businessTables()
{
    return {u"T_Card"_s,    u"T_CardCash"_s,   u"T_CardCashDetail"_s, u"T_Money"_s,
            u"T_DHRecord"_s, u"T_CardLedger"_s, u"T_Goods"_s};
}

QStringList describe(Database &db)
{
    QStringList names;
    QSqlQuery q;
    if (db.isSQLite())
        db.query(q, u"SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite_%' ORDER BY lower(name)"_s);
    else
        db.query(q, u"SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' ORDER BY lower(table_name) COLLATE \"C\""_s);
    while (q.next())
        names << q.value(0).toString();
    QStringList out;
    for (const QString &n : std::as_const(names)) {
        QSqlQuery c;
        db.query(c, u"SELECT * FROM "_s + n + u" WHERE 1=0"_s);
        QStringList cols;
        const QSqlRecord r = c.record();
        for (int i = 0; i < r.count(); ++i)
            cols << r.fieldName(i).toLower();
        out << n.toLower() + u": "_s + cols.join(u", "_s);
    }
    return out;
}

} // namespace schema
