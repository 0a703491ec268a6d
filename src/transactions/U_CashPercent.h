#pragma once
#include "app/Commands.h"
#include <QDialog>
#include <memory>

class QAction;
namespace Ui { class TFrm_CashPercent; }

// The points ratios (yuan per point; for count cards points per use). Its add,
// edit, delete, save and cancel buttons are the main window's commands, which act
// on the one open instance.
class TFrm_CashPercent : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_CashPercent(QWidget *parent = nullptr);
    ~TFrm_CashPercent() override;

    // The open instance, or nullptr.
    static TFrm_CashPercent *instance();

    int AddMode = 0; // 1 after add, 0 after edit or cancel

    void FormShow();
    void AddCentExecute();
    void EditCentExecute();
    void DelCentExecute();
    void SaveCentExecute();
    void CancelCentExecute();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    QAction *command(CommandName name, const QString &caption, void (TFrm_CashPercent::*handler)());
    void setEditing(bool editing);

    std::unique_ptr<Ui::TFrm_CashPercent> ui;
    bool m_shown = false;
};
