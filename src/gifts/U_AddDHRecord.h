#pragma once
#include "ops/Gifts.h"

#include <QDialog>
#include <memory>

class DataGrid;
class DataSet;
namespace Ui { class TFrm_AddDHRecord; }

// Collects gifts for one member into a list and stores them as exchanges. The
// member's points after the exchange are shown while the list is made, before
// anything is stored (they may go below 0).
class TFrm_AddDHRecord : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_AddDHRecord(QWidget *parent = nullptr);
    ~TFrm_AddDHRecord() override;

    qint64 UserID = 0;     // the member
    bool Saved = false;    // true once the list was stored
    double NewPoints = 0;  // the member's points as stored then

    DataSet *Qry_Goods = nullptr;  // the gifts
    DataSet *Qry_Select = nullptr; // the collected list, never written back; its ID is the gift's key
    DataGrid *goodsGrid() const;
    DataGrid *selectGrid() const;

    void FormShow();
    void Edit_NameKeyUp();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    QList<gifts::ExchangeLine> lines() const;

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void openGoods(const QString &name);
    void showPoints();

    std::unique_ptr<Ui::TFrm_AddDHRecord> ui;
    bool m_shown = false;
    double m_points = 0; // the member's points as stored when the window opened
};
