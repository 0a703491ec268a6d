#pragma once
#include "OpResult.h"

#include <QString>

// The shop's company information (the one row of Info) and the program's own
// settings in T_SoftInfo: the title and the decimals of unit prices,
// quantities and amounts in the grids.
namespace settings {

struct CompanyInfo
{
    QString company;
    QString contact;
    QString address;
    QString postcode;
    QString tel;
    QString fax;
};
OpResult readCompany(Database &db, CompanyInfo *info);
// Stores the texts trimmed; creates the row when the database has none.
OpResult saveCompany(Database &db, const CompanyInfo &info);

struct Options
{
    QString title;
    int priceDecimals = 2;
    int quantityDecimals = 2;
    int amountDecimals = 2;
};
OpResult readOptions(Database &db, Options *options);
// Stores the trimmed title and the three decimals (each 0 to 9).
OpResult saveOptions(Database &db, const Options &options);

} // namespace settings
