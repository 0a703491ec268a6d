#pragma once
#include <QDialog>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// Editor of one operator or one role with its rights tree. The opener sets
// NewRecord, Subject ("User" for an operator, "Part" for a role) and RecordID
// before showing it. A new operator receives the rights of the role chosen; an
// existing operator's or role's rights are set entry by entry in the tree.
class TFrm_UserRight : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_UserRight(QWidget *parent = nullptr);
    ~TFrm_UserRight() override;

    bool NewRecord = true;
    QString Subject = QStringLiteral("User");
    qint64 RecordID = 0;
    // Called after every successful save (the operator list reloads itself).
    std::function<void()> onSaved;

    void FormShow();
    void Combo_UserChange();
    void btSaveClick();

    QLineEdit *Edit_Name;
    QLineEdit *Edit_Pass;
    QComboBox *Combo_User;
    QPlainTextEdit *Memo_User;
    QTreeWidget *RzCheckTree1;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool isUser() const { return Subject == QStringLiteral("User"); }

    QGroupBox *GroupBox1;
    QGroupBox *GroupBox2;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QPushButton *btSave;
    QPushButton *btClose;
    bool m_shown = false;
};
