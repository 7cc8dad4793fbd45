#pragma once
// TfExportEPG2Excel: exports the selected guide rows to a spreadsheet file, counting the
// rows as it goes; its button stops the export, then closes the window.
#include "ExportEPG2Excel.h"

#include <QDialog>
#include <functional>

class QFileDialog;
class QLabel;
class QPushButton;
class QTimer;

class TfExportEPG2Excel : public QDialog {
    Q_OBJECT
public:
    explicit TfExportEPG2Excel(QWidget *parent = nullptr);
    ~TfExportEPG2Excel() override;

    // Asks for the file, then exports msq's rows into it.
    void DoActive(const TEPGQuery &msq);
    // The export into a chosen file; it runs between the window's events.
    void Export(const TEPGQuery &msq, const QString &fileName);
    bool Running() const { return FExporter.Running(); }
    int Count() const { return FExporter.Count(); }

    // The template; beside the program unless a test says otherwise.
    QString TemplatePath;
    // Chooses the output file (sdExportExcel by default); empty: cancelled.
    std::function<QString()> ChooseFile;

    QLabel *Label1;
    QPushButton *Button1;
    QFileDialog *sdExportExcel;

signals:
    // The export ended: written (ok) or not (the label says why).
    void exportFinished(bool ok, int count);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Escape while it runs stops the export, as the button does.
    void reject() override;

private:
    void Button1Click();
    void StepRows();
    void Done(bool ok);
    QString ChooseWithDialog();

    TEPGExporter FExporter;
    QTimer *FTimer;
    bool FStop = true; // the button's stop mark: on while no export runs
};
