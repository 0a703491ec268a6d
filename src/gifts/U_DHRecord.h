#pragma once
#include <QDialog>
#include <memory>

class DataGrid;
namespace Ui { class TFrm_DHRecord; }

// The current member's points exchanges: the member's card, points, consumption
// and number of bills above the list of exchange records. New exchanges are
// collected in the entry window; a record deleted here gives its units back to
// the gift's stock and its points back to the member.
class TFrm_DHRecord : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_DHRecord(QWidget *parent = nullptr);
    ~TFrm_DHRecord() override;

    qint64 UserID = 0; // the member, taken from the member list's current row

    DataGrid *grid() const;

    void FormShow();
    void BitBtn1Click();
    void BitBtn3Click();
    // After an exchange or a deletion: shows the member's points as stored and
    // lets the member list and the records follow.
    void RecomputeMemberPoints(double storedPoints);

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void fillLabels();

    std::unique_ptr<Ui::TFrm_DHRecord> ui;
    bool m_shown = false;
};
