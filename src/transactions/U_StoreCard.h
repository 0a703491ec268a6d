#pragma once
#include <QDialog>
#include <functional>
#include <memory>

namespace Ui { class TFrm_StoreCard; }

// Asks for a stored-value card's password (or the "Admin" operator's) before the
// member editor or a transfer opens.
class TFrm_StoreCard : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_StoreCard(QWidget *parent = nullptr);
    ~TFrm_StoreCard() override;

    int PasswordPurpose = 1; // 1 member editor, 2 transfer

    // What each purpose opens once the password was accepted (the card services
    // install the member editor; the transfer window installs itself).
    static void setOpener(int purpose, std::function<void(QWidget *parent)> opener);

    void FormShow();
    void Btn_OKClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::unique_ptr<Ui::TFrm_StoreCard> ui;
};
