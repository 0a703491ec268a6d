#pragma once
#include <QDialog>
#include <memory>

class DataSet;
class QMenu;
namespace Ui { class TFrm_SelectGoods; }

// The goods picker of the bill window: finds goods by code, name, bar code or
// category and appends each pick as a line to the bill's pending line set.
class TFrm_SelectGoods : public QDialog
{
    Q_OBJECT
public:
    // Where picks go: the bill's line set, its number, the member's discount text and card.
    struct Target
    {
        DataSet *lines = nullptr;
        QString billCode;
        QString discountText;
        QString cardCode;
    };
    explicit TFrm_SelectGoods(const Target &target, QWidget *parent = nullptr);
    ~TFrm_SelectGoods() override;

    QMenu *PopupMenu1 = nullptr; // category tree

    void FormShow();
    void BuildGoodsFilter();       // a key released in one of the three boxes
    void TreeView1DblClick();
    void Btn_newClick();           // re-run the list's statement
    void Btn_OKClick();            // pick the current goods
    void AddPickedGoodsLine();
    void N1Click();                // reload the tree
    void N2Click();                // category editor

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void openList(const QString &sql, const QVariantList &args = {});
    Target m_target;
    QString m_sql;
    QVariantList m_args;
    std::unique_ptr<Ui::TFrm_SelectGoods> ui;
    bool m_shown = false;
};
