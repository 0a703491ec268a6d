#pragma once
#include "core/BillRules.h"
#include "ops/Bills.h"

#include <QDialog>
#include <memory>

class QAction;
class QMenu;
namespace Ui { class TFrm_AddCardCash; }

// The bill window: a new consumption bill of the current member (goods lines
// picked from the catalogue, paid in the checkout window) or the header of the
// member's current bill. Lines wait in the data module's line set until the
// checkout stores the whole bill at once.
class TFrm_AddCardCash : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_AddCardCash(QWidget *parent = nullptr);
    ~TFrm_AddCardCash() override;

    bool IsNewBill = true;  // set by the opener before the window is shown
    QString CardCode;       // the member's card number, copied when OK is pressed
    QMenu *PopupMenu1 = nullptr;

    void FormShow();
    void N1Click();         // add a line through the goods picker
    void N2Click();         // remove the current line
    void Btn_OKClick();
    void Btn_PrintClick();

    // The window's bill as the checkout stores it.
    QString billCode() const;
    void setBillCode(const QString &code);
    QDate cashDate() const;
    QString ratioText() const;
    QString recorder() const;
    QString remark() const;
    QString discountText() const;
    QList<bills::BillLine> lines() const;

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void fillMember();
    void fillRatios();

    std::unique_ptr<Ui::TFrm_AddCardCash> ui;
    // Edit mode: the bill as the list showed it when the window opened; the edit acts
    // on that bill by its key, whatever the list shows by the time OK is pressed.
    ops::BillRef m_bill;
    ops::BillHeader m_asRead;
    bool m_shown = false;
    bool m_closed = false;
};
