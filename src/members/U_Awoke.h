#pragma once
#include <QDialog>
#include <memory>

class DataGrid;
class DataSet;
namespace Ui { class TFrm_Awoke; }

// The reminder window: expired cards, birthdays in a month and birthdays a set
// number of days ahead, with printing and export of the listed members' contacts.
// All three tabs show one query of the window's own, each reloading it.
class TFrm_Awoke : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Awoke(QWidget *parent = nullptr);
    ~TFrm_Awoke() override;

    DataSet *Qry_Awoke = nullptr;

    // Reads the settings and lists the expired cards; runs on show, tests call it directly.
    void FormShow();
    // Loads the list of the tab that is shown.
    void LoadActiveTab();
    void LoadExpired();
    void LoadBirthdaysInMonth();
    void LoadBirthdaysAhead();
    void CheckBox1Click();
    void Btn_PrintClick();
    void BitBtn1Click(); // mobile numbers of the list
    void BitBtn2Click(); // e-mail addresses of the list
    DataGrid *activeGrid() const;

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void openList(const QString &sql, const QVariantList &args, DataGrid *grid);
    void applyRights();

    std::unique_ptr<Ui::TFrm_Awoke> ui;
    bool m_shown = false;
};
