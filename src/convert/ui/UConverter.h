#pragma once
// The converter window: the run's job list (one frame per job), the one-second scheduler,
// the jobs-folder scan and the drop target for media files. Created at start-up and kept
// for the whole run; closing it only hides it.
#include "UConfig.h"

#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TConverterJob;
class TConverterQueue;
class TfrConverter;
class TUserStore;

// Where a moved window lands: an edge less than 10 px from the screen's or the main
// window's edge snaps to it (first matching rule per axis). All rects are frame rects.
QPoint SnapWindowPosition(const QRect &window, const QRect &screen, const QRect &mainWindow);

class TFConverter : public QWidget {
    Q_OBJECT
public:
    TFConverter(TUserStore &store, TConverterQueue &queue, QWidget *parent = nullptr);
    ~TFConverter() override;

    // Start-up, after the media libraries: watch definitions, placement, stored values,
    // drop target, jobs folder (current folder + "/jobs"), scheduler.
    void Init(const TConfigFile &config, QWidget *mainWindow);
    // When the main window's loop has ended: stores the values and the placement.
    void Deinit();
    // Before the main window closes: true when nothing runs, else the operator is asked
    // whether to stop the running conversions ("Yes" gives true).
    bool QueryClose(QWidget *parent);
    // The program ends: the scheduler stops, running encoders are stopped and what they
    // wrote is removed, the window closes. Call after Deinit.
    void Shutdown();
    bool Inited() const { return FInited; }

    // A job from the Extract dialog: queued and the window shown.
    TConverterJob *AddJob(const QString &InputFileName, const QDateTime &When, double SelStart,
                          double SelDur, const QString &Format, const QString &OutPutFileName,
                          bool DeleteJobFile, bool CreateThread);
    TfrConverter *FrameOf(const TConverterJob *job) const { return FFrames.value(job); }
    QList<TfrConverter *> Frames() const;
    // Media files dropped on the job list.
    void DropFiles(const QStringList &files);

    QScrollArea *sb;
    QSplitter *Splitter1;
    QPlainTextEdit *Memo1;
    QCheckBox *cbDeleteCompleted;
    QToolButton *SpeedButton1;
    QSpinBox *ParallelProcess;
    QToolButton *SpeedButton2;
    QToolButton *sbFindFiles;
    QCheckBox *cbCloseWhenNoJobs;
    QLabel *lTime;
    QCheckBox *cbOnTop;
    QTimer *Timer;

public slots:
    // Shows the window (a job was added).
    void ShowWindow();
    void TimerTimer();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void sbFindFilesClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void CreateJobFrame(TConverterJob *job);
    void RemoveJobFrame(TConverterJob *job);
    void InsertLogLine(const QString &line);
    void SetOnTop(bool on);

    TUserStore &FStore;
    TConverterQueue &FQueue;
    TConfigFile FConfig;
    QPointer<QWidget> FMainWindow;
    QWidget *FList;
    QVBoxLayout *FListLayout;
    QHash<const TConverterJob *, TfrConverter *> FFrames;
    bool FInited = false;
    bool FSnapping = false;
};
