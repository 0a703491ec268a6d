// A workstation that backs the database up, again and again, or restores a backup:
// started by tst_backupkill and killed by it in the middle.
//
//   backup_worker (--sqlite FILE | --pg "host=… port=… user=… dbname=…") (--backup FILE --times N | --restore FILE)
//
// Prints a line after each backup or restore it finished; exits 1 when one failed.
#include "SoakConnection.h"
#include "ops/Backup.h"

#include <QCoreApplication>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    Database db;
    QString error;
    if (!db.open(soak::connectionFromArgs(args), &error)) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(error));
        return 2;
    }
    if (const QString from = soak::argument(args, u"--restore"_s); !from.isEmpty()) {
        const OpResult r = backup::restoreFromFile(db, from);
        std::printf("%s\n", r ? "restored" : qPrintable(u"failed: "_s + r.error));
        return r ? 0 : 1;
    }
    const QString path = soak::argument(args, u"--backup"_s);
    const int times = soak::argument(args, u"--times"_s).toInt();
    for (int i = 0; i < times; ++i) {
        if (const OpResult r = backup::toFile(db, path); !r) {
            std::fprintf(stderr, "backup: %s\n", qPrintable(r.error));
            return 1;
        }
        std::printf("backed up %d\n", i + 1);
        std::fflush(stdout);
    }
    return 0;
}
