#pragma once
#include "ops/GoodsRules.h"

#include <QDialog>
#include <memory>

namespace Ui { class TFrm_Addgoods; }

// Adds one goods item or edits the item under the goods catalogue's cursor. It
// reads and saves the item by its key (GoodsID) through the goods operations and
// then refreshes the catalogue, so the catalogue sees the change at once; it never
// writes through, or re-opens, the shared goods list.
class TFrm_Addgoods : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Addgoods(QWidget *parent = nullptr);
    ~TFrm_Addgoods() override;

    int AddMode = 1;        // 1 add, 0 edit; set before showing
    QString OldCode;        // the code of the row as loaded for editing
    QString CategoryCode;   // the picked category's code (the box shows its name)

    void Btn_OKClick();
    void combo_typeButtonClick();
    void cb_AutoClick();
    // The code proposed for a new item: the stored next code (a first code when
    // none is stored), moved on past codes that items already have.
    QString proposedCode();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void FormCreate();
    void FormShow();
    void LoadCurrentRow();
    void navigate(int step);
    void ask(const QString &text);

    std::unique_ptr<Ui::TFrm_Addgoods> ui;
    bool m_shown = false;
    qint64 m_goodsId = 0;        // the item being edited
    goods::GoodsFields m_asRead; // the item as stored when it was loaded
};
