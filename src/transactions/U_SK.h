#pragma once
#include "core/Money.h"
#include "ops/Bills.h"

#include <QDialog>
#include <memory>

class TFrm_AddCardCash;
namespace Ui { class TFrm_SK; }

// The checkout: takes cash for a discount card (change or amount still owed) or
// takes the bill off a stored-value or upgrade card, and stores the bill of the
// bill window it was opened from.
class TFrm_SK : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_SK(TFrm_AddCardCash *bill, QWidget *parent = nullptr);
    ~TFrm_SK() override;

    QString CardKind;        // the member's card kind, read when shown
    Money Total;             // the bill total
    Money Remaining;         // balance − total (money cards)
    ops::StoredBill Stored;  // what was stored, after OK

    void FormShow();
    // The operator typed in the paid box: the change (找零) or the amount still
    // owed (还差) follows, never below 0.
    void Edit_FKChange();
    void Btn_OKClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool isCashCard() const;
    bool readPaid(Money *paid) const;
    TFrm_AddCardCash *m_bill;
    std::unique_ptr<Ui::TFrm_SK> ui;
    bool m_shown = false;
};
