// The member list printed (frm_huiyuan to PDF) from the member list's own data set,
// the way the program binds it (alias "B" = Qry_Card), on N generated members; wall
// time of the layout and the PDF are quoted. Alternating with it, the same template
// printed from a plain in-memory table holding the same values, so reading through
// the data set shows what it costs over the layout itself. SQLite: printing does not
// depend on the backend once the rows are read.
//   bench_report_memberlist [members=10000] [rounds=3] [template]
#include "BenchSupport.h"
#include "MemberFill.h"
#include "app/ReportSource.h"
#include "app/U_data.h"
#include "report/Report.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int members = bench::argInt(argc, argv, 1, 10000);
    const int rounds = bench::argInt(argc, argv, 2, 3);
    QString resources = qEnvironmentVariable("ORVALIS_RESOURCES");
    if (resources.isEmpty())
        resources = QString::fromUtf8(ORVALIS_SOURCE_RESOURCES);
    const QString tpl = argc > 3 ? QString::fromLocal8Bit(argv[3]) : resources + u"/Reports/frm_huiyuan.fr3"_s;

    QString e;
    auto scratch = bench::ScratchDatabase::sqlite(&e);
    if (!scratch)
        return 1;
    if (!benchfill::scratchMembers(*scratch, members))
        return 1;
    TFrm_Data data;
    if (!data.connectWith(scratch->settings(), &e)) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(e));
        return 1;
    }
    bench::Sample open;
    if (!bench::measure([&] { return data.Qry_Card->open(u"select * from T_Card order by UserID"_s); }, &open))
        return 1;

    // The same values as plain variants, for the comparison.
    ReportTable copy(data.Qry_Card->fieldNames());
    for (int r = 0; r < data.Qry_Card->rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < data.Qry_Card->fieldCount(); ++c)
            row << data.Qry_Card->value(r, c);
        copy.addRow(row);
    }
    DataSetReportSource fromDataSet(data.Qry_Card);
    const QString pdf = scratch->folder() + u"/members.pdf"_s;
    int pages = 0;
    double layoutMs = 0, pdfMs = 0;
    auto print = [&](const ReportDataSource *source) {
        Report r(u"frx_huiyuan"_s);
        if (!r.loadFromFile(tpl)) {
            std::fprintf(stderr, "cannot load %s %s\n", qPrintable(tpl), qPrintable(r.loadError()));
            return false;
        }
        r.bind(u"B"_s, source);
        const double t0 = bench::nowMs();
        pages = int(r.prepare().size());
        const double t1 = bench::nowMs();
        const bool ok = r.exportPdf(pdf);
        layoutMs = t1 - t0;
        pdfMs = bench::nowMs() - t1;
        if (!ok)
            std::fprintf(stderr, "pdf failed: %s\n", qPrintable(r.lastError()));
        return ok;
    };
    const bench::Side viaDataSet{u"printed from Qry_Card"_s, [&] { return print(&fromDataSet); }};
    const bench::Side viaTable{u"printed from a plain table"_s, [&] { return print(&copy); }};
    std::printf("members %d, Qry_Card opened in %.1f ms\n", data.Qry_Card->rowCount(), open.ms);
    const bench::Comparison c = bench::alternate(rounds, viaDataSet, viaTable);
    bench::report(u"report.memberlist"_s, u"member list to PDF"_s, viaDataSet, viaTable, c);
    if (!c.ok)
        return 1;
    std::printf("    %d pages, last run: layout %.1f ms, PDF %.1f ms wall, %.1f KiB; %.1f pages/s\n", pages, layoutMs,
                pdfMs, QFileInfo(pdf).size() / 1024.0, pages / (c.aMedianMs / 1000.0));
    bench::reportValue(u"report.memberlist.ms"_s, c.aMedianMs, u"ms"_s);
    bench::reportValue(u"report.memberlist.pages"_s, pages, u"pages"_s);
    return 0;
}
