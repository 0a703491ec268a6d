#pragma once
#include "data/Database.h"

#include <QStringList>

// How the soak tests hand their database to a worker process on its command line:
// "--sqlite FILE" or "--pg "host=… port=… user=… dbname=…"".
namespace soak {

QStringList connectionArgs(const ConnectionSettings &settings);
ConnectionSettings connectionFromArgs(const QStringList &args);
// The value after `name` on a command line; empty when it is not there.
QString argument(const QStringList &args, const QString &name);

} // namespace soak
