/*
 * Reads and saves the company row of Info and the options row of T_SoftInfo. Each read takes the
 * row with the smallest key and falls back to default values when the table is empty. Each save
 * updates that same row and, when the UPDATE's RETURNING comes back empty, inserts one, both
 * inside one transaction.
 */
#include "Settings.h"

using namespace Qt::StringLiterals;
using ops::dbFailure;

namespace settings {

OpResult readCompany(Database &db, CompanyInfo *info)
{
    QVariantList row;
    QString e;
    if (!db.fetchRow(u"SELECT Company, Regname, Address, Postcode, tel, fax FROM Info ORDER BY id"_s, SqlArgs{}, &row,
                     &e))
        return dbFailure(e);
    *info = row.isEmpty() ? CompanyInfo{}
                          : CompanyInfo{row[0].toString(), row[1].toString(), row[2].toString(),
                                        row[3].toString(), row[4].toString(), row[5].toString()};
    return OpResult::done();
}

OpResult saveCompany(Database &db, const CompanyInfo &info)
{
    // Built once so the UPDATE and the fallback INSERT store the same trimmed texts.
    const SqlArgs values{info.company.trimmed(), info.contact.trimmed(), info.address.trimmed(),
                         info.postcode.trimmed(), info.tel.trimmed(), info.fax.trimmed()};
    return ops::inTransaction(db, [&]() -> OpResult {
        QVariantList row;
        QString e;
        // MIN(id) is the row readCompany's ORDER BY id returns first, so any further rows in Info
        // are never touched.
        if (!db.fetchRow(u"UPDATE Info SET Company = ?, Regname = ?, Address = ?, Postcode = ?, tel = ?, fax = ? "
                         u"WHERE id = (SELECT MIN(id) FROM Info) RETURNING id"_s,
                         values, &row, &e))
            return dbFailure(e);
        // An empty RETURNING row means Info has no row at all, so one is inserted.
        if (row.isEmpty()
            && !db.exec(u"INSERT INTO Info (Company, Regname, Address, Postcode, tel, fax) VALUES (?, ?, ?, ?, ?, ?)"_s,
                        values, &e))
            return dbFailure(e);
        return OpResult::done();
    });
}

OpResult readOptions(Database &db, Options *options)
{
    QVariantList row;
    QString e;
    if (!db.fetchRow(u"SELECT SoftName, INI1, INI2, INI3 FROM T_SoftInfo ORDER BY ID"_s, SqlArgs{}, &row, &e))
        return dbFailure(e);
    *options = row.isEmpty() ? Options{}
                             : Options{row[0].toString(), row[1].toInt(), row[2].toInt(), row[3].toInt()};
    return OpResult::done();
}

OpResult saveOptions(Database &db, const Options &o)
{
    // Checked before the transaction, so a value such as 10 or -1 fails without writing anything.
    for (int d : {o.priceDecimals, o.quantityDecimals, o.amountDecimals})
        if (d < 0 || d > 9)
            return OpResult::fail(u"小数点位数只能是0到9"_s);
    const SqlArgs values{o.title.trimmed(), o.priceDecimals, o.quantityDecimals, o.amountDecimals};
    return ops::inTransaction(db, [&]() -> OpResult {
        QVariantList row;
        QString e;
        // Same smallest-key rule as readOptions, so the row saved is the row read.
        if (!db.fetchRow(u"UPDATE T_SoftInfo SET SoftName = ?, INI1 = ?, INI2 = ?, INI3 = ? "
                         u"WHERE ID = (SELECT MIN(ID) FROM T_SoftInfo) RETURNING ID"_s,
                         values, &row, &e))
            return dbFailure(e);
        if (row.isEmpty()
            && !db.exec(u"INSERT INTO T_SoftInfo (SoftName, INI1, INI2, INI3) VALUES (?, ?, ?, ?)"_s, values, &e))
            return dbFailure(e);
        return OpResult::done();
    });
}

} // namespace settings
