#pragma once
// The Extract dialog: turns the marked clip or a live channel into a conversion job.
// The "Server" page creates recorder timers through the recorder's "Status" window.
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TConverterJob;
class TConverterQueue;
class TfmSVDRStatus;
class TUserStore;

class TLoudnessRangePanel;

class TfConvertDialog : public QDialog {
    Q_OBJECT
public:
    // mainWindow: made a normal window while the dialog is shown when it stays on top.
    TfConvertDialog(TUserStore &store, TConverterQueue &queue, QWidget *mainWindow = nullptr,
                    QWidget *parent = nullptr);
    ~TfConvertDialog() override;

    // Prepare, show modally, and on OK queue the job. Returns the queued job or nullptr.
    TConverterJob *DoActive(int CopyMode, const QString &CurrentTV, const QString &CurrentMedia,
                            const QDateTime &When, int SelStart, int SelDur, bool AllowRecord,
                            bool AllowServerRecord, bool AllowHiResRecord);
    // Checks the rights and fills the dialog; false (after the message) when refused.
    bool Prepare(int CopyMode, const QString &CurrentTV, const QString &CurrentMedia,
                 const QDateTime &When, int SelStart, int SelDur, bool AllowRecord,
                 bool AllowServerRecord, bool AllowHiResRecord);
    // What OK does after the dialog closed: checks and queues. nullptr when nothing queued.
    TConverterJob *Accept();

    int FormatIndex() const;
    // The output options of the pressed format with the current bit rate, size and mapping.
    QString OptionString() const;
    // meDuration as seconds (minutes * 60 + seconds); throws EConvertError on bad text.
    int DurationSeconds() const;

    // Values the main window keeps across runs.
    QString SdExtractFileName() const { return FSdExtractFileName; }
    void SetSdExtractFileName(const QString &fileName) { FSdExtractFileName = fileName; }
    QString DurationText() const;
    void SetDurationText(const QString &text);
    QString MarginStartText() const;
    void SetMarginStartText(const QString &text);
    QString MarginStopText() const;
    void SetMarginStopText(const QString &text);

    // The recorder window the Server page works through (kept for the whole run).
    void SetSvdrStatus(TfmSVDRStatus *status);

    // The chosen file of "---": asks before replacing an existing file.
    void ChooseDestination(const QString &fileName);

    // Page "Local".
    QTabWidget *PageControl1;
    QWidget *tsLocal;
    QWidget *tsServer;
    QLineEdit *mestarttime;
    QLineEdit *meDuration;
    QLabel *lFileName;
    QPushButton *BitBtn3;
    QWidget *gpFormat;
    QButtonGroup *FormatGroup;
    QToolButton *sbAsSource;
    QToolButton *sbMpeg2;
    QToolButton *sbx264_mpg;
    QToolButton *sbx264_mp4;
    QToolButton *sbn264;
    QToolButton *sbmp3;
    QCheckBox *cbHiRes;
    TLoudnessRangePanel *LoudnessRange; // the loudness of the marks, measured as the dialog opens
    QCheckBox *cbmapping0;
    QCheckBox *cbmapping1;
    QCheckBox *cbmapping2;
    QLineEdit *eBitrate;
    QComboBox *cbSize;
    // Page "Server".
    QTabWidget *pcServer;
    QLineEdit *meDateOneTime;
    QListWidget *cbWeek;
    QLineEdit *meAutoStart;
    QLineEdit *meAutoEnd;
    QLineEdit *meMarginStart;
    QLineEdit *meMarginStop;
    QPushButton *sbSVDRStatus;
    QPushButton *BitBtn1;
    // Below the pages.
    QLineEdit *EMedia;
    QPushButton *bbOk;
    QPushButton *bbcancel;

signals:
    // A job went to the queue (the converter window shows itself on it).
    void jobQueued(TConverterJob *job);
    // After "&Check timers" and the Server page's OK were handled.
    void checkTimersRequested();
    void serverOkRequested();

public slots:
    void sbAsSourceClick();
    void BitBtn3Click();
    // Server page: "&Check timers" and its OK (creates a timer, prepares the next slot).
    void sbSVDRStatusClick();
    void BitBtn1Click();

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PressFormat(int index);
    void FormKeyUp(int key);

    TUserStore &FStore;
    TConverterQueue &FQueue;
    QPointer<QWidget> FMainWindow;
    QPointer<TfmSVDRStatus> FSvdrStatus;
    QString FSdExtractFileName;
    QString FCurrentMedia;
    int FSelStart = -1;
    bool FPrepared = false;
    // Whether this use's operator may take the high-resolution copy.
    bool FHiResAllowed = false;
};
