#pragma once
#include "ops/ImportRules.h"
#include "sheet/SheetReader.h"

#include <QDialog>

class DataGrid;
class DataSet;
class QLabel;
class QProgressBar;
class QPushButton;

// "字段映射": the operator checks which worksheet column fills which field, then
// starts the import. Each row is written on its own; the window stays responsive
// and the import can be cancelled between rows.
class TFrm_Import : public QDialog
{
    Q_OBJECT
public:
    TFrm_Import(const QString &key, const SheetData &sheet, QWidget *parent = nullptr);
    ~TFrm_Import() override;

    // The menu entries: choose the file, read its first sheet, propose the mapping
    // by position and open the window. Returns false when nothing was imported.
    static bool run(QWidget *parent, importer::Target target);

    QLabel *Label4, *Label1, *Label2, *Label3;
    DataGrid *DBGridEh1;
    QProgressBar *ProgressBar1;
    QPushButton *Btn_Start, *Btn_Help, *Btn_Exit;

    const importer::Summary &summary() const { return m_summary; }

public slots:
    void Btn_StartClick();

protected:
    void reject() override;

private:
    void reportFailures();

    QString m_key;
    importer::Target m_target;
    const SheetData &m_sheet;
    DataSet *Qry_Info;
    importer::Summary m_summary;
    bool m_running = false;
    bool m_cancel = false;
};
