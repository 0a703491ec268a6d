#pragma once
#include "OpResult.h"

#include <QString>

// Full copies of the database in a file and back. On SQLite the copy is made
// with SQLite's online backup, page by page from the open connection, so it is
// consistent while other windows keep working; on PostgreSQL pg_dump writes its
// custom format and pg_restore reads it back. The connection is handed to the
// tools through their environment, never through a command line.
namespace backup {

inline const QString NameEmpty = QStringLiteral("文件名不得为空！");
inline const QString OthersConnected =
    QStringLiteral("其他工作站正在使用数据库，不能恢复。请先关闭其他工作站上的本程序，再恢复数据库。");
inline const QString NotOurs = QStringLiteral("所选文件不是本系统的数据库备份，不能恢复。");

// The file name proposed for today's backup: "{database}-{yyyy-MM-dd}.bak".
QString proposedName(const QString &databaseName, const QDate &day);

// Writes a full copy to `path` ("{path}.part" first, for its owner only). An existing
// file is replaced, but only once the new copy is complete and on the disk, in one
// rename: a failed or killed backup leaves the old file. Unfinished copies that an
// earlier, killed backup left in the folder are removed first. pg_dump ends with the
// program.
OpResult toFile(Database &db, const QString &path);

// Refused while another connection (another workstation) uses the database.
OpResult checkAlone(Database &db);

// The schema version a backup file holds, after checking it is a backup of this
// program's database: refused when it is not, or when it is newer than this program.
OpResult inspect(Database &db, const QString &path, int *version);

// Replaces the whole database with the backup in `path` and upgrades it to this
// program's version. Refused while other workstations are connected. All or nothing:
// SQLite copies in one transaction, pg_restore runs as one transaction that the
// server rolls back when it fails or ends with the program.
OpResult restoreFromFile(Database &db, const QString &path);

} // namespace backup
