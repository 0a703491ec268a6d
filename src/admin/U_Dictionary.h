#pragma once
#include "ops/Dictionaries.h"

#include <QDialog>

class DataGrid;
class QLabel;
class QLineEdit;
class QToolButton;

// The shared design of the small look-up list windows (units, nationalities):
// a tool bar to add, edit, delete, save, cancel and quit, one name box, and
// the list's rows in a grid laid out under the grid configuration "other".
class TFrm_Dictionary : public QDialog
{
    Q_OBJECT
public:
    ~TFrm_Dictionary() override;

    int AddMode = 0; // 1 while adding, 0 while editing

    void FormShow();
    void ToolButton1Click(); // add
    void ToolButton2Click(); // edit
    void ToolButton3Click(); // delete
    void ToolButton5Click(); // save
    void ToolButton8Click(); // cancel

    QLineEdit *Edit_personnel;
    DataGrid *DBGridEh1;

protected:
    TFrm_Dictionary(dictionaries::List list, const QString &caption, const QString &label, QWidget *parent);
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void setBrowsing(bool browsing);
    bool reopen(qint64 currentId);

    dictionaries::List m_list;
    QLabel *Label1;
    QToolButton *ToolButton1;
    QToolButton *ToolButton2;
    QToolButton *ToolButton3;
    QToolButton *ToolButton5;
    QToolButton *ToolButton8;
    QToolButton *ToolButton6;
    bool m_shown = false;
};
