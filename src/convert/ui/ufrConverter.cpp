/*
 * Shows one job as a single-row frame whose state button opens a menu to stop it, edit its
 * duration, or expand it to show the log and preview. The job's changed, logAppended and
 * previewChanged signals drive Refresh, AppendLog and ShowPreview. FJob is a QPointer, so once the
 * job is deleted it reads as null and the slots do nothing. Whether the frame is expanded is read
 * from its height rather than kept in a flag.
 */
#include "ufrConverter.h"
#include "UConverterQueue.h"
#include "UFormatOptions.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

TfrConverter::TfrConverter(TConverterJob *job, QWidget *parent)
    : QWidget(parent)
    , lTitle(new QLabel(this))
    , ProgressBar(new QProgressBar(this))
    , sbpercent(new QToolButton(this))
    , pm(new QMenu(this))
    , Memo1(new QPlainTextEdit(this))
    , Image1(new QLabel(this))
    , FJob(job)
{
    setObjectName(u"frConverter"_s);
    setFixedHeight(CollapsedHeight);
    lTitle->setObjectName(u"lTitle"_s);
    ProgressBar->setObjectName(u"ProgressBar"_s);
    ProgressBar->setTextVisible(false);
    ProgressBar->setFixedWidth(120);
    sbpercent->setObjectName(u"sbpercent"_s);
    sbpercent->setFixedWidth(48);
    sbpercent->setAutoRaise(true);
    pm->setObjectName(u"pm"_s);
    Stop1 = pm->addAction(u"Stop"_s);
    Stop1->setObjectName(u"Stop1"_s);
    Settime1 = pm->addAction(u"Edit settings"_s);
    Settime1->setObjectName(u"Settime1"_s);
    Detail1 = pm->addAction(u"Detail"_s);
    Detail1->setObjectName(u"Detail1"_s);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setReadOnly(true);
    Image1->setObjectName(u"Image1"_s);
    Image1->setScaledContents(true);
    Image1->setFixedWidth(96);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(2);
    top->addWidget(sbpercent);
    top->addWidget(ProgressBar);
    top->addWidget(lTitle, 1);
    layout->addLayout(top);
    auto *detail = new QHBoxLayout;
    detail->addWidget(Memo1, 1);
    detail->addWidget(Image1);
    layout->addLayout(detail, 1);
    Memo1->setVisible(false);
    Image1->setVisible(false);

    connect(sbpercent, &QToolButton::clicked, this, &TfrConverter::sbpercentClick);
    connect(Stop1, &QAction::triggered, this, &TfrConverter::Stop1Click);
    connect(Settime1, &QAction::triggered, this, &TfrConverter::Settime1Click);
    connect(Detail1, &QAction::triggered, this, &TfrConverter::Detail1Click);
    if (FJob) {
        connect(FJob, &TConverterJob::changed, this, &TfrConverter::Refresh);
        connect(FJob, &TConverterJob::logAppended, this, &TfrConverter::AppendLog);
        connect(FJob, &TConverterJob::previewChanged, this, &TfrConverter::ShowPreview);
        const TConverterParams &params = FJob->Params();
        lTitle->setText(FJob->Title());
        // The tooltip falls back to JobDescription when the job has no Description of its own.
        lTitle->setToolTip(params.Description.isEmpty() ? JobDescription(params) : params.Description);
        // Copies the log the job already has, so a frame created late still shows the whole
        // history.
        for (const QString &line : FJob->Log())
            Memo1->appendPlainText(line);
    }
    // Shows the current state before the first changed signal arrives.
    Refresh();
}

void TfrConverter::Refresh()
{
    if (!FJob)
        return;
    sbpercent->setText(FJob->StateText());
    constexpr qint64 top = std::numeric_limits<int>::max();
    // QProgressBar takes int, so the length is capped at INT_MAX and progress is clamped into
    // 0..max. Example: MaxMs 3,000,000,000 gives the range 0..2147483647.
    const qint64 maxMs = std::min(FJob->MaxMs(), top);
    if (maxMs > 0) {
        ProgressBar->setRange(0, int(maxMs));
        ProgressBar->setValue(int(std::clamp<qint64>(FJob->ProgressMs(), 0, maxMs)));
    } else {
        // No length known yet.
        ProgressBar->setRange(0, 100);
        ProgressBar->setValue(0);
    }
}

void TfrConverter::AppendLog(const QString &line)
{
    Memo1->appendPlainText(line);
}

void TfrConverter::ShowPreview()
{
    // Collapsed frames ignore previewChanged; the picture is converted only while it can be seen.
    if (FJob && Expanded())
        Image1->setPixmap(QPixmap::fromImage(FJob->Preview()));
}

void TfrConverter::sbpercentClick()
{
    pm->popup(sbpercent->mapToGlobal(sbpercent->rect().bottomLeft()));
}

void TfrConverter::Stop1Click()
{
    if (FJob)
        FJob->Stop();
}

void TfrConverter::Detail1Click()
{
    const bool expand = !Expanded();
    // Toggles between 19 and 100 pixels; Expanded() tests height >= 20, which lies between the
    // two.
    setFixedHeight(expand ? ExpandedHeight : CollapsedHeight);
    Memo1->setVisible(expand);
    Image1->setVisible(expand);
    if (FJob) {
        // A preview is wanted only while expanded and when the job can give one; expanding shows
        // the current picture at once.
        FJob->SetPreviewWanted(expand && FJob->CanPreview());
        if (expand)
            ShowPreview();
    }
}

bool TfrConverter::ApplyDurationText(const QString &text)
{
    const int seconds = DurationSeconds(text);
    // A negative result from DurationSeconds counts as unreadable text, and the job is left
    // unchanged.
    if (seconds < 0 || !FJob)
        return false;
    // Seconds become milliseconds in 64 bits, e.g. 600 s gives 600000 ms.
    FJob->EditEndMs(qint64(seconds) * 1000);
    Refresh();
    return true;
}

void TfrConverter::Settime1Click()
{
    if (!FJob)
        return;
    QDialog dialog(this);
    dialog.setObjectName(u"EditSettings"_s);
    dialog.setWindowTitle(u"Edit settings"_s);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *meDuration = new QLineEdit(&dialog);
    meDuration->setObjectName(u"meDuration"_s);
    // Up to three minute digits and two second digits.
    meDuration->setInputMask(u"009:99;_"_s);
    // Prefilled with the job's current length in whole seconds.
    meDuration->setText(DurationText(int(FJob->MaxMs() / 1000)));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(u"Duration"_s, &dialog));
    layout->addWidget(meDuration);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() == QDialog::Accepted)
        ApplyDurationText(meDuration->text());
}
