#pragma once
#include "BenchSupport.h"
#include "core/Pinyin.h"
#include "data/Database.h"

#include <QString>
#include <cstdio>

// Generated members for the member-list benchmarks, set-based on either backend so a
// hundred thousand fill in seconds. Names are built from common surnames and given-name
// characters, so their Pinyin initials repeat the way real ones do; the search key is
// written as the program writes it (one initial per character). Every third member has
// expired, so the list's colour rule has work; categories cycle through the seeded tree.
namespace benchfill {

inline QString initialsOf(const QString &chars)
{
    QString out;
    for (const QChar c : chars)
        out += pinyin::initials(QString(c)).left(1);
    return out;
}

inline bool members(Database &db, int n, QString *error)
{
    const bool lite = db.isSQLite();
    const QString surnames = QStringLiteral("王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗");
    const QString given1 = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂");
    const QString given2 = QStringLiteral("华建国文玉兰红梅云飞海燕春生");
    const QString i1 = initialsOf(surnames), i2 = initialsOf(given1), i3 = initialsOf(given2);
    if (i1.size() != surnames.size() || i2.size() != given1.size() || i3.size() != given2.size()) {
        *error = QStringLiteral("Pinyin initials missing for a name character");
        return false;
    }
    const QString numbers = lite ? QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
                                                  "WHERE i < %1) ").arg(n)
                                 : QString();
    const QString from = lite ? QStringLiteral("FROM c") : QStringLiteral("FROM generate_series(1, %1) AS c(i)").arg(n);
    const QString pad8 = lite ? QStringLiteral("printf('%08d', i)") : QStringLiteral("lpad(i::text, 8, '0')");
    const QString pad4 = lite ? QStringLiteral("printf('%04d', i % 10000)")
                              : QStringLiteral("lpad((i % 10000)::text, 4, '0')");
    const QString issued = lite ? QStringLiteral("date('2020-01-01', '+' || (i % 2000) || ' days')")
                                : QStringLiteral("date '2020-01-01' + (i % 2000)");
    auto pick = [&](const QString &chars, const QString &index) {
        return QStringLiteral("substr('%1', %2 + 1, 1)").arg(chars, index);
    };
    const QString idx1 = QStringLiteral("i % 20"), idx2 = QStringLiteral("(i / 20) % 25"),
                  idx3 = QStringLiteral("(i / 500) % 14");
    const QString sql =
        numbers
        + QStringLiteral("INSERT INTO T_Card (CardCode, MemName, NameKey, Sex, dw, address, tel, email, mz, Discount, "
                         "BeginDate, EndDate, NewCard, CashMoney, Cent, UserName, Mobile, Category, Money, state, "
                         "Password, CardLevel, memo) SELECT 'C' || ")
        + pad8 + QStringLiteral(", ") + pick(surnames, idx1) + QStringLiteral(" || ") + pick(given1, idx2)
        + QStringLiteral(" || ") + pick(given2, idx3) + QStringLiteral(", ") + pick(i1, idx1) + QStringLiteral(" || ")
        + pick(i2, idx2) + QStringLiteral(" || ") + pick(i3, idx3)
        + QStringLiteral(", CASE WHEN i % 2 = 0 THEN '女' ELSE '男' END, '某某贸易有限公司', "
                         "'北京市朝阳区建国路' || (i % 500) || '号', '010-6512' || ")
        + pad4 + QStringLiteral(", 'm' || i || '@example.com', '汉族', 0.9, ") + issued
        + QStringLiteral(", CASE WHEN i % 3 = 0 THEN %1'2025-06-01' ELSE %1'2099-01-01' END, '储值卡', 1234.5, "
                         "i % 1000, ")
              .arg(lite ? QString() : QStringLiteral("DATE "))
        + QStringLiteral("'Admin', '13812340000', CASE i % 4 WHEN 0 THEN '0101' WHEN 1 THEN '0201' WHEN 2 THEN '0301' "
                         "ELSE '02' END, 100.25, '可用', '123456', CASE WHEN i % 4 = 0 THEN '金卡' ELSE '银卡' END, '无' ")
        + from;
    if (!db.exec(sql, SqlParams{}, error))
        return false;
    if (!lite)
        db.exec(QStringLiteral("ANALYZE T_Card"));
    return true;
}

// Lays out the schema on the scratch database and fills it with n members; says on
// which backend (and durability) the figures that follow are measured.
inline bool scratchMembers(bench::ScratchDatabase &scratch, int n)
{
    Database setup;
    QString e;
    if (!scratch.open(setup, true, &e) || !members(setup, n, &e)) {
        std::fprintf(stderr, "%s set-up failed: %s\n", qPrintable(scratch.label()), qPrintable(e));
        return false;
    }
    std::printf("%s: %d members\n", qPrintable(bench::describe(scratch, setup)), n);
    return true;
}

} // namespace benchfill
