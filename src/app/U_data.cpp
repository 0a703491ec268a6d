/*
 * Builds the program's single data module. It registers itself as the global instance and creates
 * the named shared data sets with their edit tables, master links, calculated line amounts and
 * report aliases. It also routes reconnect and lock-wait notices to the user. connectDatabase
 * reads Config.ini and loops over connectWith, which opens the connection and installs, upgrades
 * or refuses the schema, asking the operator when the embedded file is missing. After a successful
 * connect it reads the company record, loads the print templates and emits connected; report()
 * creates an empty template on its standard path when loadReports has not run.
 */
#include "U_data.h"

#include "AppPaths.h"
#include "Prompt.h"
#include "WaitCursor.h"
#include "core/BillRules.h"
#include "data/SchemaInstaller.h"
#include "ReportSource.h"
#include "report/Report.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// Set by the constructor and cleared only by the destructor of that same object, so the last
// module constructed is the one found.
TFrm_Data *g_instance = nullptr;

// What the checkout will store for the line: rounded to the money scale.
QVariant lineAmount(const DataSet &ds, int row)
{
    // Price times number times discount through bills::LineAmount, handed out as a double; e.g.
    // price 12.50, number 2 and discount 0.8 give 20.00.
    return bills::LineAmount(ds.money(row, u"Price"_s), ds.value(row, u"Number"_s).toDouble(),
                             ds.value(row, u"Discount"_s).toDouble())
        .toDouble();
}
} // namespace

// By default the program is started as a separate process; connectDatabase does not look at the
// returned value.
std::function<bool(const QString &, const QStringList &)> TFrm_Data::launcher =
    [](const QString &program, const QStringList &args) { return QProcess::startDetached(program, args); };

TFrm_Data::TFrm_Data(QObject *parent) : QObject(parent)
{
    g_instance = this;
    // A data set that edits are written to names its table and key; the others are read-only.
    auto make = [this](const char *name, const QString &table = {}, const QString &key = {}) {
        // Each data set shares the one connection and is a QObject child of the module, which is
        // what dataSet() searches and what deletes them.
        auto *ds = new DataSet(&ADOConnection1, this);
        ds->setObjectName(QString::fromLatin1(name));
        if (!table.isEmpty())
            ds->setTable(table, key);
        return ds;
    };
    // The object names given here are the names dataSet() matches, case-insensitively.
    Qry_Temp = make("Qry_Temp");
    Qry_Str = make("Qry_Str");
    Qry_Custom = make("Qry_Custom", u"Info"_s, u"id"_s);
    Qry_SoftInfo = make("Qry_SoftInfo");
    Qry_FieldShow = make("Qry_FieldShow");
    Qry_HY = make("Qry_HY");
    Qry_Import = make("Qry_Import");
    Qry_Card = make("Qry_Card", u"T_Card"_s, u"UserID"_s);
    Qry_CardCash = make("Qry_CardCash", u"T_CardCash"_s, u"CashID"_s);
    Qry_Detail = make("Qry_Detail", u"T_CardCashDetail"_s, u"ID"_s);
    // Qry_Detail and Qry_CashDetail edit the same table; Qry_CashDetail has no master and has
    // cached updates switched on below.
    Qry_CashDetail = make("Qry_CashDetail", u"T_CardCashDetail"_s, u"ID"_s);
    Qry_Goods = make("Qry_Goods", u"T_Goods"_s, u"GoodsID"_s);
    Qry_SelectGoods = make("Qry_SelectGoods", u"T_Goods"_s, u"GoodsID"_s);
    Qry_CardType = make("Qry_CardType", u"Dict_CardType"_s, u"ID"_s);
    Qry_DHGoods = make("Qry_DHGoods", u"T_DHGoods"_s, u"ID"_s);
    Qry_DHRecord = make("Qry_DHRecord", u"T_DHRecord"_s, u"DHID"_s);
    Qry_Bill = make("Qry_Bill");
    qry_Money = make("qry_Money", u"T_Money"_s, u"ID"_s);
    Qry_Other = make("Qry_Other");

    // Bills follow the member, lines follow the bill, exchanges follow the member.
    Qry_CardCash->setMaster(Qry_Card);
    Qry_Detail->setMaster(Qry_CardCash);
    Qry_DHRecord->setMaster(Qry_Card);

    // Cmoney is computed per row when read, never stored; the edited-bill variant returns null
    // unless a bill window has set the flag.
    Qry_Detail->addCalculatedField(u"Cmoney"_s, DataSet::FieldKind::Float, lineAmount);
    // The edited bill's line amounts exist only while a bill window does.
    Qry_CashDetail->addCalculatedField(u"Cmoney"_s, DataSet::FieldKind::Float, [this](const DataSet &ds, int row) {
        return m_billWindowOpen ? lineAmount(ds, row) : QVariant();
    });
    Qry_CashDetail->setCachedUpdates(true);

    // Every template is bound to these aliases in this order; each source wraps one data set and
    // is owned by the module.
    for (const auto &[alias, ds] : {std::pair{u"B"_s, Qry_Card}, std::pair{u"A"_s, Qry_CardCash},
                                    std::pair{u"F"_s, Qry_CashDetail}, std::pair{u"m"_s, Qry_Goods},
                                    std::pair{u"X"_s, qry_Money}})
        m_reportSources.emplace_back(alias, std::make_unique<DataSetReportSource>(ds));
    Qry_SelectGoods->setCachedUpdates(true);

    // Told once the statement that found the connection broken has finished, so the box
    // does not open in the middle of a window's database work.
    ADOConnection1.setReconnectNotice([this](const QString &text) {
        // The zero-delay single shot puts the box on the event loop, after the statement that
        // noticed the break has returned; the text is copied into the lambda.
        QTimer::singleShot(0, this, [text] { Prompt::information(nullptr, u"提示"_s, text); });
    });    showWaitCursorWhileLocked(ADOConnection1);
}

TFrm_Data::~TFrm_Data()
{
    // Members are destroyed in reverse order of declaration, which would free m_reportSources
    // before m_reports; clearing first removes the reports while the sources they bound still
    // exist.
    m_reports.clear();
    // Only the registered instance clears the pointer, so destroying an older module leaves a
    // newer one registered.
    if (g_instance == this)
        g_instance = nullptr;
}

TFrm_Data *TFrm_Data::instance() { return g_instance; }

DataSet *TFrm_Data::dataSet(const QString &name) const
{
    // Direct children only; the first name match in child order is returned.
    for (DataSet *ds : findChildren<DataSet *>(QString(), Qt::FindDirectChildrenOnly))
        if (ds->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return ds;
    return nullptr;
}

bool TFrm_Data::connectWith(const ConnectionSettings &settings, QString *error, bool createMissing)
{
    // Reset first, so a failed call never leaves DbConnected true or an old problem from an
    // earlier attempt.
    DbConnected = false;
    m_problem = {};
    // Every failure path records the problem, copies its message into error when given and closes
    // the connection so nothing stays half open.
    auto refuse = [&](startup::Problem p) {
        m_problem = std::move(p);
        if (error)
            *error = m_problem.message();
        ADOConnection1.close();
        return false;
    };
    auto backendFailure = [&](const QString &what) {
        return refuse(startup::backendFailure(settings, ADOConnection1.lastError(), ADOConnection1.lastErrorCode(), what));
    };
    // Only an embedded database with a named file that does not exist counts as new; a PostgreSQL
    // server or an empty name never does.
    const bool newFile = !settings.isPostgres() && !settings.database.isEmpty() && !QFile::exists(settings.database);
    // A file whose folder is missing cannot be created either: that is reported as it is.
    if (newFile && !createMissing && QFileInfo(settings.database).dir().exists())
        return refuse(startup::missingFile(settings.database));
    if (!ADOConnection1.open(settings))
        return backendFailure(u"连接数据库失败。"_s);
    QString e;
    if (schema::isInstalled(ADOConnection1)) {
        // A schema newer than this program knows is refused before any upgrade could touch it;
        // e.g. stored 7 with currentVersion 5 stops here.
        const int stored = ADOConnection1.scalar(u"SELECT Version FROM T_SchemaVersion"_s).toInt();
        if (stored > schema::currentVersion())
            return refuse(startup::newerDatabase(stored, schema::currentVersion()));
        if (!schema::upgrade(ADOConnection1, &e))
            return backendFailure(u"升级数据库失败。"_s);
    } else if (!schema::isEmpty(ADOConnection1)) {
        // Another program's data: installing our tables beside it would change it.
        return refuse(startup::notOrvalis(settings));
    } else if (settings.isPostgres()) {
        // A PostgreSQL database must already hold the schema; only an embedded file gets the
        // tables installed here.
        return refuse(startup::notInstalled(settings));
    } else if (!schema::install(ADOConnection1, &e)) {
        // The failure is recorded before the file goes, and the file is deleted only when this
        // call was about to create it.
        const bool ok = backendFailure(u"建立数据库失败。"_s);
        if (newFile)
            QFile::remove(settings.database);
        return ok;
    }
    QString keyError;
    // Duplicate keys do not stop the connection: connectDatabase shows them, and a failure of the
    // check itself is only logged.
    DuplicateKeys = schema::ensureUniqueKeys(ADOConnection1, &keyError);
    if (!keyError.isEmpty())
        qWarning("unique keys: %s", qPrintable(keyError));
    DbConnected = true;
    return true;
}

bool TFrm_Data::askForMissingFile(ConnectionSettings *settings, bool *create)
{
    // Repeats until the operator creates the file, picks one or cancels; closing the file picker
    // without a choice asks again.
    for (;;) {
        const auto answer = Prompt::show(nullptr, u"数据库"_s,
                                         u"找不到数据库文件:\n"_s + settings->database
                                             + u"\n\n选“是”在这里新建一个空数据库;\n选“否”选择另一个数据库文件;\n选“取消”退出程序。"_s,
                                         Prompt::Icon::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) {
            *create = true;
            return true;
        }
        // Any answer other than Yes or No ends with false, which connectDatabase turns into ending
        // the program.
        if (answer != QMessageBox::No)
            return false;
        const QString file = Prompt::openFileName(nullptr, u"选择数据库文件"_s, AppPaths::home(),
                                                  u"数据库文件 (*.db *.sqlite *.sqlite3);;所有文件 (*)"_s);
        if (file.isEmpty())
            continue;
        // Kept relative when it lies in the home, so the home can move as a whole.
        const QString relative = QDir(AppPaths::home()).relativeFilePath(file);
        // Example: home /h and file /h/data/a.db store data/a.db; /x/a.db would give ../x/a.db, so
        // the absolute path is stored instead.
        Ini.writeString(u"DBConn"_s, u"Database"_s, relative.startsWith(u".."_s) ? file : relative);
        // The setting in use is always absolute and create stays false, so a chosen file that does
        // not exist leads back to this question.
        settings->database = QDir(AppPaths::home()).absoluteFilePath(file);
        *create = false;
        return true;
    }
}

bool TFrm_Data::connectDatabase(const std::function<void(const QString &)> &status)
{
    auto say = [&](const QString &t) {
        if (status)
            status(t);
    };
    // Only a new workstation, whose Config.ini this start wrote, gets its database without asking.
    AppPaths::ensureDefaultConfig();
    // Read right after ensureDefaultConfig: true only when this start wrote Config.ini, and only
    // then does create start as true.
    const bool newHome = AppPaths::wroteDefaultConfig();
    Ini.setPath(AppPaths::configFile());
    ConnectionSettings settings = ConnectionSettings::fromIni(Ini, AppPaths::home());
    say(u"正在连接数据库,请等待..."_s);
    bool create = newHome;
    QString error;
    // The only way round the loop again is the missing-file question; every other failure returns
    // false.
    while (!connectWith(settings, &error, create)) {
        if (m_problem.kind == startup::Problem::Kind::MissingFile && askForMissingFile(&settings, &create))
            continue;
        say(u"连接数据库失败..."_s);
        if (m_problem.kind == startup::Problem::Kind::MissingFile)
            return false; // the operator chose to end the program
        qWarning("%s", qPrintable(error));
        // Problems that reconfiguring cannot cure are shown and end the start; for the others, Yes
        // starts this program again with --configure on the same home, and this call still returns
        // false.
        if (!m_problem.reconfigure) {
            Prompt::show(nullptr, u"失败"_s, m_problem.message(), Prompt::Icon::Critical);
            return false;
        }
        if (Prompt::yesNo(nullptr, u"失败"_s, m_problem.message() + u"\n\n连接数据库失败,是否要重新配置数据库?"_s,
                          Prompt::Icon::Information))
            launcher(QCoreApplication::applicationFilePath(),
                     {u"--configure"_s, u"--home"_s, AppPaths::home()});
        return false;
    }
    // Shown once per successful connectDatabase call, after the connection is ready.
    if (!DuplicateKeys.isEmpty())
        Prompt::warning(nullptr, u"警告"_s,
                        u"以下编号重复，暂时不能设为唯一。请修改其中重复的编号（数据没有删除）：\n"_s
                            + DuplicateKeys.join(u'\n'));
    // The company record is read before the templates load and before connected is emitted; a
    // failed read shows its error but does not stop the start.
    OpenSQL(Qry_Custom, u"select * from info order by id"_s);
    loadReports();
    emit connected();
    return true;
}

bool TFrm_Data::OpenSQL(DataSet *ds, const QString &sql, const SqlParams &params)
{
    if (ds->open(sql, params))
        return true;
    Prompt::databaseError(nullptr, ds->lastError());
    return false;
}

// Same as the overload above, with positional arguments.
bool TFrm_Data::OpenSQL(DataSet *ds, const QString &sql, const SqlArgs &args)
{
    if (ds->open(sql, args))
        return true;
    Prompt::databaseError(nullptr, ds->lastError());
    return false;
}

const QList<TFrm_Data::ReportFile> &TFrm_Data::reportFiles()
{
    // Built once on first call; reportPath and report match these object names without regard to
    // case.
    static const QList<ReportFile> files = {
        {u"frx_bill"_s, u"Reports/frx_bill.fr3"_s, u"会员详细资料"_s},
        {u"frx_huiyuan"_s, u"Reports/frm_huiyuan.fr3"_s, u"会员基本资料"_s},
        {u"frx_xinfeng"_s, u"Reports/frx_xinfeng.fr3"_s, u"信封标签"_s},
        {u"frx_yiyong"_s, u"Reports/frx_yiyong.fr3"_s, u"消费单据"_s},
        {u"frx_goods"_s, u"Reports/frx_goods.fr3"_s, u"商品资料"_s},
        {u"frx_xufei"_s, u"Reports/frx_xufei.fr3"_s, u"储值卡充值单据"_s},
        {u"frx_JCxufei"_s, u"Reports/frx_JCxufei.fr3"_s, u"计次卡充值单据"_s},
        {u"frx_xinxi"_s, u"Reports/frx_xinxi.fr3"_s, u"交班汇总"_s},
    };
    return files;
}

QString TFrm_Data::reportPath(const QString &object)
{
    for (const ReportFile &f : reportFiles())
        if (f.object.compare(object, Qt::CaseInsensitive) == 0)
            return AppPaths::file(f.file);
    // Unknown names give an empty path.
    return {};
}

void TFrm_Data::loadReports()
{
    for (const ReportFile &f : reportFiles()) {
        // Keys are lower-cased, so there is one entry per object; an existing Report is reused and
        // reloaded, so pointers handed out by report() stay valid across repeated connects.
        auto &slot = m_reports[f.object.toLower()];
        if (!slot)
            slot = std::make_unique<Report>(f.object);
        slot->loadFromFile(AppPaths::file(f.file));
        // Every load is followed by binding all aliases again.
        bindReport(*slot);
    }
}

void TFrm_Data::bindReport(Report &r)
{
    // All five aliases are bound to every template, whether or not it reads them.
    for (const auto &[alias, source] : m_reportSources)
        r.bind(alias, source.get());
    // The member sheet shows the member's photo, or the stand-in picture.
    if (r.name().compare(u"frx_bill"_s, Qt::CaseInsensitive) == 0)
        r.setPictureRule(u"Picture1"_s, u"B"_s, u"Pic"_s, AppPaths::file(u"nopic.jpg"_s));
}

Report *TFrm_Data::report(const QString &object)
{
    // Lower-casing makes FRX_BILL and frx_bill the same lookup.
    const auto it = m_reports.find(object.toLower());
    if (it != m_reports.end())
        return it->second.get();
    for (const ReportFile &f : reportFiles())
        if (f.object.compare(object, Qt::CaseInsensitive) == 0) {
            // Not loaded yet (a test or a tool that never connected): an empty report on its standard path.
            auto &slot = m_reports[f.object.toLower()];
            slot = std::make_unique<Report>(f.object);
            slot->setFileName(AppPaths::file(f.file));
            bindReport(*slot);
            return slot.get();
        }
    // Names missing from reportFiles give nullptr and add no map entry.
    return nullptr;
}
