/*
 * Exports the e-mail addresses or mobile numbers of members to a text file in the export folder.
 * The mode picks the tab and its widgets through page(). FormShow proposes an unused date-based
 * name. StartClick takes either the rows of the list passed in as Source or every T_Card row,
 * writes that one column through members::WriteContacts, and opens the written file through the
 * replaceable openFile hook.
 */
#include "U_email.h"
#include "ui_U_email.h"

#include "ContactExport.h"
#include "app/AppPaths.h"
#include "app/Prompt.h"
#include "app/U_data.h"
#include "core/SafeFiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

// The hook is a static std::function, so it can be replaced or cleared for every dialog at once.
// Clearing it skips opening the file.
std::function<bool(const QString &)> TFrm_Email::openFile = [](const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
};

TFrm_Email::TFrm_Email(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_Email>())
{
    ui->setupUi(this);
    setFont(QFont(u"WenQuanYi Micro Hei"_s, 9));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->Btn_start, &QPushButton::clicked, this, &TFrm_Email::StartClick);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFrm_Email::StartClick);
    connect(ui->btn_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_Email::~TFrm_Email() = default;

int TFrm_Email::open(QWidget *parent, Mode mode, DataSet *source)
{
    TFrm_Email dlg(parent);
    dlg.mode = mode;
    dlg.Source = source;
    // The dialog is modal and lives only for the call; exec()'s result is returned.
    return dlg.exec();
}

void TFrm_Email::showEvent(QShowEvent *e)
{
    if (!m_shown)
        FormShow();
    QDialog::showEvent(e);
}

TFrm_Email::Page TFrm_Email::page() const
{
    // Each mode has its own name box, "current list" radio button and progress bar. Every method
    // that touches them goes through this selection.
    if (mode == Mode::Email)
        return {ui->Edit1, ui->RadioGroup1_1, ui->ProgressBar1};
    return {ui->Edit2, ui->RadioGroup2_1, ui->ProgressBar2};
}

void TFrm_Email::FormShow()
{
    m_shown = true;
    const bool email = mode == Mode::Email;
    setWindowTitle(email ? u"导出Email"_s : u"导出手机号码"_s);
    ui->PageControl1->setCurrentWidget(email ? ui->TabSheet1 : ui->TabSheet2);
    const Page p = page();
    // Today's date, or the next free name beside it: the e-mail and the mobile lists
    // of one day, or two lists of one kind, do not take each other's file.
    const QString folder = members::exportFolder(AppPaths::home());
    p.name->setText(QFileInfo(safefiles::unusedName(folder, QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".txt"_s))
                        .completeBaseName());
    p.progress->setValue(0);
    ui->lbl_Folder->setText(u"文件保存在: "_s + QDir::toNativeSeparators(folder));
    p.name->setFocus();
}

void TFrm_Email::StartClick()
{
    const Page p = page();
    QString message;
    // An empty path means the name was refused; the message explains why.
    const QString path = members::contactFilePath(members::exportFolder(AppPaths::home()), p.name->text(), &message);
    if (path.isEmpty()) {
        Prompt::show(this, u"警告"_s, message, Prompt::Icon::Information);
        return;
    }
    // The name is completed here (".txt" in the export folder): an older export of it is lost if written over.
    if (!Prompt::mayOverwrite(this, path))
        return;
    const bool email = mode == Mode::Email;
    const QString column = email ? u"email"_s : u"mobile"_s;
    DataSet *rows = nullptr;
    QString heading;
    bool countWritten = true;
    std::unique_ptr<DataSet> all;
    // The radio button chooses the source: the member list passed in, or a query over all of
    // T_Card made just for this export and released when the method returns.
    if (p.current->isChecked()) {
        // The listed members; with no list open there is nothing to export.
        if (!Source || !Source->isOpen())
            return;
        rows = Source;
        heading = email ? u"导出会员电子信箱"_s : u"导出会员手机号码"_s;
    } else {
        TFrm_Data *dm = Frm_Data();
        if (!dm)
            return;
        all = std::make_unique<DataSet>(&dm->ADOConnection1);
        all->setObjectName(u"Query"_s);
        if (!all->open(u"select "_s + column + u" from T_Card order by UserID"_s)) {
            Prompt::databaseError(this, all->lastError());
            return;
        }
        rows = all.get();
        heading = email ? u"导出客户电子信箱"_s : u"导出客户手机号码"_s;
        countWritten = false; // this list counts its rows
    }

    const int column_ = rows->fieldIndex(column);
    const int total = rows->rowCount();
    // The max keeps the range from being 0 to 0 for an empty list.
    p.progress->setRange(0, std::max(total, 1));
    auto caption = [&](int n) { setWindowTitle(heading + u"( "_s + QString::number(n) + u" )"_s); };
    int written = 0;
    QString error;
    const bool ok = members::WriteContacts(
        path, total, [&](int r) { return column_ >= 0 ? rows->text(r, column_) : QString(); },
        [&](int rowNumber, int soFar) {
            // Repainting a caption for every one of 100 000 rows costs more than the export.
            if (rowNumber == total || rowNumber % 256 == 0) {
                p.progress->setValue(rowNumber);
                // For the current list the title counts what has been written so far; for the
                // whole table it counts rows read.
                caption(countWritten ? soFar : rowNumber);
            }
        },
        &written, &error);
    p.progress->setValue(0);
    if (!ok) {
        Prompt::warning(this, u"警告"_s, error);
        return;
    }
    // The title is set here so that an empty export still shows a count of 0.
    if (total == 0)
        caption(0);
    // m_lastFile is set only once the export has succeeded, so it names the last file written.
    m_lastFile = path;
    if (openFile)
        openFile(path);
}
