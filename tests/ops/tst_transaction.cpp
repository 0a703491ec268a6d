#include "DbFixture.h"
#include "ops/OpResult.h"

using namespace Qt::StringLiterals;

// Nested transactions: inner levels are savepoints, and a failed inner level
// takes the whole unit of work down with it.
class TstTransaction : public QObject
{
    Q_OBJECT
    DbFixture f;

    qint64 rows() { return f.scalar(u"SELECT COUNT(*) FROM Dict_Units"_s).toLongLong(); }
    bool add(const QString &name) { return f.exec(u"INSERT INTO Dict_Units (Name) VALUES (?)"_s, {name}); }

private slots:
    void init() { ORVALIS_INIT_DBFIXTURE(f); }
    void cleanup() { f.tearDown(); }

    void innerCommitJoinsOuter()
    {
        const qint64 before = rows();
        {
            Transaction outer(f.db());
            QVERIFY(outer.isActive());
            QVERIFY(add(u"甲"_s));
            {
                Transaction inner(f.db());
                QVERIFY(inner.isActive());
                QCOMPARE(f.db().transactionDepth(), 2);
                QVERIFY(add(u"乙"_s));
                QVERIFY(inner.commit());
            }
            QVERIFY(outer.commit());
        }
        QCOMPARE(rows(), before + 2);
        QVERIFY(!f.db().inTransaction());
    }

    // An inner level that ends without commit undoes its own work, and the outer
    // commit refuses: what the outer code wrote afterwards does not commit on its own.
    void innerRollbackFailsOuter()
    {
        const qint64 before = rows();
        Transaction outer(f.db());
        QVERIFY(outer.isActive());
        QVERIFY(add(u"甲"_s));
        {
            Transaction inner(f.db());
            QVERIFY(inner.isActive());
            QVERIFY(add(u"乙"_s));
        } // destroyed without commit
        QVERIFY(f.db().inTransaction());
        QVERIFY(f.db().transactionFailed());
        QVERIFY(add(u"丙"_s)); // written after the failure, inside the outer transaction
        QVERIFY(!outer.commit());
        QVERIFY(!f.db().inTransaction());
        QCOMPARE(rows(), before);
        // The connection is usable again afterwards.
        QVERIFY(add(u"丁"_s));
        QCOMPARE(rows(), before + 1);
    }

    // A batch of units (a bulk import): a unit that fails, by its own rollback, by a
    // failed statement, or by a failed level deeper inside it, takes only itself
    // down; the batch commits the other units. A batch opens only at the outside.
    void batchKeepsTheUnitsThatSucceeded()
    {
        const qint64 before = rows();
        QVERIFY(f.db().beginBatch());
        {
            Transaction unit(f.db());
            QVERIFY(add(u"甲"_s));
            QVERIFY(unit.commit());
        }
        {
            Transaction unit(f.db());
            QVERIFY(add(u"乙"_s));
        } // rolled back
        QVERIFY(!f.db().transactionFailed());
        {
            Transaction unit(f.db());
            QVERIFY(add(u"丙"_s));
            QVERIFY(!f.db().exec(u"INSERT INTO no_such_table VALUES (1)"_s)); // aborts the transaction on PostgreSQL
            unit.rollback();
        }
        {
            Transaction unit(f.db());
            QVERIFY(add(u"丁"_s));
            {
                Transaction deeper(f.db());
                QVERIFY(add(u"戊"_s));
            } // fails the unit
            QVERIFY(f.db().transactionFailed());
            QVERIFY(!unit.commit());
        }
        QVERIFY(!f.db().transactionFailed());
        {
            Transaction unit(f.db());
            QVERIFY(add(u"己"_s));
            QVERIFY(unit.commit());
        }
        QVERIFY(!f.db().beginBatch()); // not inside an open transaction
        QVERIFY(f.db().commit());
        QCOMPARE(rows(), before + 2);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM Dict_Units WHERE Name IN ('甲', '己')"_s).toInt(), 2);

        // Once the batch is over, a failed inner level fails its transaction again.
        Transaction outer(f.db());
        {
            Transaction inner(f.db());
        }
        QVERIFY(f.db().transactionFailed());
    }

    // A failed statement inside an inner level (on PostgreSQL it aborts the
    // transaction) is undone back to the savepoint; the operation reports it.
    void failedStatementInsideOperation()
    {
        const qint64 before = rows();
        const OpResult r = ops::inTransaction(f.db(), [&]() -> OpResult {
            if (!add(u"甲"_s))
                return OpResult::fail(u"first"_s);
            const OpResult inner = ops::inTransaction(f.db(), [&]() -> OpResult {
                QString e;
                if (!f.db().exec(u"INSERT INTO NoSuchTable (x) VALUES (1)"_s, SqlArgs{}, &e))
                    return ops::dbFailure(e);
                return OpResult::done();
            });
            if (inner)
                return OpResult::fail(u"the bad statement succeeded"_s);
            // Ignoring the inner failure does not help: the outer commit refuses.
            return OpResult::done();
        });
        QVERIFY(!r);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(rows(), before);
        QVERIFY(!f.db().inTransaction());
    }

    void operationCommitsAndRollsBack()
    {
        const qint64 before = rows();
        QVERIFY(ops::inTransaction(f.db(), [&] { return add(u"甲"_s) ? OpResult::done() : OpResult::fail(u"x"_s); }));
        QCOMPARE(rows(), before + 1);
        const OpResult r = ops::inTransaction(f.db(), [&] {
            add(u"乙"_s);
            return OpResult::fail(u"不能保存"_s);
        });
        QVERIFY(!r);
        QCOMPARE(r.error, u"不能保存"_s);
        QCOMPARE(rows(), before + 1);
    }

    // Work the server broke off because it met another transaction runs again from
    // the start, a bounded number of times, only as a whole operation, and only for
    // those two SQLSTATEs; what was written by a broken-off run is gone.
    void conflictsRunAgain_data()
    {
        QTest::addColumn<QString>("sqlstate");
        QTest::addColumn<int>("failing");   // runs that fail before one passes; -1: every run
        QTest::addColumn<QString>("setting"); // "nested": inside the caller's transaction;
                                              // "stale": an earlier statement failed with a conflict
        QTest::addColumn<int>("runs");
        QTest::newRow("deadlock once") << u"40P01"_s << 1 << QString() << 2;
        QTest::newRow("serialization failure twice") << u"40001"_s << 2 << QString() << 3;
        QTest::newRow("deadlock every time") << u"40P01"_s << -1 << QString() << ops::ConflictAttempts;
        QTest::newRow("unique violation") << u"23505"_s << -1 << QString() << 1;
        QTest::newRow("inside caller's transaction") << u"40P01"_s << -1 << u"nested"_s << 1;
        QTest::newRow("refusal after an earlier conflict") << QString() << -1 << u"stale"_s << 1;
    }
    void conflictsRunAgain()
    {
        if (!DbFixture::postgres())
            QSKIP("the server breaks transactions off on PostgreSQL; the embedded file has one writer");
        QFETCH(QString, sqlstate);
        QFETCH(int, failing);
        QFETCH(QString, setting);
        QFETCH(int, runs);
        Database &db = f.db();
        const auto raise = [&](const QString &code) {
            return db.exec(u"DO $$ BEGIN RAISE EXCEPTION '模拟冲突' USING ERRCODE = '"_s + code + u"'; END $$"_s);
        };
        if (setting == u"stale"_s)
            QVERIFY(!raise(u"40P01"_s));
        const qint64 before = rows();
        int ran = 0;
        const auto work = [&]() -> OpResult {
            ++ran;
            add(u"第%1次"_s.arg(ran));
            if (sqlstate.isEmpty())
                return OpResult::fail(u"余额不足"_s);
            if (failing < 0 || ran <= failing) {
                raise(sqlstate);
                return ops::dbFailure(db.lastError());
            }
            return OpResult::done();
        };
        OpResult r;
        if (setting == u"nested"_s) {
            Transaction outer(db);
            QVERIFY(outer.isActive());
            r = ops::inTransaction(db, work);
        } else {
            r = ops::inTransaction(db, work);
        }
        QCOMPARE(ran, runs);
        QVERIFY(!db.inTransaction());
        QCOMPARE(rows(), before + (r ? 1 : 0));
        if (r)
            QCOMPARE(f.scalar(u"SELECT count(*) FROM Dict_Units WHERE Name = ?"_s, {u"第%1次"_s.arg(runs)}).toInt(), 1);
        else if (runs == ops::ConflictAttempts)
            QVERIFY2(r.error.startsWith(ops::StillConflicting) && r.error.contains(u"模拟冲突"_s), qPrintable(r.error));
        else
            QVERIFY(!r.error.startsWith(ops::StillConflicting));
    }

    // When BEGIN fails the work does not run.
    void failedBeginDoesNotRun()
    {
        f.db().close();
        bool ran = false;
        const OpResult r = ops::inTransaction(f.db(), [&] {
            ran = true;
            return OpResult::done();
        });
        QVERIFY(!r);
        QVERIFY(!ran);
        Transaction tx(f.db());
        QVERIFY(!tx.isActive());
        QVERIFY(!tx.commit());
    }
};

QTEST_GUILESS_MAIN(TstTransaction)
#include "tst_transaction.moc"
