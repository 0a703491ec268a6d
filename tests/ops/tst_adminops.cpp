/*
 * Tests the company, options, look-up list, backup, restore and clear-data operations against a
 * fresh database that DbFixture builds before each test and tears down after it. Each slot calls
 * the ops functions directly. It then checks their effect by querying through the fixture or by
 * comparing snapshot() lists taken before and after. Backup tests work in temporary directories,
 * and one watches the folder through Linux inotify to see which file events a backup causes.
 */
#include "DbFixture.h"
#include "data/Ledger.h"
#include "data/SchemaInstaller.h"
#include "ops/Backup.h"
#include "ops/ClearData.h"
#include "ops/Dictionaries.h"
#include "ops/Settings.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Company information and options, the look-up lists, backup and restore, and
// data initialisation, without any window.
class TstAdminOps : public QObject
{
    Q_OBJECT
    DbFixture f;

    // Every row of the tables a backup must give back, as text, in key order.
    QStringList snapshot()
    {
        QStringList out;
        // Rows from the four queries are appended in this order, each row's cells joined by '|',
        // so comparing two snapshots catches any changed, added or removed row in these tables.
        for (const char16_t *sql : {u"SELECT UserID, UserName, Password FROM Admin ORDER BY UserID",
                                    u"SELECT ID, Name FROM Dict_Units ORDER BY ID",
                                    u"SELECT UserID, CardCode, MemName FROM T_Card ORDER BY UserID",
                                    u"SELECT UserAuthorityID, UserName, Code, Authority FROM T_UserAuthority ORDER BY UserAuthorityID"}) {
            QSqlQuery q;
            // On a failed query the rows gathered so far are dropped and a one-item marker list is
            // returned instead.
            if (!f.db().query(q, QString::fromUtf16(sql), SqlArgs{}))
                return {u"query failed"_s};
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                out << cells.join(u'|');
            }
        }
        return out;
    }
    // The table name is pasted into the SQL, so callers pass only fixed names or the result of
    // dictionaries::tableOf.
    qint64 count(const QString &table) { return f.scalar(u"SELECT COUNT(*) FROM "_s + table).toLongLong(); }

private slots:
    // Runs before every test slot, so no test sees rows another test left behind.
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    void companyTextsAreTrimmed()
    {
        // Every field carries outer spaces and comes back trimmed, while inner spaces such as in
        // "路 1 号" stay; Info still holds a single row after the save.
        QVERIFY(settings::saveCompany(f.db(), {u"  新店 "_s, u" 李四"_s, u"路 1 号 "_s, u" 100000"_s, u"1 "_s, u" 2"_s}).ok);
        settings::CompanyInfo info;
        QVERIFY(settings::readCompany(f.db(), &info).ok);
        QCOMPARE(info.company, u"新店"_s);
        QCOMPARE(info.contact, u"李四"_s);
        QCOMPARE(info.address, u"路 1 号"_s);
        QCOMPARE(info.postcode, u"100000"_s);
        QCOMPARE(info.tel, u"1"_s);
        QCOMPARE(info.fax, u"2"_s);
        QCOMPARE(count(u"Info"_s), 1);
    }

    void optionsAreStored()
    {
        QVERIFY(settings::saveOptions(f.db(), {u" 我的店 "_s, 3, 0, 2}).ok);
        QCOMPARE(f.scalar(u"SELECT SoftName FROM T_SoftInfo"_s).toString(), u"我的店"_s);
        QCOMPARE(f.scalar(u"SELECT INI1 FROM T_SoftInfo"_s).toInt(), 3);
        QCOMPARE(f.scalar(u"SELECT INI2 FROM T_SoftInfo"_s).toInt(), 0);
        QCOMPARE(f.scalar(u"SELECT INI3 FROM T_SoftInfo"_s).toInt(), 2);
        // A first number of 10 is refused, and INI1 keeps 3, so a refused save writes none of the
        // four values.
        QVERIFY(!settings::saveOptions(f.db(), {u"x"_s, 10, 0, 2}));
        QCOMPARE(f.scalar(u"SELECT INI1 FROM T_SoftInfo"_s).toInt(), 3);
    }

    // Runs dictionaryNames once per list, with the enum passed as an int column.
    void dictionaryNames_data()
    {
        QTest::addColumn<int>("list");
        QTest::newRow("units") << int(dictionaries::List::Units);
        QTest::newRow("nationalities") << int(dictionaries::List::Nationalities);
    }
    void dictionaryNames()
    {
        QFETCH(int, list);
        const auto l = dictionaries::List(list);
        const QString table = dictionaries::tableOf(l);
        // Counting first keeps the test valid whatever rows the installer put in the list.
        const qint64 before = count(table);
        qint64 a = 0, b = 0;
        QVERIFY(dictionaries::add(f.db(), l, u" Box "_s, &a).ok);
        QCOMPARE(f.scalar(u"SELECT Name FROM "_s + table + u" WHERE ID = ?"_s, {a}).toString(), u"Box"_s);
        // Duplicates are found after trimming and regardless of case: both "box" and "Box  "
        // collide with the stored "Box".
        QCOMPARE(dictionaries::add(f.db(), l, u"box"_s).error, dictionaries::NameTaken);
        QCOMPARE(dictionaries::add(f.db(), l, u"Box  "_s).error, dictionaries::NameTaken);
        QCOMPARE(dictionaries::add(f.db(), l, u"   "_s).error, dictionaries::NameEmpty);
        QVERIFY(dictionaries::add(f.db(), l, u"Bag"_s, &b).ok);
        // Renaming onto another entry's name is refused; keeping its own name is not.
        QCOMPARE(dictionaries::rename(f.db(), l, b, u" BOX"_s).error, dictionaries::NameTaken);
        QVERIFY(dictionaries::rename(f.db(), l, b, u"Bag "_s).ok);
        QCOMPARE(dictionaries::rename(f.db(), l, b, u" "_s).error, dictionaries::NameEmpty);
        // Only "Box" and "Bag" were added; refused adds and renames added no rows.
        QCOMPARE(count(table), before + 2);
        QVERIFY(dictionaries::remove(f.db(), l, a).ok);
        QCOMPARE(count(table), before + 1);
    }

    void deletingUnitLeavesGoods()
    {
        // Goods keep the unit as text, so removing the list entry by its ID must leave the goods'
        // Units value untouched.
        QVERIFY(f.exec(u"INSERT INTO T_Goods (GoodsCode, GoodsName, Units) VALUES ('G1', '水', '瓶')"_s));
        const qint64 id = f.scalar(u"SELECT ID FROM Dict_Units WHERE Name = '瓶'"_s).toLongLong();
        QVERIFY(dictionaries::remove(f.db(), dictionaries::List::Units, id).ok);
        QCOMPARE(f.scalar(u"SELECT Units FROM T_Goods WHERE GoodsCode = 'G1'"_s).toString(), u"瓶"_s);
    }

    void backupNeedsAName()
    {
        QTemporaryDir dir;
        // A path ending in "/" has no file name: refused with NameEmpty and no file written.
        const OpResult r = backup::toFile(f.db(), dir.path() + u"/"_s);
        QCOMPARE(r.error, backup::NameEmpty);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        // The date is appended as yyyy-MM-dd before ".bak", and an existing ".db" extension is
        // dropped first.
        QCOMPARE(backup::proposedName(u"members"_s, QDate(2024, 5, 1)), u"members-2024-05-01.bak"_s);
        QCOMPARE(backup::proposedName(u"orvalis.db"_s, QDate(2024, 5, 1)), u"orvalis-2024-05-01.bak"_s);
    }

    void backupThenRestoreGivesBackTheRows()
    {
        QVERIFY(f.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES ('A1', '张三')"_s));
        QVERIFY(dictionaries::add(f.db(), dictionaries::List::Units, u"桶"_s).ok);
        const QStringList before = snapshot();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"备份.bak"_s);
        // An existing file is replaced, not added to.
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // 300000 bytes of junk stand in the target before the backup, so a good inspect below
            // shows the file was replaced rather than appended to.
            old.write(QByteArray(300000, 'x'));
        }
        QVERIFY2(backup::toFile(f.db(), path).ok, qPrintable(backup::toFile(f.db(), path).error));
        QVERIFY(QFileInfo(path).size() > 0);
        // The copy is written under the ".part" name first; none may be left once the backup
        // succeeds.
        QVERIFY(!QFile::exists(path + u".part"_s));
        int version = 0;
        QVERIFY(backup::inspect(f.db(), path, &version).ok);
        // inspect reads the schema version recorded inside the backup.
        QCOMPARE(version, schema::currentVersion());

        // Work after the backup is undone by the restore.
        QVERIFY(f.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES ('B2', '李四')"_s));
        QVERIFY(f.exec(u"DELETE FROM Dict_Units"_s));
        QVERIFY(f.exec(u"UPDATE Admin SET UserName = 'Changed' WHERE UserID = 1"_s));
        // Confirms the later changes took effect, so the equal snapshot after restore proves the
        // restore undid them.
        QVERIFY(snapshot() != before);
        const OpResult r = backup::restoreFromFile(f.db(), path);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(snapshot(), before);
        // The connection keeps working and new rows get new keys.
        QVERIFY(f.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES ('C3', '王五')"_s));
        // A1 from the backup plus the new C3; B2 was removed by the restore.
        QCOMPARE(count(u"T_Card"_s), 2);
    }

    // A backup written over an older one of the same name: the old file stays until the
    // new one, complete and readable by its owner only, is renamed over it. It is never
    // deleted first, so a program killed in between leaves a backup.
    void replacingNeverDeletesTheOldBackup()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"shop.bak"_s);
        QVERIFY(backup::toFile(f.db(), path).ok);
        // Non-blocking, so the read loop below ends when no events remain instead of waiting.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // The watch starts after the first backup, so only the second backup's deletes and
        // move-ins are reported.
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_DELETE | IN_MOVED_TO) >= 0);
        QVERIFY(f.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES ('N1', '新')"_s));
        const OpResult r = backup::toFile(f.db(), path);
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList seen;
        // Each event is a header followed by e->len bytes of name, so p advances by both to reach
        // the next event.
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
            for (char *p = buffer; p < buffer + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                if (QString::fromUtf8(e->name) == u"shop.bak"_s) // not the files SQLite keeps beside the copy
                    seen << (e->mask & IN_DELETE ? u"deleted"_s : u"moved in"_s);
                p += sizeof(inotify_event) + e->len;
            }
        ::close(watch);
        // Exactly one event concerns shop.bak, a move into place; it was never deleted.
        QCOMPARE(seen, QStringList{u"moved in"_s});
        // With the current-user bits masked off, only owner read and write may remain, so group
        // and others get no access.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        int version = 0;
        QVERIFY(backup::inspect(f.db(), path, &version).ok);
    }

    // Unfinished backups that a killed program left in the folder go at the next
    // backup: the one of the same name whatever it holds, others when they are
    // recognisably backups. Another program's ".part" file stays.
    void unfinishedBackupsAreRemoved()
    {
        QTemporaryDir dir;
        // True only when the file opened and every byte was written.
        auto write = [&dir](const QString &name, const QByteArray &bytes) {
            QFile file(dir.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        QVERIFY(write(u"shop.bak.part"_s, "cut off"));
        // Starts with the SQLite header, so it is recognisable as a backup; its "-journal" file
        // beside it goes too.
        QVERIFY(write(u"yesterday.bak.part"_s, QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\0')));
        QVERIFY(write(u"yesterday.bak.part-journal"_s, QByteArray(512, '\x01')));
        QVERIFY(write(u"server.bak.part"_s, QByteArray("PGDMP") + QByteArray(100, '\x02')));
        QVERIFY(write(u"film.mkv.part"_s, QByteArray(100, 'x')));
        QVERIFY(backup::toFile(f.db(), dir.filePath(u"shop.bak"_s)).ok);
        // All three ".bak.part" files and the journal are gone; the ".mkv.part" file, not named
        // like a backup, stays.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{u"film.mkv.part"_s, u"shop.bak"_s}));
    }

    void restoreRefusals()
    {
        QTemporaryDir dir;
        const QString junk = dir.filePath(u"junk.bak"_s);
        {
            QFile j(junk);
            QVERIFY(j.open(QIODevice::WriteOnly));
            j.write("this is not a database backup");
        }
        const QStringList before = snapshot();
        // A file with foreign content gives NotOurs, and a missing one fails too; neither touches
        // any row.
        QCOMPARE(backup::restoreFromFile(f.db(), junk).error, backup::NotOurs);
        QVERIFY(!backup::restoreFromFile(f.db(), dir.filePath(u"missing.bak"_s)));
        QCOMPARE(snapshot(), before);

        // Another workstation connected: refused, nothing changes.
        const QString path = dir.filePath(u"ok.bak"_s);
        QVERIFY(backup::toFile(f.db(), path).ok);
        QVERIFY(f.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES ('B2', '李四')"_s));
        const QStringList now = snapshot();
        {
            QString e;
            // The second connection lives only inside this block; while it exists checkAlone and
            // restore both report OthersConnected.
            auto other = f.connectAgain(&e);
            QVERIFY2(other, qPrintable(e));
            QVERIFY(backup::checkAlone(f.db()).error == backup::OthersConnected);
            QCOMPARE(backup::restoreFromFile(f.db(), path).error, backup::OthersConnected);
            QCOMPARE(snapshot(), now);
        }
        // The other workstation has gone.
        QTRY_VERIFY(backup::checkAlone(f.db()).ok);
    }

    void clearNothingTicked()
    {
        QVERIFY(f.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES ('A1', '张三')"_s));
        const QStringList before = snapshot();
        const qint64 goods = count(u"T_Goods"_s), journal = count(u"T_CardLedger"_s);
        // An empty action list succeeds and deletes nothing from any table.
        QVERIFY(cleardata::run(f.db(), {}).ok);
        QCOMPARE(snapshot(), before);
        QCOMPARE(count(u"T_Goods"_s), goods);
        QCOMPARE(count(u"T_CardLedger"_s), journal);
    }

    void clearEverythingKeepsLedgerInStep()
    {
        QVERIFY(f.exec(u"INSERT INTO T_Card (CardCode, MemName, NewCard, Money) VALUES ('A1', '张三', '储值卡', 50)"_s));
        const qint64 id = f.scalar(u"SELECT UserID FROM T_Card WHERE CardCode = 'A1'"_s).toLongLong();
        // An Opening entry of 50 matching the card's Money of 50, so the journal agrees with the
        // card before clearing.
        QVERIFY(ledger::record(f.db(), {u"A1"_s, id, ledger::Opening, Money::fromString(u"50"_s),
                                        Money::fromString(u"50"_s), QString(), u"Admin"_s}));
        QVERIFY(f.exec(u"INSERT INTO T_Goods (GoodsCode, GoodsName) VALUES ('G1', '水')"_s));
        QStringList offered;
        // Running the full offered list later also clears the goods that the members-only run
        // kept.
        QVERIFY(cleardata::offeredActions(f.db(), &offered).ok);
        QVERIFY(offered.contains(u"清除会员资料"_s));
        // Only the members: their journal goes with them, the goods stay.
        QVERIFY(cleardata::run(f.db(), {u"清除会员资料"_s}).ok);
        QCOMPARE(count(u"T_Card"_s), 0);
        QCOMPARE(count(u"T_CardLedger"_s), 0);
        QCOMPARE(count(u"T_Goods"_s), 1);
        QString e;
        // An empty mismatch list with no error text means the journal still agrees with the
        // remaining cards.
        QVERIFY(ledger::mismatches(f.db(), &e).isEmpty());
        QVERIFY(e.isEmpty());
        QVERIFY(cleardata::run(f.db(), offered).ok);
        QCOMPARE(count(u"T_Goods"_s), 0);
    }

    void failingActionLeavesEverything()
    {
        QVERIFY(f.exec(u"INSERT INTO T_Card (CardCode, MemName) VALUES ('A1', '张三')"_s));
        QVERIFY(f.exec(u"INSERT INTO T_Goods (GoodsCode, GoodsName) VALUES ('G1', '水')"_s));
        // An extra clear action whose SQL names a table that does not exist, so running it fails.
        QVERIFY(f.exec(u"INSERT INTO Dict_ClearData (Action, SQL, F_Flag) VALUES ('坏的', 'DELETE FROM T_NoSuchTable', 1)"_s));
        const OpResult r = cleardata::run(f.db(), {u"清除会员资料"_s, u"清除商品资料"_s, u"坏的"_s});
        // The members and goods deletes of the first two actions are undone as well, so the run is
        // all or nothing.
        QCOMPARE(r.error, cleardata::Failed);
        QCOMPARE(count(u"T_Card"_s), 1);
        QCOMPARE(count(u"T_Goods"_s), 1);
    }
};

// Builds main with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TstAdminOps)
#include "tst_adminops.moc"
