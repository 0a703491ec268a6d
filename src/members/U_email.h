#pragma once
#include <QDialog>
#include <functional>
#include <memory>

class DataSet;
class QLineEdit;
class QProgressBar;
class QRadioButton;
namespace Ui { class TFrm_Email; }

// Writes the e-mail addresses or the mobile numbers of the listed members (or of
// all members) into "Export/{name}.txt" in the program's home, one per line, and
// opens the file with the desktop's program for text files.
class TFrm_Email : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Email, Mobile };

    explicit TFrm_Email(QWidget *parent = nullptr);
    ~TFrm_Email() override;

    // Opens the dialog modally; `source` is the list "1.当前会员记录" exports.
    static int open(QWidget *parent, Mode mode, DataSet *source);

    // How a finished file is opened; tests replace it. Default: QDesktopServices.
    static std::function<bool(const QString &path)> openFile;

    Mode mode = Mode::Email;
    DataSet *Source = nullptr;

    // Shows the mode's page with today's date as the name; runs on show, tests call it directly.
    void FormShow();
    // "开始(&S)" of either page.
    void StartClick();
    // The file the last export wrote (empty before the first).
    QString lastFile() const { return m_lastFile; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    struct Page
    {
        QLineEdit *name;
        QRadioButton *current;
        QProgressBar *progress;
    };
    Page page() const;

    std::unique_ptr<Ui::TFrm_Email> ui;
    QString m_lastFile;
    bool m_shown = false;
};
