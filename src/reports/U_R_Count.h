#pragma once
#include "ops/Statistics.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <memory>

class DataGrid;
class DataSet;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QMenu;
class QChartView;

// The statistics window: over a period of days, optionally narrowed to card
// numbers, the member consumption summary, the bills, the points exchanges and
// the top-ups, each on its own page with export and print; and a page of charts
// (consumption and top-ups per day, consumption per card kind) that prints and
// exports as a picture. Each page keeps its last result until it is counted again.
class TFrm_R_Count : public QWidget
{
    Q_OBJECT
public:
    static constexpr int TabCount = 4; // the four lists; the chart page follows them
    static constexpr int ChartTab = 4;

    explicit TFrm_R_Count(QWidget *parent = nullptr);
    ~TFrm_R_Count() override;

    QLabel *Label1, *Label2, *Label3;
    QDateEdit *DateTimePicker1, *DateTimePicker2;
    QLineEdit *Edit_CardCode;
    QPushButton *Btn_Count;
    QTabWidget *PageControl1;
    std::array<DataGrid *, TabCount> grids{};
    // Export (odd) and print (even) of the four list pages, then of the chart page.
    std::array<QPushButton *, 10> BitBtn{}; // BitBtn[0] is BitBtn1
    QChartView *Chart_Daily = nullptr;
    QChartView *Chart_Kinds = nullptr;

    // Runs on the first show; tests call it directly.
    void FormShow();
    // Counts the page that is showing.
    void Btn_CountClick();
    void ExportClick(int tab);
    void PrintClick(int tab);
    void SaveLayoutClick(int tab);

    // The result shown on a list page (nullptr before its first count).
    DataSet *result(int tab) const;
    // The chart page as one picture, as it is printed and exported.
    QImage chartPicture() const;
    void ChartExportClick();
    void ChartPrintClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildListPage(int tab, const QString &caption);
    QWidget *buildChartPage();
    void countList(int tab);
    void countCharts();
    void applyRights();

    std::array<std::unique_ptr<DataSet>, TabCount> m_results;
    QWidget *m_chartArea = nullptr;
    stats::ChartFigures m_figures; // what the chart page shows
    bool m_shown = false;
};
