#pragma once
#include <QDialog>

class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The operators and the roles, each on its own tab. Operators are created,
// edited and deleted here; roles are edited, and also created and deleted
// (a role that an operator still has cannot be deleted).
class TFrm_UserList : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_UserList(QWidget *parent = nullptr);
    ~TFrm_UserList() override;

    void FormShow();
    void LoadUsers();
    void LoadParts();
    void PageControl1Change();
    void Btn_AddClick();
    void Btn_EditClick();
    void Btn_DelClick();
    void Btn_AddPartClick();
    void Btn_DelPartClick();
    void ListView2DblClick();

    QTabWidget *PageControl1;
    QTreeWidget *ListView1;
    QTreeWidget *ListView2;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void openEditor(bool newRecord, const QString &subject, qint64 id);
    static qint64 keyOf(const QTreeWidgetItem *item);

    QPushButton *Btn_Add;
    QPushButton *Btn_Edit;
    QPushButton *Btn_Del;
    QPushButton *Btn_AddPart;
    QPushButton *Btn_DelPart;
    QPushButton *Btn_Exit;
    QMenu *PopupMenu1;
    bool m_shown = false;
};
