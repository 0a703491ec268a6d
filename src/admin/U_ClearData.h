#pragma once
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// Data initialisation: the operator ticks which kinds of data to clear; the
// stored statements of the ticked actions run in one transaction.
class TFrm_ClearData : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_ClearData(QWidget *parent = nullptr);
    ~TFrm_ClearData() override;

    void FormShow();
    void Btn_OKClick();

    QListWidget *CLB_Data;
    QPushButton *Btn_OK;
    QPushButton *Btn_Exit;

protected:
    void showEvent(QShowEvent *e) override;

private:
    QLabel *Label1;
    bool m_shown = false;
};
