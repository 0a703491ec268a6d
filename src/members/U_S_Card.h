#pragma once
#include "MemberSearch.h"

#include <QDialog>
#include <memory>

class DataGrid;
namespace Ui { class TFrm_S_Card; }

// The combined member search: the filled criteria, ANDed, give the member list's
// new contents; the dialog then closes.
class TFrm_S_Card : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_S_Card(QWidget *parent = nullptr);
    ~TFrm_S_Card() override;

    // The member list's grid, laid out again for the result.
    DataGrid *ListGrid = nullptr;

    // Resets the boxes and fills the card levels; runs on show, tests call it directly.
    void FormShow();
    void Btn_SearchClick();
    members::SearchCriteria criteria() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::unique_ptr<Ui::TFrm_S_Card> ui;
    bool m_shown = false;
};
