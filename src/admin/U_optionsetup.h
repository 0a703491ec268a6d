#pragma once
#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The program's title and the decimals of unit prices, quantities and amounts
// in the grids. New decimals apply to every grid built after saving; the title
// goes into the main window's caption at once.
class Tfrm_optionsetup : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_optionsetup(QWidget *parent = nullptr);
    ~Tfrm_optionsetup() override;

    void FormShow();
    void Button1Click();

    QLineEdit *edit_programname;
    QSpinBox *SpinEdit1;
    QSpinBox *SpinEdit2;
    QSpinBox *SpinEdit3;
    QPushButton *Button1;
    QPushButton *Button2;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_shown = false;
};
