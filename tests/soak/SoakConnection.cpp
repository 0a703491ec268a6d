/*
 * Turns connection settings into command-line arguments for a worker process and back. A
 * PostgreSQL connection travels as one "--pg" text; anything else travels as "--sqlite" and a
 * file.
 */
#include "SoakConnection.h"

using namespace Qt::StringLiterals;

namespace soak {

QStringList connectionArgs(const ConnectionSettings &s)
{
    if (s.isPostgres())
        return {u"--pg"_s, u"host=%1 port=%2 user=%3 dbname=%4"_s.arg(s.server).arg(s.port).arg(s.user, s.database)};
    return {u"--sqlite"_s, s.database};
}

QString argument(const QStringList &args, const QString &name)
{
    const qsizetype i = args.indexOf(name);
    // Index 0 is the program itself, so a match there is ignored. A name given as the last
    // argument yields empty.
    return i > 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

ConnectionSettings connectionFromArgs(const QStringList &args)
{
    // "--pg" wins over "--sqlite". With neither flag, the SQLite file name is empty.
    if (const QString pg = argument(args, u"--pg"_s); !pg.isEmpty())
        return ConnectionSettings::fromPgConnectionText(pg);
    ConnectionSettings settings;
    settings.driver = u"sqlite"_s;
    settings.database = argument(args, u"--sqlite"_s);
    return settings;
}

} // namespace soak
