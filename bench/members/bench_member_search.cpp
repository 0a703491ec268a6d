// Member searches on N members: the member list's quick search (by card number, by
// name, by the Pinyin initials of the name, empty), the category tree's filter and the
// combined search, each timed through its window (statement, data set, grid layout,
// status text) against the same statement read raw (sqlite3 / a libpq loop over a
// connection kept open, every cell read), alternating round by round, on SQLite and on
// the benchmarks' PostgreSQL server when there is one (see BenchSupport.h).
//   QT_QPA_PLATFORM=offscreen bench_member_search [members=100000] [rounds=5]
#include "BenchSupport.h"
#include "MemberFill.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "grid/CategoryTree.h"
#include "members/MemberSearch.h"
#include "members/U_Card.h"
#include "members/U_S_Card.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Turns an argument into text for binding: dates become yyyy-MM-dd, as QDate(2022, 1, 1) gives
// "2022-01-01", and everything else goes through toString.
QByteArray argText(const QVariant &v)
{
    return (v.typeId() == QMetaType::QDate ? v.toDate().toString(u"yyyy-MM-dd"_s) : v.toString()).toUtf8();
}

// The statement run by the database library itself, every cell of every row read as text.
class RawReader
{
public:
    // The connection is opened once and kept for every case and round, so connecting is not part
    // of any timed raw run.
    explicit RawReader(const bench::ScratchDatabase &db)
        : m_lite(db.isSQLite())
    {
        const QByteArray target = db.nativeTarget().toUtf8();
        if (m_lite)
            sqlite3_open(target.constData(), &m_sqlite);
        else
            m_pg = PQconnectdb(target.constData());
    }
    ~RawReader()
    {
        if (m_sqlite)
            sqlite3_close(m_sqlite);
        if (m_pg)
            PQfinish(m_pg);
    }
    bool run(const members::Statement &st, int *rows)
    {
        // keep holds each argument's bytes for the whole call. SQLITE_STATIC binding and libpq
        // both read from these buffers directly.
        QList<QByteArray> keep;
        for (const QVariant &v : st.args)
            keep << argText(v);
        size_t bytes = 0;
        *rows = 0;
        if (m_lite) {
            sqlite3_stmt *s = nullptr;
            // The statement is prepared on each call, so preparation counts in the raw time just
            // as it does on the window side.
            if (sqlite3_prepare_v2(m_sqlite, st.sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
                return false;
            for (int i = 0; i < keep.size(); ++i)
                sqlite3_bind_text(s, i + 1, keep[i].constData(), int(keep[i].size()), SQLITE_STATIC);
            const int nc = sqlite3_column_count(s);
            while (sqlite3_step(s) == SQLITE_ROW) {
                ++*rows;
                for (int c = 0; c < nc; ++c)
                    if (sqlite3_column_text(s, c))
                        bytes += size_t(sqlite3_column_bytes(s, c));
            }
            sqlite3_finalize(s);
            // Adding the byte total to a member gives the cell reads a lasting effect.
            m_touched += bytes;
            return true;
        }
        // Every argument goes as a non-null pointer. An empty argument arrives as an empty text,
        // not as NULL.
        std::vector<const char *> values;
        for (const QByteArray &k : keep)
            values.push_back(k.constData());
        // An unprepared, all-text parameterised query: the server parses it on each call.
        PGresult *r = PQexecParams(m_pg, bench::dollarParams(st.sql).constData(), int(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        if (ok) {
            *rows = PQntuples(r);
            const int nc = PQnfields(r);
            for (int i = 0; i < *rows; ++i)
                for (int c = 0; c < nc; ++c)
                    if (!PQgetisnull(r, i, c))
                        bytes += size_t(PQgetlength(r, i, c)) + static_cast<unsigned char>(*PQgetvalue(r, i, c));
        } else {
            std::fprintf(stderr, "libpq: %s", PQerrorMessage(m_pg));
        }
        PQclear(r);
        m_touched += bytes;
        return ok;
    }

private:
    bool m_lite;
    sqlite3 *m_sqlite = nullptr;
    PGconn *m_pg = nullptr;
    size_t m_touched = 0; // keeps the reads from being optimised away
};

// key names the reported figure and what is the printed label. combined chooses the combined
// dialog path, a non-empty category chooses the tree path, and anything else runs the quick
// search.
struct Case
{
    const char *key;
    const char *what;
    QString caption;  // the quick search's field caption
    QString keyword;
    QString category; // the category tree's node
    bool combined = false;
};

bool measure(bench::ScratchDatabase &scratch, int n, int rounds)
{
    if (!benchfill::scratchMembers(scratch, n))
        return false;
    QString e;
    // The data module connects with the scratch settings. Its connection builds the quick search's
    // statement, and its Qry_Card gives the row count the window produced.
    TFrm_Data data;
    if (!data.connectWith(scratch.settings(), &e)) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(e));
        return false;
    }
    Database &db = data.ADOConnection1;
    // Turns on every right from 1 to Session::RightCount before any window is built.
    for (int i = 1; i <= Session::RightCount; ++i)
        Session::instance().setRight(i, true);

    TFrm_Card list;
    list.resize(1280, 800);
    // processEvents lets the list's first load finish before any case is timed.
    list.show(); // FormShow: all members
    QApplication::processEvents();
    auto *field = list.findChild<QComboBox *>(u"Combo_Field"_s);
    auto *key = list.findChild<QLineEdit *>(u"Edit_key1"_s);
    auto *tree = list.findChild<QTreeWidget *>(u"TreeView1"_s);
    RawReader raw(scratch);

    const Case cases[] = {
        {"quick_code", "quick, card number 'C0001'", u"会员卡号"_s, u"C0001"_s, {}, false},
        {"quick_name", "quick, name '王'", u"会员姓名"_s, u"王"_s, {}, false},
        {"quick_initials", "quick, initials 'zw'", u"会员姓名"_s, u"zw"_s, {}, false},
        {"quick_empty", "quick, empty (everyone)", u"会员姓名"_s, QString(), {}, false},
        {"category", "category tree, '02' and below", {}, {}, u"02"_s, false},
        {"combined", "combined, initials 'l' + sex + level + issue year", {}, u"l"_s, {}, true},
    };
    bool ok = true;
    for (const Case &c : cases) {
        members::Statement st;
        std::function<void()> run;
        if (c.combined) {
            // The criteria are built once. They produce the statement for the raw side and are
            // also typed into the dialog, so both sides search for the same things.
            members::SearchCriteria k;
            k.name = c.keyword;
            k.sex = u"女"_s;
            k.level = u"金卡"_s;
            k.byIssue = true;
            k.issueFrom = QDate(2022, 1, 1);
            k.issueTo = QDate(2022, 12, 31);
            st = members::CombinedSearch(k);
            // k is captured by value. Each run builds a new dialog whose ListGrid is the list's
            // grid, and FormShow runs before the fields are set.
            run = [&list, k] {
                TFrm_S_Card dlg;
                dlg.ListGrid = list.memberGrid();
                dlg.FormShow();
                dlg.findChild<QLineEdit *>(u"Edit_Name"_s)->setText(k.name);
                auto *sex = dlg.findChild<QComboBox *>(u"Combo_Sex"_s);
                sex->setCurrentIndex(sex->findText(k.sex));
                auto *level = dlg.findChild<QComboBox *>(u"Combo_Type"_s);
                level->setCurrentIndex(level->findText(k.level));
                // CB1 is the checkbox set alongside k.byIssue, together with the two date pickers
                // that get issueFrom and issueTo.
                dlg.findChild<QCheckBox *>(u"CB1"_s)->setChecked(true);
                dlg.findChild<QDateEdit *>(u"DateTimePicker1"_s)->setDate(k.issueFrom);
                dlg.findChild<QDateEdit *>(u"DateTimePicker2"_s)->setDate(k.issueTo);
                dlg.Btn_SearchClick();
            };
        } else if (!c.category.isEmpty()) {
            // A missing tree node ends the whole measurement, not just this case.
            QTreeWidgetItem *node = FindCategoryItem(tree, c.category);
            if (!node) {
                std::fprintf(stderr, "no category node %s\n", qPrintable(c.category));
                return false;
            }
            // "02" plus '%' gives the pattern '02%'. Against the fill's categories 0101, 0201,
            // 0301 and 02, it matches 0201 and 02, which is i % 4 of 1 or 3, half the members.
            st = {u"select * from T_Card where Category like ? ESCAPE '\\' order by UserID"_s,
                  SqlArgs{QString(c.category + u'%')}};
            run = [&list, tree, node] {
                tree->setCurrentItem(node);
                list.TreeView1DblClick();
            };
        } else {
            // c is copied into the closure. Each run sets the field, types the keyword and presses
            // OK.
            run = [&list, field, key, c] {
                field->setCurrentIndex(field->findText(c.caption));
                key->setText(c.keyword);
                list.Btn_OKClick();
            };
            // The field combo is set before the statement is built, so currentData() gives the
            // field the window will search and both sides run the same query.
            field->setCurrentIndex(field->findText(c.caption));
            st = members::QuickSearch(db, field->currentData().toString(), c.keyword);
        }
        int rawRows = 0;
        const bench::Side window{u"through the window"_s, [&run] {
                                     run();
                                     // processEvents makes the work the window has queued count in
                                     // its time.
                                     QApplication::processEvents();
                                     return true;
                                 }};
        const bench::Side direct{scratch.isSQLite() ? u"sqlite3 read loop"_s : u"libpq read loop"_s,
                                 [&] { return raw.run(st, &rawRows); }};
        const bench::Comparison cmp = bench::alternate(rounds, window, direct);
        bench::report(u"search."_s + QString::fromLatin1(c.key) + u'.' + scratch.tag(), QString::fromUtf8(c.what),
                      window, direct, cmp);
        // Compares the data module's Qry_Card after the window's latest run with the raw side's
        // latest row count. A difference fails the case.
        const int shown = data.Qry_Card->rowCount();
        std::printf("    rows %d%s\n", shown, shown == rawRows ? "" : "  ROW COUNTS DIFFER");
        ok = ok && cmp.ok && shown == rawRows;
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform so the windows can be built without a display. A value
    // already set is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Registers the resources compiled under the name db before any connection or window is made.
    Q_INIT_RESOURCE(db);
    const int n = bench::argInt(argc, argv, 1, 100000);
    const int rounds = bench::argInt(argc, argv, 2, 5);
    return bench::forEachBackend([&](bench::ScratchDatabase &db) { return measure(db, n, rounds); });
}
