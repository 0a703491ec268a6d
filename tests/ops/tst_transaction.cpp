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
