#include "UExportEPG2Excel.h"
#include "UNamed.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Rows between two looks at the clock, and the time the window may be busy at a stretch.
constexpr int kRowsPerStep = 64;
constexpr int kSliceMs = 30;
} // namespace

TfExportEPG2Excel::TfExportEPG2Excel(QWidget *parent)
    : QDialog(parent)
    , TemplatePath(ExportTemplatePath())
{
    setObjectName(u"fExportEPG2Excel"_s);
    setWindowTitle(u"Export EPG to Excel"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    Label1 = Named(new QLabel(u"0"_s, this), u"Label1"_s);
    QFont font(u"Tahoma"_s);
    font.setPixelSize(16);
    Label1->setFont(font);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Button1 = Named(new QPushButton(u"Close"_s, this), u"Button1"_s);
    Button1->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1, 1);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    resize(320, 130);

    sdExportExcel = Named(new QFileDialog(this), u"sdExportExcel"_s);
    sdExportExcel->setAcceptMode(QFileDialog::AcceptSave);
    sdExportExcel->setNameFilter(u"excel files (*.xls)"_s);
    sdExportExcel->setDefaultSuffix(u"xls"_s);
    ChooseFile = [this] { return ChooseWithDialog(); };

    FTimer = new QTimer(this);
    FTimer->setInterval(0);
    connect(FTimer, &QTimer::timeout, this, &TfExportEPG2Excel::StepRows);
    connect(Button1, &QPushButton::clicked, this, &TfExportEPG2Excel::Button1Click);
}

TfExportEPG2Excel::~TfExportEPG2Excel()
{
    FExporter.Cancel();
}

QString TfExportEPG2Excel::ChooseWithDialog()
{
    if (sdExportExcel->exec() != QDialog::Accepted || sdExportExcel->selectedFiles().isEmpty())
        return {};
    return sdExportExcel->selectedFiles().constFirst();
}

void TfExportEPG2Excel::DoActive(const TEPGQuery &msq)
{
    if (Running()) {
        raise();
        activateWindow();
        return;
    }
    const QString fileName = ChooseFile ? ChooseFile() : QString();
    if (fileName.isEmpty())
        return;
    Export(msq, fileName);
}

void TfExportEPG2Excel::Export(const TEPGQuery &msq, const QString &fileName)
{
    if (Running())
        return;
    Label1->setText(u"0"_s);
    Button1->setText(u"Stop"_s);
    FStop = false;
    if (QWidget *owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        move(area.center() - rect().center());
    }
    show();
    raise();
    if (!FExporter.Start(msq, TemplatePath, fileName)) {
        Done(false);
        return;
    }
    FTimer->start();
}

// A slice of rows, then the window's events: the count moves and the button answers.
void TfExportEPG2Excel::StepRows()
{
    QElapsedTimer slice;
    slice.start();
    TEPGExporter::TStep step = TEPGExporter::TStep::More;
    while (step == TEPGExporter::TStep::More && !FStop && slice.elapsed() < kSliceMs)
        step = FExporter.Step(kRowsPerStep);
    Label1->setNum(FExporter.Count());
    if (step == TEPGExporter::TStep::Failed) {
        Done(false);
        return;
    }
    // Stopped: the rows so far are written, as at the end.
    if (step == TEPGExporter::TStep::End || FStop)
        Done(FExporter.Finish());
}

void TfExportEPG2Excel::Done(bool ok)
{
    FTimer->stop();
    FStop = true;
    Button1->setText(u"Close"_s);
    if (ok)
        Label1->setText(QString::number(FExporter.Count()) + u" item exported."_s);
    else
        Label1->setText(FExporter.Error());
    emit exportFinished(ok, FExporter.Count());
}

void TfExportEPG2Excel::Button1Click()
{
    if (!FStop) {
        FStop = true; // the next slice writes what it has and ends
        Button1->setText(u"Close"_s);
        return;
    }
    close();
}

void TfExportEPG2Excel::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The button says "Stop", then "Close": it keeps the wider text's width in the look it
    // is shown in, so that it does not move under the mouse when the export ends.
    const QString text = Button1->text();
    int width = 0;
    for (const QString &caption : {u"Stop"_s, u"Close"_s}) {
        Button1->setText(caption);
        width = std::max(width, Button1->sizeHint().width());
    }
    Button1->setText(text);
    Button1->setMinimumWidth(width);
    layout()->activate();
}

void TfExportEPG2Excel::closeEvent(QCloseEvent *event)
{
    // Closing the window while it runs stops the export; the rows so far are written.
    if (Running()) {
        FStop = true;
        StepRows();
    }
    QDialog::closeEvent(event);
}

void TfExportEPG2Excel::reject()
{
    if (!FStop) {
        Button1Click();
        return;
    }
    QDialog::reject();
}
