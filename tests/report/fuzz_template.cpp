// Feeds mutated print templates to the report engine: load, check, lay out, paint.
// Whatever the bytes, the engine must either refuse the template with a message or
// print it; it must never crash, hang or exhaust the stack.
//
// Two ways to run it:
// - as a plain program (the CTest entry): a bounded random-mutation loop over the
//   shipped templates, seeded for repeatability:
//       fuzz_template [cases] [seed]          (ORVALIS_FUZZ_CASES, ORVALIS_FUZZ_SEED)
//   Run it longer by hand with a large case count. With ORVALIS_FUZZ_KEEP=file each
//   case is written there before it runs; `fuzz_template file` replays one.
// - built with clang and -DORVALIS_LIBFUZZER=ON: a libFuzzer target
//   (fuzz_template_libfuzzer resources/Reports), coverage-guided.
#include "ReportFixtures.h"
#include "report/ReportExpression.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cstdio>

namespace {

struct Fixture
{
    ReportTable cards{cardFields()};
    ReportTable lines{{u"GoodsCode"_s, u"GoodsName"_s, u"Number"_s, u"Price"_s, u"CashMoney"_s}};
    Fixture()
    {
        addCard(cards, u"A01"_s, u"张三"_s);
        addCard(cards, u"A02"_s, u"李四"_s);
        cards.setCurrentRow(0);
        lines.addRow({u"G1"_s, u"洗发水"_s, 2, 12.5, 25.0});
        lines.addRow({u"G2"_s, u"护发素"_s, 1, 30.0, 30.0});
        lines.setCurrentRow(0);
    }
};

// One case: the bytes as a template, and as a memo text of their own.
void runOne(const QByteArray &bytes)
{
    static Fixture data;
    const QString text = QString::fromUtf8(bytes);
    for (const report::TextPart &part : report::parseMemoText(text))
        if (part.expr) {
            QList<std::pair<QString, QString>> fields;
            report::collectFields(*part.expr, &fields);
        }

    ReportTemplate t;
    QString error;
    if (!t.fromXml(bytes, &error))
        return;
    Report r;
    r.setDesign(t);
    for (const QString &alias : {u"B"_s, u"A"_s, u"X"_s})
        r.bind(alias, &data.cards);
    for (const QString &alias : {u"F"_s, u"m"_s})
        r.bind(alias, &data.lines);
    r.check();
    const LayoutPages &pages = r.prepare();
    // Paint the first pages small: enough to run every drawing path.
    QImage img(120, 170, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < std::min<qsizetype>(pages.size(), 3); ++i) {
        img.fill(Qt::white);
        QPainter p(&img);
        report::paintPage(p, pages.at(i), 0.5);
    }
}

// Pieces that reached faults before: deep nesting, long chains, odd numbers and names.
const char *const kDictionary[] = {
    "((((((((((", "))))))))))", "----------", "+1+1+1+1+1", "*2*2*2*2", "[", "]", "<B.\"MemName\">",
    "B.\"CardCode\"", "SUM(", "COUNT(MasterData1)", ",MasterData1)", "'", "\"", "1e308", "-1e308", "NaN",
    "0", "-1", "99999999", "0.0001", "height=\"", "w=\"", "columns=\"", "newPage=\"true\"", "<band type=\"MasterData\" ",
    "<memo ", "<picture ", "<line ", "<rect ", "/>", "</band>", "dataset=\"B\"", "dataset=\"F\"", "stretch=\"true\"",
    "wrap=\"true\"", "paper=\"Roll58\"", "paper=\"Custom\"", "format=\"#,##0.00\"", "format=\"yyyy\"", "&#0;",
    "&amp;", "<!--", "-->", "<![CDATA[", "]]>", "\xe4\xb8\xad", "\xff\xfe", "[Page#]", "[TotalPages#]", "[Line#]",
};

QByteArray mutate(const QByteArray &in, QRandomGenerator &rng)
{
    QByteArray b = in;
    const int steps = 1 + int(rng.bounded(6));
    for (int s = 0; s < steps; ++s) {
        const int at = b.isEmpty() ? 0 : int(rng.bounded(quint32(b.size())));
        switch (rng.bounded(8)) {
        case 0: // flip a byte
            if (!b.isEmpty())
                b[at] = char(rng.bounded(256));
            break;
        case 1: // drop a run
            b.remove(at, int(rng.bounded(16)));
            break;
        case 2: { // repeat a run many times
            const QByteArray run = b.mid(at, 1 + int(rng.bounded(8)));
            b.insert(at, run.repeated(1 + int(rng.bounded(2000))));
            break;
        }
        case 3: { // insert a dictionary piece, sometimes many times
            const QByteArray piece(kDictionary[rng.bounded(int(std::size(kDictionary)))]);
            b.insert(at, rng.bounded(4) == 0 ? piece.repeated(1 + int(rng.bounded(3000))) : piece);
            break;
        }
        case 4: // change a digit
            for (int i = at; i < b.size(); ++i)
                if (b[i] >= '0' && b[i] <= '9') {
                    b[i] = char('0' + rng.bounded(10));
                    break;
                }
            break;
        case 5: // cut the tail
            b.truncate(at);
            break;
        case 6: { // copy a range elsewhere
            const int from = b.isEmpty() ? 0 : int(rng.bounded(quint32(b.size())));
            b.insert(at, b.mid(from, int(rng.bounded(200))));
            break;
        }
        default: // a long expression inside a memo text
            b.insert(at, "text='[" + QByteArray(kDictionary[rng.bounded(int(std::size(kDictionary)))])
                             .repeated(1 + int(rng.bounded(5000)))
                         + "]' ");
            break;
        }
    }
    return b.left(1 << 20);
}

QList<QByteArray> seeds()
{
    QList<QByteArray> out;
    QDirIterator it(resourcesDir() + u"/Reports"_s, {u"*.fr3"_s}, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out << f.readAll();
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

#ifdef ORVALIS_LIBFUZZER

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    runOne(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

#else

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && QFile::exists(args.at(1))) {
        QFile f(args.at(1));
        if (!f.open(QIODevice::ReadOnly))
            return 2;
        runOne(f.readAll());
        std::printf("fuzz_template: %s ran\n", qPrintable(args.at(1)));
        return 0;
    }
    bool ok = false;
    int cases = args.value(1, qEnvironmentVariable("ORVALIS_FUZZ_CASES")).toInt(&ok);
    if (!ok || cases <= 0)
        cases = 600;
    quint32 seed = args.value(2, qEnvironmentVariable("ORVALIS_FUZZ_SEED")).toUInt(&ok);
    if (!ok)
        seed = 20261212;
    const QList<QByteArray> corpus = seeds();
    if (corpus.isEmpty()) {
        std::fprintf(stderr, "no templates found under %s/Reports\n", qPrintable(resourcesDir()));
        return 2;
    }
    std::printf("fuzz_template: %d cases, seed %u, %d seed templates\n", cases, seed, int(corpus.size()));
    std::fflush(stdout);
    QRandomGenerator rng(seed);
    for (const QByteArray &s : corpus)
        runOne(s);
    for (int i = 0; i < cases; ++i) {
        const QByteArray input = mutate(corpus.at(int(rng.bounded(quint32(corpus.size())))), rng);
        // Written before the run, so a crash leaves the case behind to replay.
        if (qEnvironmentVariableIsSet("ORVALIS_FUZZ_KEEP")) {
            QFile f(qEnvironmentVariable("ORVALIS_FUZZ_KEEP"));
            if (f.open(QIODevice::WriteOnly))
                f.write(input);
        }
        runOne(input);
    }
    std::printf("fuzz_template: all %d cases ran\n", cases);
    return 0;
}

#endif
