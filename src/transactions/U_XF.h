#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TFrm_XF; }

// Renewal of the current member's card: money paid onto a stored-value or
// upgrade card, or uses bought for a count card (10 yuan a use), or a reversal
// (冲减) of either, with an optional receipt.
class TFrm_XF : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_XF(QWidget *parent = nullptr);
    ~TFrm_XF() override;

    void FormShow();
    // As the amount is typed: an amount below 0 is named a reversal (冲减), and a
    // count card's box says how many uses it buys and what is left over.
    void Edit_xufeiChange();
    // An amount below 0 is stored only as a reversal the operator confirmed; a count
    // card's amount that leaves money over only once the operator confirmed that.
    void Btn_OKClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::unique_ptr<Ui::TFrm_XF> ui;
    bool m_countCard = false;
};
