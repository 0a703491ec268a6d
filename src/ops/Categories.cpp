#include "Categories.h"

using namespace Qt::StringLiterals;

namespace categories {

OpResult moveItems(Database &db, Items items, const QList<qint64> &ids, const QString &code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return OpResult::fail(u"类别名称不能为空!"_s);
    const bool members = items == Items::Members;
    const QString categoryTable = members ? u"Mem_Category"_s : u"Goods_Category"_s;
    const QString update = members ? u"update T_Card set Category = ? where UserID = ?"_s
                                   : u"update T_Goods set GoodsType = ? where GoodsID = ?"_s;
    return ops::inTransaction(db, [&]() -> OpResult {
        // Items put under a code that names no category would drop out of every tree.
        QString e;
        bool ok = false;
        const qint64 found =
            db.scalar(u"select count(*) from "_s + categoryTable + u" where code = ?"_s, SqlArgs{c}, &ok, &e)
                .toLongLong();
        if (!ok)
            return ops::dbFailure(e);
        if (found == 0)
            return OpResult::fail(u"没有编码为 "_s + c + u" 的类别!"_s);
        for (qint64 id : ids)
            if (!db.exec(update, SqlArgs{c, id}, &e))
                return ops::dbFailure(e);
        return OpResult::done();
    });
}

} // namespace categories
