// Member import cost: N members written to an .xlsx, then read and imported the
// way the import window does it (reader, mapping, each row its own unit through the
// member operations, committed in batches), against the same rows written with
// prepared raw statements in one transaction, alternating round by round (each round
// from empty member tables). Prints rows per second and peak memory, on SQLite and on
// the benchmarks' PostgreSQL server when there is one (see BenchSupport.h).
//   bench_import [members=100000] [rounds=3]
#include "BenchSupport.h"
#include "core/Money.h"
#include "data/Database.h"
#include "ops/ImportRules.h"
#include "sheet/SheetReader.h"
#include "sheet/SheetWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Eighteen headers in the same order as memberRow's fields. runImport maps them by position, and
// runRaw's index tests (3, 13, 14, 15, 17) rely on this order too.
const QStringList headers = {u"会员卡号"_s, u"会员姓名"_s, u"性别"_s, u"出生日期"_s, u"联系电话"_s, u"手机"_s,
                             u"联系地址"_s, u"邮编"_s, u"电子邮件"_s, u"工作单位"_s, u"民族"_s, u"卡类型"_s,
                             u"会员级别"_s, u"折扣"_s, u"办卡日期"_s, u"到期日期"_s, u"会员状态"_s, u"卡中余额"_s};
const QStringList kinds = {u"折扣卡"_s, u"储值卡"_s, u"计次卡"_s};

// The card kind cycles with i % 3, and the balance follows the kind. For example, i = 4 gives
// "储值卡" and "100", i = 5 gives "计次卡" and "10", and i = 3 gives "折扣卡" and "0". The level field is
// always empty, and the card number is i padded to 8 digits, as in "00000004".
QStringList memberRow(int i)
{
    const QString kind = kinds.at(i % 3);
    return {u"%1"_s.arg(i, 8, 10, QChar(u'0')), u"会员%1"_s.arg(i), i % 2 ? u"男"_s : u"女"_s, u"1990-05-06"_s,
            u"010-6512%1"_s.arg(i % 10000, 4, 10, QChar(u'0')), u"1381234%1"_s.arg(i % 10000, 4, 10, QChar(u'0')),
            u"北京市朝阳区建国路%1号"_s.arg(i % 500), u"100020"_s, u"m%1@example.com"_s.arg(i), u"某某贸易有限公司"_s,
            u"汉族"_s, kind, QString(), u"0.9"_s, u"2025-01-01"_s, u"2027-01-01"_s, u"可用"_s,
            kind == u"储值卡"_s ? u"100"_s : (kind == u"计次卡"_s ? u"10"_s : u"0"_s)};
}

// Writes the headers to row 0 and member i to row i + 1. Empty texts are skipped, so the level
// column is never written.
bool writeWorkbook(const QString &file, int n)
{
    SheetWriter w;
    if (!w.open(file, u"Sheet1"_s, true))
        return false;
    for (int c = 0; c < headers.size(); ++c)
        w.writeText(0, c, headers.at(c));
    for (int i = 0; i < n; ++i) {
        const QStringList row = memberRow(i);
        for (int c = 0; c < row.size(); ++c)
            if (!row.at(c).isEmpty())
                w.writeText(i + 1, c, row.at(c));
    }
    return w.close();
}

// The program's way: read the workbook, map by position, import row by row.
bool runImport(Database &db, const QString &file, int *rows)
{
    SheetData sheet;
    QString error;
    QList<importer::Mapping> mappings;
    // Each step runs only if the one before succeeded: reading the sheet, prefilling the mapping
    // from the sheet's headers, then loading the active mappings. The first failure leaves its
    // message in error.
    if (!sheet::readFirstSheet(file, &sheet, &error)
        || !importer::prefillMapping(db, importer::Target::Members, sheet.headers(), &error)
        || !importer::activeMappings(db, importer::Target::Members, &mappings, &error)) {
        std::fprintf(stderr, "import setup failed: %s\n", qPrintable(error));
        return false;
    }
    importer::RowImporter imp(db, importer::Target::Members, sheet, mappings, u"bench"_s);
    // summary.imported becomes the row count for the rows-per-second figure. Any failed row makes
    // the whole round fail, and only the first failure's reason is printed.
    const importer::Summary &s = imp.importAll();
    *rows = s.imported;
    if (s.failed)
        std::fprintf(stderr, "%d rows failed, first: %s\n", s.failed,
                     qPrintable(s.failures.isEmpty() ? QString() : s.failures.first().reason));
    return s.failed == 0;
}

// The same rows with statements prepared once: member, and for cards with a
// balance its top-up and journal rows, all in one transaction.
bool runRaw(Database &db, int n, int *rows)
{
    *rows = 0;
    // Uses the Database's own handle, so the raw side writes over the same connection the import
    // uses.
    QSqlDatabase h = db.handle();
    QSqlQuery member(h), topUp(h), journal(h);
    // Binds 18 values by position, then UserName at 18 and NameKey at 19, while StartCent and Cent
    // are the literal 0. RETURNING UserID supplies the id that the journal row needs.
    member.prepare(u"INSERT INTO T_Card (CardCode, MemName, Sex, Birthday, tel, Mobile, address, Zip, email, dw, mz, "
                   u"NewCard, CardLevel, Discount, BeginDate, EndDate, state, Money, StartCent, Cent, UserName, "
                   u"NameKey) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,0,?,?) RETURNING UserID"_s);
    topUp.prepare(u"INSERT INTO T_Money (CardCode, MemName, xfdate, xfmoney, UserName, CardType, StoreTime) "
                  u"VALUES (?,?,?,?,?,?,?)"_s);
    journal.prepare(u"INSERT INTO T_CardLedger (CardCode, UserID, Kind, Change, Balance, UserName, LogTime) "
                    u"VALUES (?,?,'开户',?,?,?,?)"_s);
    h.transaction();
    for (int i = 0; i < n; ++i) {
        QStringList row = memberRow(i);
        // The "R" prefix turns "00000004" into "R00000004", so the raw side's card numbers never
        // equal the import's.
        row[0] = u"R"_s + row[0];
        const Money opening = Money::fromString(row.at(17));
        // The index chooses the type: 3, 14 and 15 are dates (birthday, issue, expiry), 13 is the
        // discount as a number, 17 is the opening balance as money, and all others are text. These
        // positions match both the header order and the insert's column list.
        for (int c = 0; c < 18; ++c) {
            const QString &v = row.at(c);
            if (c == 3 || c == 14 || c == 15)
                member.bindValue(c, QDate::fromString(v, Qt::ISODate));
            else if (c == 13)
                member.bindValue(c, v.toDouble());
            else if (c == 17)
                member.bindValue(c, db.money(opening));
            else
                member.bindValue(c, v);
        }
        member.bindValue(18, u"bench"_s);
        member.bindValue(19, u"hy"_s);
        // next() reads the RETURNING row. A failure at either step rolls back everything written
        // so far in this round.
        if (!member.exec() || !member.next()) {
            std::fprintf(stderr, "raw insert failed\n");
            h.rollback();
            return false;
        }
        const qint64 id = member.value(0).toLongLong();
        // finish() releases the result so the same prepared query can run again on the next row.
        member.finish();
        // Discount cards carry "0", so every third member (i % 3 == 0) gets only the member row,
        // with no top-up and no journal rows.
        if (!opening.isZero()) {
            const QDateTime now = QDateTime::currentDateTime();
            topUp.addBindValue(row.at(0));
            topUp.addBindValue(row.at(1));
            topUp.addBindValue(now.date());
            topUp.addBindValue(db.money(opening));
            topUp.addBindValue(u"bench"_s);
            topUp.addBindValue(row.at(11));
            topUp.addBindValue(now);
            journal.addBindValue(row.at(0));
            journal.addBindValue(id);
            // Both the change and the resulting balance are the opening amount, because the card
            // starts from nothing.
            journal.addBindValue(db.money(opening));
            journal.addBindValue(db.money(opening));
            journal.addBindValue(u"bench"_s);
            journal.addBindValue(now);
            if (!topUp.exec() || !journal.exec()) {
                std::fprintf(stderr, "raw top-up failed\n");
                h.rollback();
                return false;
            }
        }
        ++*rows;
    }
    return h.commit();
}

// Each round starts from empty member tables, so both sides write the same rows.
bool clearMembers(Database &db)
{
    // && stops at the first delete that fails. Both sides use this as their second callable, so
    // each round writes into empty tables.
    return db.exec(u"DELETE FROM T_CardLedger"_s) && db.exec(u"DELETE FROM T_Money"_s)
           && db.exec(u"DELETE FROM T_Card"_s);
}

bool measure(bench::ScratchDatabase &scratch, const QString &file, int n, int rounds)
{
    Database db;
    QString e;
    if (!scratch.open(db, true, &e)) {
        std::fprintf(stderr, "%s set-up failed: %s\n", qPrintable(scratch.label()), qPrintable(e));
        return false;
    }
    int imported = 0, written = 0;
    // The second callable, clearMembers, is the same for both sides. imported and written keep the
    // count from each side's latest round.
    const bench::Side imp{u"import (reader, mapping, operations)"_s, [&] { return runImport(db, file, &imported); },
                          [&] { return clearMembers(db); }};
    const bench::Side raw{u"raw prepared statements"_s, [&] { return runRaw(db, n, &written); },
                          [&] { return clearMembers(db); }};
    std::printf("%s: %d members, rows committed in batches\n", qPrintable(bench::describe(scratch, db)), n);
    const bench::Comparison c = bench::alternate(rounds, imp, raw);
    bench::report(u"import."_s + scratch.tag(), u"member import"_s, imp, raw, c);
    if (!c.ok)
        return false;
    // Rows per second is rows divided by the median in seconds. For example, 100000 rows with a
    // 20000 ms median give 5000.
    std::printf("    rows per second: %.0f import, %.0f raw\n", imported / (c.aMedianMs / 1000.0),
                written / (c.bMedianMs / 1000.0));
    // std::max(1, imported) keeps the division away from zero when nothing was imported.
    bench::reportValue(u"import.row_us."_s + scratch.tag(), c.aMedianMs * 1000.0 / std::max(1, imported), u"us"_s);
    // Success also requires that both sides' latest rounds wrote all n rows.
    return imported == n && written == n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = bench::argInt(argc, argv, 1, 100000);
    const int rounds = bench::argInt(argc, argv, 2, 3);
    // The workbook is written once, before any backend runs, and every backend imports the same
    // file. The temporary directory is removed when main returns.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"members.xlsx"_s);
    if (!writeWorkbook(file, n)) {
        std::fprintf(stderr, "cannot write the workbook\n");
        return 1;
    }
    std::printf("%d members, workbook %lld KB\n", n, QFile(file).size() / 1024);
    return bench::forEachBackend([&](bench::ScratchDatabase &db) { return measure(db, file, n, rounds); });
}
