/*
 * Builds the converter window around a TConverterQueue. The queue's jobAdded, jobRemoved and
 * message signals add or remove one TfrConverter frame per job in a scrolling list and put log
 * lines at the top of the memo, while the bar's controls pass parallelism and auto-delete to the
 * queue and set the window's on-top flag. Init must run before the one-second Timer starts ticking
 * the queue and before moves snap; it restores placement and stored values, and Deinit writes them
 * back. A free function snaps a moved frame to the screen's available area or to the visible main
 * window.
 */
#include "UConverter.h"
#include "UNamed.h"
#include "UConverterQueue.h"
#include "URegistry.h"
#include "UWindowPlacement.h"
#include "ufrConverter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTextCursor>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Snap distance in pixels; the test is strictly less-than, so a gap of exactly 10 does not snap.
constexpr int kNear = 10;

// True when the two coordinates differ by fewer than kNear pixels in either direction.
bool Near(int a, int b)
{
    return std::abs(a - b) < kNear;
}

// One axis: start and size of the window, of the screen and of the main window.
int SnapAxis(int pos, int size, int screenPos, int screenSize, int mainPos, int mainSize, bool haveMain)
{
    // Rules are tried in order and the first match wins: screen start, screen end, then, only with
    // a main window, its four edges. Example: pos 1715, size 200, screen 0..1920 gives end 1915,
    // which is near 1920, so the result is 1720.
    const int end = pos + size;
    if (Near(pos, screenPos))
        return screenPos;
    if (Near(end, screenPos + screenSize))
        return screenPos + screenSize - size;
    if (!haveMain)
        return pos;
    const int mainEnd = mainPos + mainSize;
    if (Near(pos, mainPos))
        return mainPos;
    // The window's far edge near the main window's start places it just before, touching. Example:
    // main x 800, pos 595, size 200, end 795, result 600.
    if (Near(end, mainPos))
        return mainPos - size;
    if (Near(end, mainEnd))
        return mainEnd - size;
    // The window's start near the main window's far edge places it just after, touching.
    if (Near(pos, mainEnd))
        return mainEnd;
    return pos;
}

// Creates a tool button through Named under the given name and sets its caption.
QToolButton *Button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = Named(new QToolButton(parent), name);
    button->setText(caption);
    return button;
}

} // namespace

// An invalid main rect, as moveEvent passes when the main window is absent or hidden, turns off
// the main-window rules. Each axis snaps on its own, so x can go to the screen edge while y goes
// to the main window.
QPoint SnapWindowPosition(const QRect &window, const QRect &screen, const QRect &mainWindow)
{
    const bool haveMain = mainWindow.isValid();
    return {SnapAxis(window.x(), window.width(), screen.x(), screen.width(), mainWindow.x(),
                     mainWindow.width(), haveMain),
            SnapAxis(window.y(), window.height(), screen.y(), screen.height(), mainWindow.y(),
                     mainWindow.height(), haveMain)};
}

TFConverter::TFConverter(TUserStore &store, TConverterQueue &queue, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , FStore(store)
    , FQueue(queue)
{
    setObjectName(u"FConverter"_s);
    setWindowTitle(u"Quarvik Video Converter"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The main window's close ends the program; this window alone never keeps it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(640, 420);

    sb = new QScrollArea(this);
    sb->setObjectName(u"sb"_s);
    sb->setWidgetResizable(true);
    FList = new QWidget(sb);
    FListLayout = new QVBoxLayout(FList);
    FListLayout->setContentsMargins(0, 0, 0, 0);
    FListLayout->setSpacing(1);
    // This stretch stays the last layout item; CreateJobFrame inserts every frame before it.
    FListLayout->addStretch(1);
    sb->setWidget(FList);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setReadOnly(true);
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(u"Splitter1"_s);
    Splitter1->addWidget(sb);
    Splitter1->addWidget(Memo1);
    Splitter1->setStretchFactor(0, 1);
    // The two sizes add up to the 420-pixel height set by resize above.
    Splitter1->setSizes({289, 131});

    // Ticked, finished jobs go by themselves; the button beside it removes them now.
    cbDeleteCompleted = NamedCheckBox(u"cbDeleteCompleted"_s, QString(), this);
    cbDeleteCompleted->setToolTip(u"Delete completed jobs automatically"_s);
    SpeedButton1 = Button(u"SpeedButton1"_s, u"Delete completed"_s, this);
    ParallelProcess = new QSpinBox(this);
    ParallelProcess->setObjectName(u"ParallelProcess"_s);
    ParallelProcess->setRange(1, 10);
    ParallelProcess->setValue(1);
    SpeedButton2 = Button(u"SpeedButton2"_s, u"Clear Logs"_s, this);
    sbFindFiles = Button(u"sbFindFiles"_s, u"Find new jobs"_s, this);
    cbCloseWhenNoJobs = NamedCheckBox(u"cbCloseWhenNoJobs"_s, u"Close on end"_s, this);
    lTime = new QLabel(u"00:00:00"_s, this);
    lTime->setObjectName(u"lTime"_s);
    cbOnTop = NamedCheckBox(u"cbOnTop"_s, u"On Top"_s, this);
    // Checked to match the WindowStaysOnTopHint set above, so SetOnTop changes nothing unless Init
    // reads a different stored value.
    cbOnTop->setChecked(true);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2); // the end boxes keep off the window's edges
    bar->addWidget(cbDeleteCompleted);
    bar->addWidget(SpeedButton1);
    bar->addWidget(new QLabel(u"Parallel process"_s, this));
    bar->addWidget(ParallelProcess);
    bar->addWidget(SpeedButton2);
    bar->addWidget(sbFindFiles);
    bar->addWidget(cbCloseWhenNoJobs);
    bar->addStretch(1);
    bar->addWidget(lTime);
    bar->addWidget(cbOnTop);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(Splitter1, 1);
    layout->addLayout(bar);

    Timer = new QTimer(this);
    Timer->setObjectName(u"Timer"_s);
    Timer->setInterval(1000);

    connect(Timer, &QTimer::timeout, this, &TFConverter::TimerTimer);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFConverter::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFConverter::SpeedButton2Click);
    connect(sbFindFiles, &QToolButton::clicked, this, &TFConverter::sbFindFilesClick);
    // Every change reaches the queue at once, including the one Init's setValue causes.
    connect(ParallelProcess, &QSpinBox::valueChanged, this, [this](int value) { FQueue.SetParallel(value); });
    connect(cbDeleteCompleted, &QCheckBox::toggled, this,
            [this](bool on) { FQueue.SetDeleteFinished(on); });
    connect(cbOnTop, &QCheckBox::toggled, this, &TFConverter::SetOnTop);

    connect(&FQueue, &TConverterQueue::jobAdded, this, &TFConverter::CreateJobFrame);
    connect(&FQueue, &TConverterQueue::jobRemoved, this, &TFConverter::RemoveJobFrame);
    connect(&FQueue, &TConverterQueue::message, this, &TFConverter::InsertLogLine);
    // Jobs already in the queue get frames now; CreateJobFrame skips a job it already has, so a
    // later jobAdded for it adds no second frame.
    for (TConverterJob *job : FQueue.Jobs())
        CreateJobFrame(job);
    // setValue(1) ran before the connect above, so the queue is told the starting value here.
    FQueue.SetParallel(ParallelProcess->value());
    FQueue.SetPreviewsWanted(true);
}

TFConverter::~TFConverter() = default;

// Walks the layout in order, so the list follows arrival order; the stretch item has no widget and
// is skipped.
QList<TfrConverter *> TFConverter::Frames() const
{
    QList<TfrConverter *> frames;
    for (int i = 0; i < FListLayout->count(); ++i)
        if (auto *frame = qobject_cast<TfrConverter *>(FListLayout->itemAt(i)->widget()))
            frames << frame;
    return frames;
}

// FInited is set last, so moves caused by restoring the placement are not snapped.
void TFConverter::Init(const TConfigFile &config, QWidget *mainWindow)
{
    FConfig = config;
    FMainWindow = mainWindow;
    RestoreWindowPlacement(FStore, this, u"FConverter"_s, 15);
    cbCloseWhenNoJobs->setChecked(FStore.ReadBool(u"cbCloseWhenNoJobs"_s, false));
    // A stored 0 or negative value becomes 1; anything above 10 is clamped by the spin box range.
    ParallelProcess->setValue(std::max(1, FStore.ReadInteger(u"ParallelProcess"_s, ParallelProcess->value())));
    cbDeleteCompleted->setChecked(FStore.ReadBool(u"cbDeleteCompleted"_s, false));
    // Set explicitly because toggled fires only on a change; if the stored value equals the box's
    // current state the queue would not hear it.
    FQueue.SetDeleteFinished(cbDeleteCompleted->isChecked());
    cbOnTop->setChecked(FStore.ReadBool(u"cbOnTop"_s, cbOnTop->isChecked()));
    // Called directly for the same reason as the queue setting above.
    SetOnTop(cbOnTop->isChecked());
    setAcceptDrops(true);
    // The jobs folder follows the current working directory at the time of Init.
    FQueue.SetJobsFolder(QDir(QDir::currentPath()).filePath(u"jobs"_s));
    Timer->start();
    FInited = true;
}

void TFConverter::Deinit()
{
    Timer->stop();
    FStore.WriteInteger(u"ParallelProcess"_s, ParallelProcess->value());
    // The delete-completed value is read back from the queue, not from the box.
    FStore.WriteBool(u"cbDeleteCompleted"_s, FQueue.DeleteFinished());
    FStore.WriteBool(u"cbOnTop"_s, cbOnTop->isChecked());
    FStore.WriteBool(u"cbCloseWhenNoJobs"_s, cbCloseWhenNoJobs->isChecked());
    SaveWindowPlacement(FStore, this, u"FConverter"_s);
}

// No is the default button, so pressing Enter keeps the running conversions.
bool TFConverter::QueryClose(QWidget *parent)
{
    if (!FQueue.AnyRunning())
        return true;
    QMessageBox box(QMessageBox::Question, u"Quarvik Video Converter"_s,
                    u"Conversions are still running. Stop them and close?"_s,
                    QMessageBox::Yes | QMessageBox::No, parent ? parent : this);
    box.setObjectName(u"CloseWithJobsQuestion"_s);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TFConverter::Shutdown()
{
    // The scheduler stops before the jobs are aborted, so no Tick runs while they are being
    // stopped.
    Timer->stop();
    FQueue.StopTimer();
    FQueue.AbortAll();
    setAcceptDrops(false);
    hide();
}

TConverterJob *TFConverter::AddJob(const QString &InputFileName, const QDateTime &When,
                                   double SelStart, double SelDur, const QString &Format,
                                   const QString &OutPutFileName, bool DeleteJobFile,
                                   bool CreateThread)
{
    TConverterParams params;
    params.InputFileName = InputFileName;
    params.When = When;
    params.SelStart = SelStart;
    params.SelDur = SelDur;
    params.Format = Format;
    params.OutPutFileName = OutPutFileName;
    params.DeleteJobFile = DeleteJobFile;
    // CreateThread goes unchanged to the queue; the window is shown even when the queue returns
    // nullptr.
    TConverterJob *job = FQueue.AddJob(params, CreateThread);
    ShowWindow();
    return job;
}

void TFConverter::ShowWindow()
{
    show();
    raise();
}

void TFConverter::CreateJobFrame(TConverterJob *job)
{
    if (!job || FFrames.contains(job))
        return;
    auto *frame = new TfrConverter(job, FList);
    // Before the closing stretch: frames stay at the top in the order they came.
    FListLayout->insertWidget(FListLayout->count() - 1, frame);
    FFrames.insert(job, frame);
}

void TFConverter::RemoveJobFrame(TConverterJob *job)
{
    // take() also drops the hash entry; an unknown job gives nullptr and nothing is deleted.
    if (TfrConverter *frame = FFrames.take(job))
        delete frame;
}

void TFConverter::InsertLogLine(const QString &line)
{
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::Start);
    // Newest line first. The newline is added only when text exists, so it separates the new line
    // from the previous first one and the memo never ends in an empty line.
    cursor.insertText(Memo1->document()->isEmpty() ? line : line + u'\n');
}

void TFConverter::TimerTimer()
{
    lTime->setText(QTime::currentTime().toString(u"HH:mm:ss"_s));
    // Each tick also refreshes every frame, so progress moves even without a changed signal.
    const bool nothingToRun = FQueue.Tick();
    for (TfrConverter *frame : std::as_const(FFrames))
        frame->Refresh();
    // A hidden window has nothing to close and does not repeat the line.
    if (nothingToRun && cbCloseWhenNoJobs->isChecked() && isVisible()) {
        Memo1->appendPlainText(u"No jobs to run."_s);
        // Checked again after a second, so unticking the box in that time cancels the close.
        QTimer::singleShot(1000, this, [this] {
            if (cbCloseWhenNoJobs->isChecked())
                close();
        });
    }
}

void TFConverter::SpeedButton1Click()
{
    FQueue.DeleteCompleted();
}

void TFConverter::SpeedButton2Click()
{
    Memo1->clear();
}

void TFConverter::sbFindFilesClick()
{
    FQueue.ScanJobsFolder();
}

// Changing window flags hides a visible widget, so it is shown again; the early return avoids that
// when the flag is already right.
void TFConverter::SetOnTop(bool on)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show();
}

void TFConverter::DropFiles(const QStringList &files)
{
    FQueue.DropFiles(files, FConfig);
}

void TFConverter::closeEvent(QCloseEvent *event)
{
    FStore.WriteBool(u"cbCloseWhenNoJobs"_s, cbCloseWhenNoJobs->isChecked());
    // Drops are taken only until the window is first closed.
    setAcceptDrops(false);
    event->accept();
}

void TFConverter::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // No snapping before Init, during the window's own move() below, while hidden, or while Ctrl
    // is held so the operator can place it freely.
    if (!FInited || FSnapping || !isVisible()
        || QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier))
        return;
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect mainRect = FMainWindow && FMainWindow->isVisible() ? FMainWindow->frameGeometry() : QRect();
    const QPoint to = SnapWindowPosition(frameGeometry(), screen->availableGeometry(), mainRect);
    if (to == frameGeometry().topLeft())
        return;
    // FSnapping blocks the moveEvent that move() causes from snapping again.
    FSnapping = true;
    move(to);
    FSnapping = false;
}

void TFConverter::dragEnterEvent(QDragEnterEvent *event)
{
    // Any URL drag is accepted here; dropEvent keeps only local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFConverter::dropEvent(QDropEvent *event)
{
    QStringList files;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << QDir::toNativeSeparators(url.toLocalFile());
    // A drop with no local file is left unaccepted and adds nothing.
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    DropFiles(files);
}
