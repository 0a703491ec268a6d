// Member searches on N members: the member list's quick search (by card number,
// by name, by the Pinyin initials of the name) and the combined search, each
// timed through its window (statement, data set, grid layout, status text)
// against the same statement read through sqlite3 directly, in the same run.
//   QT_QPA_PLATFORM=offscreen bench_member_search [members=100000]
#include "app/Session.h"
#include "app/U_data.h"
#include "core/Pinyin.h"
#include "members/MemberSearch.h"
#include "members/U_Card.h"
#include "members/U_S_Card.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// The statement as sqlite3 itself runs it: every cell of every row read as text.
double rawMs(const QString &file, const members::Statement &st, int *rows)
{
    sqlite3 *h = nullptr;
    sqlite3_open(file.toUtf8().constData(), &h);
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(h, st.sql.toUtf8().constData(), -1, &s, nullptr);
    QList<QByteArray> keep;
    for (int i = 0; i < st.args.size(); ++i) {
        const QVariant &v = st.args[i];
        keep << (v.typeId() == QMetaType::QDate ? v.toDate().toString(u"yyyy-MM-dd"_s) : v.toString()).toUtf8();
        sqlite3_bind_text(s, i + 1, keep.last().constData(), int(keep.last().size()), SQLITE_STATIC);
    }
    const int nc = sqlite3_column_count(s);
    size_t bytes = 0;
    *rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++*rows;
        for (int c = 0; c < nc; ++c)
            if (sqlite3_column_text(s, c))
                bytes += size_t(sqlite3_column_bytes(s, c));
    }
    sqlite3_finalize(s);
    const double ms = t.nsecsElapsed() / 1e6;
    sqlite3_close(h);
    return bytes > 0 || *rows == 0 ? ms : -1;
}

double bestOf(int rounds, const std::function<void()> &run)
{
    double best = 1e18;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        QApplication::processEvents();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(db);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    ConnectionSettings s;
    s.driver = u"sqlite"_s;
    s.database = dir.filePath(u"bench.db"_s);
    TFrm_Data data;
    QString e;
    if (!data.connectWith(s, &e)) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(e));
        return 1;
    }
    Database &db = data.ADOConnection1;
    // Chinese names from common surnames and given-name characters, so the
    // initials repeat the way real ones do.
    if (!db.exec(u"WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < ?) "
                 u"INSERT INTO T_Card (CardCode, MemName, Sex, dw, address, tel, email, mz, Discount, BeginDate, EndDate, "
                 u"NewCard, CashMoney, Cent, UserName, Mobile, Category, Money, state, Password, CardLevel, memo) "
                 u"SELECT 'C' || printf('%08d', i), "
                 u"substr('王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗', i % 20 + 1, 1) || "
                 u"substr('伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂', (i / 20) % 25 + 1, 1) || "
                 u"substr('华建国文玉兰红梅云飞海燕春生', (i / 500) % 14 + 1, 1), "
                 u"CASE WHEN i % 2 = 0 THEN '女' ELSE '男' END, '某某贸易有限公司', '北京市朝阳区建国路' || (i % 500) || '号', "
                 u"'010-6512' || printf('%04d', i % 10000), 'm' || i || '@example.com', '汉族', 0.9, "
                 u"date('2020-01-01', '+' || (i % 2000) || ' days'), "
                 u"CASE WHEN i % 3 = 0 THEN '2025-06-01' ELSE '2099-01-01' END, '储值卡', 1234.5, i % 1000, 'Admin', "
                 u"'13812340000', '0101', 100.25, '可用', '123456', "
                 u"CASE WHEN i % 4 = 0 THEN '金卡' ELSE '银卡' END, '无' FROM c"_s,
                 SqlArgs{n}, &e)) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(e));
        return 1;
    }
    {
        // The keys as the program writes them.
        QList<QPair<qint64, QString>> keys;
        QSqlQuery q;
        db.query(q, u"SELECT UserID, MemName FROM T_Card"_s);
        while (q.next())
            keys.append({q.value(0).toLongLong(), pinyin::initials(q.value(1).toString())});
        q.finish();
        Transaction tx(db);
        QSqlQuery w(db.handle());
        w.prepare(u"UPDATE T_Card SET NameKey = ? WHERE UserID = ?"_s);
        for (const auto &[id, key] : std::as_const(keys)) {
            w.bindValue(0, key);
            w.bindValue(1, id);
            w.exec();
        }
        tx.commit();
    }
    for (int i = 1; i <= Session::RightCount; ++i)
        Session::instance().setRight(i, true);

    TFrm_Card list;
    list.resize(1280, 800);
    list.show(); // FormShow: all members
    QApplication::processEvents();
    auto *field = list.findChild<QComboBox *>(u"Combo_Field"_s);
    auto *key = list.findChild<QLineEdit *>(u"Edit_key1"_s);

    struct Case
    {
        const char *what;
        QString caption; // the quick search's field caption; empty: combined search
        QString keyword;
    };
    const Case cases[] = {
        {"quick, card number 'C0001'", u"会员卡号"_s, u"C0001"_s},
        {"quick, name '王'", u"会员姓名"_s, u"王"_s},
        {"quick, initials 'zw'", u"会员姓名"_s, u"zw"_s},
        {"quick, empty (everyone)", u"会员姓名"_s, QString()},
        {"combined, initials 'l' + sex + level + issue year", QString(), u"l"_s},
    };
    int worst = 0;
    std::printf("members: %d\n", n);
    for (const Case &c : cases) {
        members::Statement st;
        std::function<void()> run;
        if (!c.caption.isEmpty()) {
            field->setCurrentIndex(field->findText(c.caption));
            key->setText(c.keyword);
            st = members::QuickSearch(db, field->currentData().toString(), c.keyword);
            run = [&list] { list.Btn_OKClick(); };
        } else {
            members::SearchCriteria k;
            k.name = c.keyword;
            k.sex = u"女"_s;
            k.level = u"金卡"_s;
            k.byIssue = true;
            k.issueFrom = QDate(2022, 1, 1);
            k.issueTo = QDate(2022, 12, 31);
            st = members::CombinedSearch(k);
            run = [&] {
                TFrm_S_Card dlg;
                dlg.ListGrid = list.memberGrid();
                dlg.FormShow();
                dlg.findChild<QLineEdit *>(u"Edit_Name"_s)->setText(k.name);
                auto *sex = dlg.findChild<QComboBox *>(u"Combo_Sex"_s);
                sex->setCurrentIndex(sex->findText(k.sex));
                auto *level = dlg.findChild<QComboBox *>(u"Combo_Type"_s);
                level->setCurrentIndex(level->findText(k.level));
                dlg.findChild<QCheckBox *>(u"CB1"_s)->setChecked(true);
                dlg.findChild<QDateEdit *>(u"DateTimePicker1"_s)->setDate(k.issueFrom);
                dlg.findChild<QDateEdit *>(u"DateTimePicker2"_s)->setDate(k.issueTo);
                dlg.Btn_SearchClick();
            };
        }
        int rawRows = 0;
        double raw = 1e18;
        for (int i = 0; i < 5; ++i)
            raw = std::min(raw, rawMs(s.database, st, &rawRows));
        const double window = bestOf(5, run);
        const int shown = data.Qry_Card->rowCount();
        const double ratio = window / std::max(raw, 0.001);
        std::printf("%-52s rows %6d  raw %8.1f ms  window %8.1f ms  %.2fx%s\n", c.what, shown, raw, window, ratio,
                    shown == rawRows ? "" : "  ROW COUNTS DIFFER");
        if (shown != rawRows)
            worst = 1;
    }
    return worst;
}
