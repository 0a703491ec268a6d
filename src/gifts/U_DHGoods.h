#pragma once
#include "app/Commands.h"
#include "ops/Gifts.h"

#include <QDialog>
#include <memory>

class DataGrid;
class QAction;
class QLabel;
class QMenu;
namespace Ui { class TFrm_DHGoods; }

// Exchange goods: the gifts members obtain for points, with their points per unit
// and stock. Add, edit, delete, save, cancel, print and export are the main
// window's commands; they act on the one open instance.
class TFrm_DHGoods : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_DHGoods(QWidget *parent = nullptr);
    ~TFrm_DHGoods() override;

    // The open instance, or nullptr.
    static TFrm_DHGoods *instance();

    int AddMode = 0; // 1 while adding, 0 otherwise

    DataGrid *grid() const;
    QString statusText() const;
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr;

    void FormShow();
    void N1Click();
    void AddDHGoodsExecute();
    void EditDHGoodsExecute();
    void SaveDHGoodsExecute();
    void CancelDHGoodsExecute();
    void DelDHGoodsExecute();
    void Q_DHGoodsExecute();
    void Exp_DHGoodsExecute();
    void DBGridEh1CellClick();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *command(CommandName name, const QString &caption, void (TFrm_DHGoods::*handler)());
    void openList();
    void loadCurrentRow();
    void setBrowsing(bool browsing);
    gifts::GiftFields typed() const;
    gifts::GiftFields currentRow() const;

    std::unique_ptr<Ui::TFrm_DHGoods> ui;
    QLabel *m_status = nullptr;
    bool m_shown = false;
    qint64 m_editId = 0;            // the gift being edited
    gifts::GiftFields m_asRead;     // what the boxes showed when editing began
};
