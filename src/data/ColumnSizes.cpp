#include "ColumnSizes.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

// The schema is a resource of this static library: registered by hand before its
// first read, whichever program reads the sizes first.
static void initResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(db);
        return true;
    }();
    Q_UNUSED(done);
}

namespace columns {

namespace {
// "table.column" in lower case → declared size, read once from the shipped schema.
const QHash<QString, int> &sizes()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> out;
        initResources();
        QFile f(u":/db/sqlite/schema.sql"_s);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        static const QRegularExpression create(u"^\\s*CREATE TABLE\\s+(\\w+)"_s, QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression column(u"^\\s*(\\w+)\\s+(?:VAR)?CHAR\\s*\\((\\d+)\\)"_s,
                                               QRegularExpression::CaseInsensitiveOption);
        QString current;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
            if (const auto m = create.match(line); m.hasMatch()) {
                current = m.captured(1).toLower();
                continue;
            }
            if (line.trimmed().startsWith(u')'))
                current.clear();
            if (current.isEmpty())
                continue;
            if (const auto m = column.match(line); m.hasMatch())
                out.insert(current + u'.' + m.captured(1).toLower(), m.captured(2).toInt());
        }
        return out;
    }();
    return table;
}
} // namespace

int textSize(const QString &table, const QString &column)
{
    return sizes().value(table.toLower() + u'.' + column.toLower(), 0);
}

int boxLimit(const QString &table, const QString &column)
{
    const int n = textSize(table, column);
    return n > 0 ? n : 32767;
}

} // namespace columns
