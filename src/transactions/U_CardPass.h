#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TFrm_CardPass; }

// Asks for the card password before a bill of a stored-value or upgrade card.
class TFrm_CardPass : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_CardPass(QWidget *parent = nullptr);
    ~TFrm_CardPass() override;

    int ForConsumption = 1; // 1: a correct password opens a new bill

    void FormShow();
    void Btn_okClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::unique_ptr<Ui::TFrm_CardPass> ui;
};
