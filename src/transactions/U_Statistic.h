#pragma once
#include "ops/Statistics.h"

#include <QDialog>
#include <array>
#include <memory>

class DataGrid;
class DataSet;
class QDateTimeEdit;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;

// The shift handover: the bills and top-ups stored between the shift's start
// (the login) and its end (when the window was asked for), the totals by card
// kind, the cash taken, and the stored value the cards hold at the end. Prints
// either list or the one-page shift report (frx_xinxi).
class TFrm_Statistic : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Statistic(QWidget *parent = nullptr);
    ~TFrm_Statistic() override;

    QDateTimeEdit *DT1, *DT2;
    QPushButton *Btn_CX, *Btn_Pri;
    QTabWidget *PageControl1;
    DataGrid *DBGridEh1, *DBGridEh2;
    // The totals. After the six of the shift report: what discount-card bills
    // received and still owe, the reversals among the top-ups, the upgrade cards'
    // consumption, the count cards' uses (in 次, apart from every amount) and the
    // stored value held.
    QLabel *lbl_Datetime3, *lbl_zkcard, *lbl_czcard, *lbl_hj, *lbl_hjcz, *lbl_ssmoney;
    QLabel *lbl_zkss, *lbl_zkqk, *lbl_cjmoney, *lbl_sjcard, *lbl_jccard, *lbl_cardmoney;
    QMenu *PopupMenu1, *PopupMenu2;

    // Empties the totals (runs when the window is shown; tests call it directly).
    void FormShow();
    void Btn_CXClick();
    void Btn_PriClick();
    DataSet *bills() const { return m_bills.get(); }
    DataSet *topUps() const { return m_topUps.get(); }

protected:
    void showEvent(QShowEvent *e) override;

private:
    QWidget *buildListPage(int n, DataGrid **grid, QMenu **menu, const QString &config);
    QWidget *buildTotalsPage();

    std::unique_ptr<DataSet> m_bills, m_topUps;
    bool m_shown = false;
};
