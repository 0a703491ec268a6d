/*
 * Backs the database up to a file and restores it from one. The drive box, the folder tree and
 * FormShow all go through setDirectory, which opens the tree down to the folder, lists its files
 * and proposes a backup name. Btn_StartClick writes the backup into the current folder under the
 * typed name. Btn_RestoreClick restores from the selected file, or from one picked in a file
 * dialog. After a successful restore it sets m_restored and accepts, and the opener reads that
 * flag once exec returns.
 */
#include "U_NewBackup.h"

#include "app/Prompt.h"
#include "app/U_data.h"
#include "app/WaitCursor.h"
#include "core/SafeFiles.h"
#include "ops/Backup.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFrm_NewBackup::TFrm_NewBackup(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"TFrm_NewBackup"_s);
    setWindowTitle(u"数据库备份"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = new QLabel(u"备份数据库的文件名："_s);
    Label1->setObjectName(u"Label1"_s);
    Edit_Name = new QLineEdit;
    Edit_Name->setObjectName(u"Edit_Name"_s);
    DriveComboBox1 = new QComboBox;
    DriveComboBox1->setObjectName(u"DriveComboBox1"_s);
    // Only volumes that are ready and writable are listed; each item shows the native path and
    // keeps the root path as its data.
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady() && !v.isReadOnly())
            DriveComboBox1->addItem(QDir::toNativeSeparators(v.rootPath()), v.rootPath());

    m_dirs = new QFileSystemModel(this);
    // Folders only; files are listed separately in FileListBox1.
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_dirs->setRootPath(u"/"_s);
    DirectoryListBox1 = new QTreeView;
    DirectoryListBox1->setObjectName(u"DirectoryListBox1"_s);
    DirectoryListBox1->setModel(m_dirs);
    // Only the name column stays; size, type and date are hidden.
    for (int c = 1; c < m_dirs->columnCount(); ++c)
        DirectoryListBox1->hideColumn(c);
    DirectoryListBox1->header()->hide();
    DirectoryListBox1->setMinimumSize(240, 260);
    FileListBox1 = new QListWidget;
    FileListBox1->setObjectName(u"FileListBox1"_s);
    FileListBox1->setMinimumSize(200, 260);

    Btn_Start = new QPushButton(u"备份(&B)"_s);
    Btn_Start->setObjectName(u"Btn_Start"_s);
    Btn_Restore = new QPushButton(u"恢复(&R)"_s);
    Btn_Restore->setObjectName(u"Btn_Restore"_s);
    Btn_Restore->setToolTip(u"用文件列表中选中的备份文件恢复数据库"_s);
    Btn_Restore->setAutoDefault(false); // Enter never restores
    Button2 = new QPushButton(u"退出(&Q)"_s);
    Button2->setObjectName(u"Button2"_s);

    auto *grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(Edit_Name, 1, 0, 1, 2);
    grid->addWidget(DriveComboBox1, 2, 0);
    grid->addWidget(DirectoryListBox1, 3, 0);
    // The file list spans the drive and folder rows in the second column.
    grid->addWidget(FileListBox1, 2, 1, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_Start);
    buttons->addWidget(Btn_Restore);
    buttons->addWidget(Button2);
    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    connect(DriveComboBox1, &QComboBox::activated, this,
            [this](int i) { setDirectory(DriveComboBox1->itemData(i).toString()); });
    connect(DirectoryListBox1, &QTreeView::clicked, this,
            [this](const QModelIndex &i) { setDirectory(m_dirs->filePath(i)); });
    connect(Btn_Start, &QPushButton::clicked, this, &TFrm_NewBackup::Btn_StartClick);
    connect(Btn_Restore, &QPushButton::clicked, this, &TFrm_NewBackup::Btn_RestoreClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrm_NewBackup::~TFrm_NewBackup() = default;

void TFrm_NewBackup::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown)
        FormShow();
}

void TFrm_NewBackup::FormShow()
{
    m_shown = true;
    TFrm_Data *dm = Frm_Data();
    // The saved value is an index into the current volume list; a missing or out-of-range index
    // selects no drive.
    const int drive = dm->Ini.readInteger(u"config"_s, u"drive"_s, -1);
    DriveComboBox1->setCurrentIndex(drive >= 0 && drive < DriveComboBox1->count() ? drive : -1);
    QString dir = dm->Ini.readString(u"config"_s, u"DirectoryList"_s);
    // An empty or vanished saved folder falls back to the home folder.
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::homePath();
    // With no name proposed yet, the first proposeName always fills the box.
    m_proposed.clear();
    setDirectory(dir);
}

void TFrm_NewBackup::proposeName()
{
    // Today's name, or the next free one beside it when today's backup is there already.
    // A name the operator typed stays.
    if (!m_proposed.isEmpty() && Edit_Name->text() != m_proposed)
        return;
    // If today's name is already taken in the folder, safefiles::unusedName supplies a free name
    // beside it.
    m_proposed = safefiles::unusedName(
        m_dir, backup::proposedName(Frm_Data()->ADOConnection1.settings().database, QDate::currentDate()));
    Edit_Name->setText(m_proposed);
}

void TFrm_NewBackup::setDirectory(const QString &dir)
{
    // Cleaned so that, for example, a trailing separator does not make a different path.
    m_dir = QDir::cleanPath(dir);
    const QModelIndex i = m_dirs->index(m_dir);
    // The folders above it open, so the chosen folder is in sight.
    for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
        DirectoryListBox1->expand(p);
    DirectoryListBox1->setCurrentIndex(i);
    DirectoryListBox1->scrollTo(i, QAbstractItemView::PositionAtCenter);
    // The file list is refreshed before the name is proposed for the new folder.
    refreshFiles();
    proposeName();
}

void TFrm_NewBackup::refreshFiles()
{
    FileListBox1->clear();
    const QStringList files = QDir(m_dir).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    FileListBox1->addItems(files);
}

void TFrm_NewBackup::Btn_StartClick()
{
    const QString name = Edit_Name->text();
    // A name of only spaces is refused, but a valid name is used untrimmed.
    if (name.trimmed().isEmpty()) {
        Prompt::information(this, u"错误"_s, backup::NameEmpty);
        return;
    }
    // QDir::filePath returns an absolute name unchanged, so typing a full path writes there
    // instead of into the folder.
    const QString path = QDir(m_dir).filePath(name);
    // An older backup of the same name is lost when it is written over.
    if (!Prompt::mayOverwrite(this, path))
        return;
    // Disabled while the backup runs, so a second click cannot start another backup.
    Btn_Start->setEnabled(false);
    OpResult r;
    {
        // The wait cursor lasts only for this block and ends before any message.
        const WaitCursor wait;
        r = backup::toFile(Frm_Data()->ADOConnection1, path);
    }
    if (r)
        Prompt::information(this, u"成功"_s, u"数据库备份成功！文件备份在"_s + QDir::toNativeSeparators(path));
    else
        Prompt::plain(this, u"备份失败！"_s);
    // The new file appears in the list. If the operator kept the proposed name, proposeName now
    // moves on to the next free one.
    refreshFiles();
    proposeName();
    Btn_Start->setEnabled(true);
}

void TFrm_NewBackup::Btn_RestoreClick()
{
    QString path;
    // A file selected in the list takes precedence over the file dialog.
    if (QListWidgetItem *item = FileListBox1->currentItem())
        path = QDir(m_dir).filePath(item->text());
    else
        path = Prompt::openFileName(this, u"选择备份文件"_s, m_dir, u"备份文件 (*.bak);;所有文件 (*)"_s);
    // A cancelled file dialog returns an empty path and nothing happens.
    if (path.isEmpty())
        return;
    if (!Prompt::yesNoDefaultNo(this, u"警告"_s,
                                u"恢复将用备份文件 %1 中的数据替换当前数据库中的全部数据：\n"
                                u"当前的会员、消费单据、充值记录、商品和操作员等数据，以及这个备份之后的全部改动都将丢失，不能恢复。\n\n"
                                u"您确定要恢复吗？"_s.arg(QDir::toNativeSeparators(path))))
        return;
    OpResult r;
    {
        const WaitCursor wait;
        r = backup::restoreFromFile(Frm_Data()->ADOConnection1, path);
    }
    // On failure the dialog stays open and m_restored stays false.
    if (!r) {
        Prompt::warning(this, u"警告"_s, u"恢复失败！"_s + r.error);
        return;
    }
    // Read by the opener through restored() after exec returns.
    m_restored = true;
    Prompt::information(this, u"成功"_s, u"数据库恢复成功！请重新登录。"_s);
    accept();
}
