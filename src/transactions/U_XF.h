#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TFrm_XF; }

// Renewal of the current member's card: money paid onto a stored-value or
// upgrade card, or uses bought for a count card (10 yuan a use), with an
// optional receipt.
class TFrm_XF : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_XF(QWidget *parent = nullptr);
    ~TFrm_XF() override;

    void FormShow();
    void Btn_OKClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::unique_ptr<Ui::TFrm_XF> ui;
    bool m_countCard = false;
};
