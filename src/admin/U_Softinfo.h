#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// The shop's company information: the one row of Info.
class TFrm_Softinfo : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Softinfo(QWidget *parent = nullptr);
    ~TFrm_Softinfo() override;

    // The open dialog, or nullptr: the menu opens no second one.
    static TFrm_Softinfo *instance();

    void btn_okClick();

    QLineEdit *Edit_name;
    QLineEdit *Edit_user;
    QLineEdit *Edit_address;
    QLineEdit *Edit_zip;
    QLineEdit *Edit_tel;
    QLineEdit *Edit_fax;
    QPushButton *btn_ok;
    QPushButton *btn_exit;
};
