#pragma once
#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class DataGrid;
namespace Ui { class TFrm_BatchEdit; }

// Moves every row selected in a list to one category in one step: members
// (T_Card.Category) or goods (T_Goods.GoodsType). The category is its code, typed
// or picked in the category tree. Both the member list and the goods catalogue
// open it, so it lives with the category trees rather than in either subsystem.
class TFrm_BatchEdit : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Members, Goods };

    explicit TFrm_BatchEdit(QWidget *parent = nullptr);
    ~TFrm_BatchEdit() override;

    // Opens the dialog modally on the grid's selection; `reload` shows the list
    // again from scratch after a change.
    static int open(QWidget *parent, Mode mode, DataGrid *source, std::function<void()> reload);

    Mode mode = Mode::Members;
    DataGrid *Source = nullptr;
    std::function<void()> reload;

    // Caption, count and an empty box; runs on show, tests call it directly.
    void FormShow();
    void Edit_CategoryButtonClick();
    void Btn_OKClick();
    // Keys of the selected rows (UserID or GoodsID), taken when the dialog shows.
    QList<qint64> selectedKeys() const { return m_keys; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::unique_ptr<Ui::TFrm_BatchEdit> ui;
    QList<qint64> m_keys;
    bool m_shown = false;
};
