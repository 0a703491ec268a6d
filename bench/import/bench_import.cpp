// Member import cost: N members written to an .xlsx, then read and imported the
// way the import window does it (reader, mapping, one transaction per row through
// the member operations), against the same rows written with prepared raw
// statements in one transaction per row, in the same run. Prints rows per second
// and peak memory, on SQLite and, when ORVALIS_TEST_PG names a server
// ("host=… port=… user=… dbname=…"), on PostgreSQL.
//   bench_import [members=100000]
#include "core/Money.h"
#include "data/Database.h"
#include "data/SchemaInstaller.h"
#include "ops/ImportRules.h"
#include "sheet/SheetReader.h"
#include "sheet/SheetWriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

long statusKb(const char *key)
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return 0;
}

// Resets the peak so each phase reports its own.
void resetPeak()
{
    QFile f(u"/proc/self/clear_refs"_s);
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

const QStringList headers = {u"会员卡号"_s, u"会员姓名"_s, u"性别"_s, u"出生日期"_s, u"联系电话"_s, u"手机"_s,
                             u"联系地址"_s, u"邮编"_s, u"电子邮件"_s, u"工作单位"_s, u"民族"_s, u"卡类型"_s,
                             u"会员级别"_s, u"折扣"_s, u"办卡日期"_s, u"到期日期"_s, u"会员状态"_s, u"卡中余额"_s};
const QStringList kinds = {u"折扣卡"_s, u"储值卡"_s, u"计次卡"_s};

QStringList memberRow(int i)
{
    const QString kind = kinds.at(i % 3);
    return {u"%1"_s.arg(i, 8, 10, QChar(u'0')), u"会员%1"_s.arg(i), i % 2 ? u"男"_s : u"女"_s, u"1990-05-06"_s,
            u"010-6512%1"_s.arg(i % 10000, 4, 10, QChar(u'0')), u"1381234%1"_s.arg(i % 10000, 4, 10, QChar(u'0')),
            u"北京市朝阳区建国路%1号"_s.arg(i % 500), u"100020"_s, u"m%1@example.com"_s.arg(i), u"某某贸易有限公司"_s,
            u"汉族"_s, kind, QString(), u"0.9"_s, u"2025-01-01"_s, u"2027-01-01"_s, u"可用"_s,
            kind == u"储值卡"_s ? u"100"_s : (kind == u"计次卡"_s ? u"10"_s : u"0"_s)};
}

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

struct Result
{
    double ms = 0;
    long peakKb = 0;
    int rows = 0;
};

// The program's way: read the workbook, map by position, import row by row.
Result runImport(Database &db, const QString &file)
{
    Result r;
    const long before = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    SheetData sheet;
    QString error;
    QList<importer::Mapping> mappings;
    if (!sheet::readFirstSheet(file, &sheet, &error)
        || !importer::prefillMapping(db, importer::Target::Members, sheet.headers(), &error)
        || !importer::activeMappings(db, importer::Target::Members, &mappings, &error)) {
        std::fprintf(stderr, "import setup failed: %s\n", qPrintable(error));
        return r;
    }
    importer::RowImporter imp(db, importer::Target::Members, sheet, mappings, u"bench"_s);
    const importer::Summary &s = imp.importAll();
    r.ms = double(t.nsecsElapsed()) / 1e6;
    r.peakKb = statusKb("VmHWM:") - before;
    r.rows = s.imported;
    if (s.failed)
        std::fprintf(stderr, "%d rows failed, first: %s\n", s.failed,
                     qPrintable(s.failures.isEmpty() ? QString() : s.failures.first().reason));
    return r;
}

// The same rows with statements prepared once: member, and for cards with a
// balance its top-up and journal rows, one transaction per row.
Result runRaw(Database &db, int n)
{
    Result r;
    const long before = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    QSqlDatabase h = db.handle();
    QSqlQuery member(h), topUp(h), journal(h);
    member.prepare(u"INSERT INTO T_Card (CardCode, MemName, Sex, Birthday, tel, Mobile, address, Zip, email, dw, mz, "
                   u"NewCard, CardLevel, Discount, BeginDate, EndDate, state, Money, StartCent, Cent, UserName, "
                   u"NameKey) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,0,?,?) RETURNING UserID"_s);
    topUp.prepare(u"INSERT INTO T_Money (CardCode, MemName, xfdate, xfmoney, UserName, CardType, StoreTime) "
                  u"VALUES (?,?,?,?,?,?,?)"_s);
    journal.prepare(u"INSERT INTO T_CardLedger (CardCode, UserID, Kind, Change, Balance, UserName, LogTime) "
                    u"VALUES (?,?,'开户',?,?,?,?)"_s);
    for (int i = 0; i < n; ++i) {
        QStringList row = memberRow(i);
        row[0] = u"R"_s + row[0];
        const Money opening = Money::fromString(row.at(17));
        h.transaction();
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
        if (!member.exec() || !member.next()) {
            std::fprintf(stderr, "raw insert failed\n");
            h.rollback();
            return r;
        }
        const qint64 id = member.value(0).toLongLong();
        member.finish();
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
            journal.addBindValue(db.money(opening));
            journal.addBindValue(db.money(opening));
            journal.addBindValue(u"bench"_s);
            journal.addBindValue(now);
            if (!topUp.exec() || !journal.exec()) {
                std::fprintf(stderr, "raw top-up failed\n");
                h.rollback();
                return r;
            }
        }
        h.commit();
        ++r.rows;
    }
    r.ms = double(t.nsecsElapsed()) / 1e6;
    r.peakKb = statusKb("VmHWM:") - before;
    return r;
}

void report(const char *backend, const Result &imp, const Result &raw)
{
    auto perSecond = [](const Result &r) { return r.ms > 0 ? r.rows / (r.ms / 1000.0) : 0.0; };
    std::printf("%-10s import: %6d rows in %8.0f ms = %7.0f rows/s, peak +%ld MB\n", backend, imp.rows, imp.ms,
                perSecond(imp), imp.peakKb / 1024);
    std::printf("%-10s raw:    %6d rows in %8.0f ms = %7.0f rows/s, peak +%ld MB\n", backend, raw.rows, raw.ms,
                perSecond(raw), raw.peakKb / 1024);
    std::printf("%-10s import / raw time: %.2fx\n", backend, raw.ms > 0 ? imp.ms / raw.ms : 0.0);
}

bool fresh(Database &db, const ConnectionSettings &s)
{
    QString e;
    if (!db.open(s, &e) || !schema::install(db, &e)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString file = dir.filePath(u"members.xlsx"_s);
    if (!writeWorkbook(file, n)) {
        std::fprintf(stderr, "cannot write the workbook\n");
        return 1;
    }
    std::printf("%d members, workbook %lld KB\n", n, QFile(file).size() / 1024);
    {
        Database db;
        ConnectionSettings s;
        s.driver = u"sqlite"_s;
        s.database = dir.filePath(u"bench.db"_s);
        if (!fresh(db, s))
            return 1;
        const Result imp = runImport(db, file);
        const Result raw = runRaw(db, n);
        report("SQLite", imp, raw);
    }
    const QString pg = qEnvironmentVariable("ORVALIS_TEST_PG");
    if (!pg.isEmpty()) {
        const ConnectionSettings admin = ConnectionSettings::fromPgConnectionText(pg);
        const QString name = u"orvalis_bench_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
        Database a;
        if (!a.open(admin) || !a.exec(u"CREATE DATABASE "_s + name))
            return 1;
        {
            ConnectionSettings s = admin;
            s.database = name;
            Database db;
            if (!fresh(db, s))
                return 1;
            const Result imp = runImport(db, file);
            const Result raw = runRaw(db, n);
            report("PostgreSQL", imp, raw);
        }
        a.exec(u"DROP DATABASE "_s + name + u" WITH (FORCE)"_s);
    }
    return 0;
}
