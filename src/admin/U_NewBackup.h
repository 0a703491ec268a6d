#pragma once
#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeView;

// Backs the database up to a file in a chosen folder, and restores such a file
// (after a confirmation) while no other workstation is connected.
class TFrm_NewBackup : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_NewBackup(QWidget *parent = nullptr);
    ~TFrm_NewBackup() override;

    void FormShow();
    void Btn_StartClick();
    void Btn_RestoreClick();
    // The folder shown in the directory tree (and listed in the file list).
    QString directory() const { return m_dir; }
    void setDirectory(const QString &dir);
    // True after a restore replaced the data: the opener logs in again.
    bool restored() const { return m_restored; }

    QLineEdit *Edit_Name;
    QComboBox *DriveComboBox1;
    QTreeView *DirectoryListBox1;
    QListWidget *FileListBox1;
    QPushButton *Btn_Start;
    QPushButton *Btn_Restore;
    QPushButton *Button2;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void refreshFiles();
    void proposeName();

    QLabel *Label1;
    QFileSystemModel *m_dirs;
    QString m_dir;
    QString m_proposed; // the name last proposed, replaced while the operator keeps it
    bool m_shown = false;
    bool m_restored = false;
};
