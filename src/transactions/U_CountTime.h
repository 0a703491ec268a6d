#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TFrm_CountTime; }

// One visit of a count-card member: takes uses off the card, numbered like the
// money bills of the day, and awards points per use.
class TFrm_CountTime : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_CountTime(QWidget *parent = nullptr);
    ~TFrm_CountTime() override;

    QString CardCode; // the member's card number, as shown

    void FormShow();
    void Btn_OKClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void refuse(const QString &text);
    std::unique_ptr<Ui::TFrm_CountTime> ui;
};
