// Member list window scale: time to show TFrm_Card on N members (data set, three
// grids, tree, status; the window is built beforehand) against opening Qry_Card alone, alternating round by round,
// on SQLite and on the benchmarks' PostgreSQL server when there is one.
//   QT_QPA_PLATFORM=offscreen bench_member_window [members=100000] [rounds=5]
#include "BenchSupport.h"
#include "MemberFill.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "members/U_Card.h"

#include <QApplication>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

bool measure(bench::ScratchDatabase &scratch, int n, int rounds)
{
    if (!benchfill::scratchMembers(scratch, n))
        return false;
    QString e;
    TFrm_Data data;
    if (!data.connectWith(scratch.settings(), &e)) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(e));
        return false;
    }
    for (int i = 1; i <= Session::RightCount; ++i)
        Session::instance().setRight(i, true);

    // The window is built untimed: what is timed is showing it, which opens the list.
    std::unique_ptr<TFrm_Card> w;
    const auto reset = [&] {
        w.reset();
        data.Qry_Card->close();
        return true;
    };
    const bench::Side window{u"member list shown"_s,
                             [&] {
                                 w->show(); // runs FormShow
                                 QApplication::processEvents();
                                 return data.Qry_Card->rowCount() == n;
                             },
                             [&] {
                                 reset();
                                 w = std::make_unique<TFrm_Card>();
                                 w->resize(1280, 800);
                                 return true;
                             }};
    const bench::Side alone{u"Qry_Card open alone"_s,
                            [&] { return data.Qry_Card->open(u"select * from T_Card order by UserID"_s); }, reset};
    const bench::Comparison c = bench::alternate(rounds, window, alone);
    bench::report(u"memberwindow."_s + scratch.tag(), u"member list window against its data set"_s, window, alone, c);
    reset();
    return c.ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = bench::argInt(argc, argv, 1, 100000);
    const int rounds = bench::argInt(argc, argv, 2, 5);
    return bench::forEachBackend([&](bench::ScratchDatabase &db) { return measure(db, n, rounds); });
}
