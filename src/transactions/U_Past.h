#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TFrm_Past; }

// Moves money from the current member's card to another stored-value or upgrade
// card given by its number (opened after the card password).
class TFrm_Past : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Past(QWidget *parent = nullptr);
    ~TFrm_Past() override;

    void FormShow();
    void Btn_OKClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::unique_ptr<Ui::TFrm_Past> ui;
};
