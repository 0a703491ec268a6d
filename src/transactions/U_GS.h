#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TFrm_GS; }

// Reports a card lost or cancels the report, after the card password.
class TFrm_GS : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_GS(QWidget *parent = nullptr);
    ~TFrm_GS() override;

    int LossMode = 1; // 1 report loss, 2 cancel it

    void FormShow();
    void Btn_OKClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::unique_ptr<Ui::TFrm_GS> ui;
};
