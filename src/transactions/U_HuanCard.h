#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TFrm_HuanCard; }

// Gives the current member a new card number and password.
class TFrm_HuanCard : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_HuanCard(QWidget *parent = nullptr);
    ~TFrm_HuanCard() override;

    void FormShow();
    void Btn_okClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::unique_ptr<Ui::TFrm_HuanCard> ui;
};
