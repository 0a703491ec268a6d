/*
 * Maps worksheet columns to the fields of an import target and writes the sheet's rows. The
 * T_Import rows for the target's table key are shown in a grid, where only the second column can
 * be edited, by picking a sheet header. Start saves that mapping, checks it against the sheet and
 * passes each data row to importer::RowImporter, keeping the window live so reject() can stop the
 * loop. A summary and the failed rows are then offered to the operator. run() is the entry point:
 * it picks and reads the file and proposes a mapping before opening the dialog.
 */
#include "U_Import.h"

#include "app/Prompt.h"
#include "app/Session.h"
#include "app/U_data.h"
#include "data/DataSet.h"
#include "grid/DataGrid.h"
#include "grid/GridOps.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString Caption = u"字段映射"_s;
}

TFrm_Import::TFrm_Import(const QString &key, const SheetData &sheet, QWidget *parent)
    : QDialog(parent), m_key(key), m_target(importer::targetOf(key)), m_sheet(sheet)
{
    setObjectName(u"Frm_Import"_s);
    setWindowTitle(Caption);
    Label4 = new QLabel(u"在导入会员或商品资料以前,Excel的字段名称和源字段名称必须是相同的字段,\n实现一一对应,注意客户编号不能重复."_s, this);
    Label4->setObjectName(u"Label4"_s);
    // The first sheet row holds the field names, so a sheet of 11 rows reports 10 records. The max
    // keeps an empty sheet at 0.
    Label1 = new QLabel(u"Excel中共有 %1 条记录"_s.arg(std::max(0, sheet.rowCount() - 1)), this);
    Label1->setObjectName(u"Label1"_s);
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(u"DBGridEh1"_s);
    Label3 = new QLabel(u"进度"_s, this);
    Label3->setObjectName(u"Label3"_s);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(u"ProgressBar1"_s);
    // The range matches the data rows, so the bar is full once the last row index has been
    // imported.
    ProgressBar1->setRange(0, std::max(0, sheet.rowCount() - 1));
    ProgressBar1->setValue(0);
    Label2 = new QLabel(u"注意:如果有疑问可查看帮助文件."_s, this);
    Label2->setObjectName(u"Label2"_s);
    Btn_Start = new QPushButton(u"开始(&S)"_s, this);
    Btn_Start->setObjectName(u"Btn_Start"_s);
    Btn_Start->setDefault(true);
    Btn_Help = new QPushButton(u"帮助(&H)"_s, this);
    Btn_Help->setObjectName(u"Btn_Help"_s);
    Btn_Exit = new QPushButton(u"取消(&Q)"_s, this);
    Btn_Exit->setObjectName(u"Btn_Exit"_s);

    auto *progress = new QHBoxLayout;
    progress->addWidget(Label3);
    progress->addWidget(ProgressBar1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Label2, 1);
    buttons->addWidget(Btn_Start);
    buttons->addWidget(Btn_Help);
    buttons->addWidget(Btn_Exit);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Label4);
    lay->addWidget(Label1);
    lay->addWidget(DBGridEh1, 1);
    lay->addLayout(progress);
    lay->addLayout(buttons);
    resize(520, 460);

    Database &db = Frm_Data()->ADOConnection1;
    Qry_Info = new DataSet(&db, this);
    Qry_Info->setObjectName(u"Qry_Info"_s);
    Qry_Info->setTable(u"T_Import"_s, u"ImportID"_s);
    // T_Import is filtered by the target's table key, compared against the lowercased tablename.
    // Only the rows for this target are listed.
    if (!Qry_Info->open(u"select * from T_Import where lower(tablename) = ? order by ImportID"_s,
                        SqlArgs{importer::tableKey(m_target)}))
        Prompt::databaseError(this, Qry_Info->lastError());
    DBGridEh1->setDataSet(Qry_Info);
    BuildGridColumns(DBGridEh1, Qry_Info, u"import"_s);
    DBGridEh1->setReadOnly(false);
    // The first column names the database field and stays as it is; the second
    // takes a header of the sheet (or nothing: the field is then not imported).
    const QList<DataGrid::Column> cols = DBGridEh1->columns();
    // Every column except index 1 is read-only, so the operator can change only which sheet header
    // feeds a field.
    for (qsizetype i = 0; i < cols.size(); ++i)
        DBGridEh1->setColumnReadOnly(cols.at(i).field, i != 1);
    if (cols.size() > 1) {
        QStringList headers{QString()};
        // The pick list opens with an empty entry, followed by the sheet headers in sheet order.
        headers += sheet.headers();
        DBGridEh1->setPickList(cols.at(1).field, headers);
    }

    connect(Btn_Start, &QPushButton::clicked, this, &TFrm_Import::Btn_StartClick);
    connect(Btn_Exit, &QPushButton::clicked, this, &TFrm_Import::reject);
}

TFrm_Import::~TFrm_Import() = default;

void TFrm_Import::reject()
{
    // While rows are being written the button cancels the rest of the import.
    if (m_running) {
        // The loop in Btn_StartClick sees m_cancel after its next processEvents call and stops
        // between rows. The dialog stays open to show the summary.
        m_cancel = true;
        return;
    }
    QDialog::reject();
}

void TFrm_Import::Btn_StartClick()
{
    // A second click while rows are being written would start another loop inside processEvents.
    // This return prevents that.
    if (m_running)
        return;
    Database &db = Frm_Data()->ADOConnection1;
    // A mapping still being edited in the grid is posted first, because activeMappings reads the
    // mapping from the database and would miss it otherwise.
    if (Qry_Info->isEditing() && !Qry_Info->post()) {
        Prompt::databaseError(this, Qry_Info->lastError());
        return;
    }
    QList<importer::Mapping> mappings;
    QString error;
    if (!importer::activeMappings(db, m_target, &mappings, &error)) {
        Prompt::databaseError(this, error);
        return;
    }
    // Headers the sheet lacks are reported together before any row is written, so a wrong mapping
    // imports nothing.
    if (const QStringList missing = importer::unknownHeaders(mappings, m_sheet.headers()); !missing.isEmpty()) {
        Prompt::warning(this, Caption,
                        u"Excel中没有这些字段：%1\n请在字段映射中改正或清空它们。"_s.arg(missing.join(u"、"_s)));
        return;
    }
    Btn_Start->setEnabled(false);
    m_running = true;
    m_cancel = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    importer::RowImporter imp(db, m_target, m_sheet, mappings, Session::instance().CurrentOperator);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (int r = imp.firstRow(); r < imp.endRow(); ++r) {
        imp.importRow(r);
        ProgressBar1->setValue(r);
        // Keeps the window painted and the cancel button live without slowing the rows.
        // The rows so far are committed first: whatever runs meanwhile on the
        // connection must not become part of the import's batch.
        if (sinceEvents.elapsed() > 50) {
            imp.flush();
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        // A cancel is checked only after the current row, so that row is still written and
        // counted.
        if (m_cancel) {
            imp.summary().cancelled = true;
            break;
        }
    }
    // finish() closes off the importer after either a full run or a cancel, before the summary is
    // taken.
    imp.finish();
    m_running = false;
    m_summary = imp.summary();
    QApplication::restoreOverrideCursor();
    if (m_target == importer::Target::Members)
        if (DataSet *cards = Frm_Data()->Qry_Card; cards && cards->isOpen())
            cards->refresh();
    QString text = importer::summaryText(m_summary);
    if (m_summary.cancelled)
        text += u"\n导入已被取消，其余的记录没有导入。"_s;
    Prompt::show(this, Caption, text, Prompt::Icon::Information);
    reportFailures();
}

// The failed rows with their reasons, for the operator to correct the sheet.
void TFrm_Import::reportFailures()
{
    if (m_summary.failures.isEmpty())
        return;
    const int shown = 10;
    QStringList lines;
    // At most 10 failures go into the message, with an ellipsis when there are more. With 12
    // failures the message shows 10 lines and "……", while the saved file holds all 12.
    for (qsizetype i = 0; i < std::min<qsizetype>(shown, m_summary.failures.size()); ++i)
        lines << u"第%1行：%2"_s.arg(m_summary.failures.at(i).row).arg(m_summary.failures.at(i).reason);
    if (m_summary.failures.size() > shown)
        lines << u"……"_s;
    if (!Prompt::yesNo(this, Caption,
                       u"以下记录导入失败：\n%1\n\n是否把导入失败的记录保存到文件？"_s.arg(lines.join(u'\n'))))
        return;
    const QString file = Prompt::saveFileName(this, u"保存导入失败的记录"_s, QString(), u"文本文件(*.txt)"_s);
    if (file.isEmpty())
        return;
    QFile f(file);
    // A failed open or a failed write leads to the same warning, with the file's error text.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)
        || f.write((importer::failuresText(m_summary) + u'\n').toUtf8()) < 0) {
        Prompt::warning(this, Caption, u"无法保存文件“%1”：%2"_s.arg(file, f.errorString()));
        return;
    }
}

bool TFrm_Import::run(QWidget *parent, importer::Target target)
{
    const QString file = Prompt::openFileName(parent, u"Excel文件导入到数据库"_s,
                                              QCoreApplication::applicationDirPath(),
                                              u"Excel文件 (*.xls *.xlsx *.csv);;所有文件 (*)"_s);
    if (file.isEmpty())
        return false;
    SheetData sheet;
    QString error;
    if (!sheet::readFirstSheet(file, &sheet, &error)) {
        Prompt::warning(parent, u"Excel文件导入到数据库"_s, error);
        return false;
    }
    // A sheet with no rows or no columns has no header row to map, so the dialog is not opened.
    if (sheet.rowCount() == 0 || sheet.columnCount == 0) {
        Prompt::warning(parent, u"Excel文件导入到数据库"_s, u"工作表是空的：第一行应是字段名称。"_s);
        return false;
    }
    Database &db = Frm_Data()->ADOConnection1;
    // The proposed mapping is written to the database before the dialog opens, so the dialog's
    // query shows it.
    if (!importer::prefillMapping(db, target, sheet.headers(), &error)) {
        Prompt::databaseError(parent, error);
        return false;
    }
    TFrm_Import dlg(importer::tableKey(target), sheet, parent);
    dlg.exec();
    // A cancelled run that wrote some rows still returns true.
    return dlg.summary().imported > 0;
}
