#pragma once
// The "Status" window: the recorder timers of the live channel, with switching and
// deleting, over one SVDRP connection that the Extract dialog also uses to create timers.
#include "USVDRPClient.h"

#include <QSet>
#include <optional>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfmSVDRStatus : public QWidget {
    Q_OBJECT
public:
    // Sub-items counted from the "End" column, as the rows store them.
    enum TSubItem { siEnd = 0, siStatus = 1, siDate = 2, siSat = 3, siFri = 9, siID = 10, siStr = 11 };
    static constexpr int SubItemCount = 12;

    explicit TfmSVDRStatus(QWidget *parent = nullptr);
    ~TfmSVDRStatus() override;

    // Connects to the recorder of the live URL unless connected, then waits up to 5 s
    // (events keep flowing) for the recorder to name the channel. A port that is not a
    // number shows the conversion error and connects nothing.
    void InitSVDRPSocket(const QString &Str);
    // Empties the list, connects when needed, asks for all timers and shows the window.
    // Without a recorder to ask, or when it cannot be reached, the status line says so.
    void RefreshList();
    // Creates an active timer on the current channel, named CurrentTV, and waits up to 5 s
    // (events keep flowing) for the recorder's answer. True when it confirmed the timer;
    // LastAnswer() says what it answered or why there was no answer.
    bool AddTimer(const QString &sweekDay, const QString &sStart, const QString &sEnd);
    QString LastAnswer() const { return FLastAnswer; }
    // One timer reply line ("250-3 1:7:2027-03-21:2200:2300:99:99:News:"): creates or
    // updates its row. Lines of other channels change nothing. Returns the timer number
    // of the row it touched, or -1.
    int AddStatus(const QString &str);
    void RefreshActions();
    void Clear();
    void Disconnect();
    // "Server Timers" of the main window: shows what was last listed, sending nothing, and
    // takes the recorder of the live URL (its host, its port minus 1000, the channel) as
    // the one Refresh asks; a list of another channel is cleared. False (and nothing
    // shown) when the media is not a live URL.
    bool ShowFor(const QString &currentMedia);

    bool IsConnected() const;
    // Commands sent and not yet answered (a change counts until the list was read again).
    bool IsBusy() const { return !FPending.isEmpty() || FListOnConnect; }
    QString ChannelID() const { return FChannelID; }
    // The channel whose timer lines the list takes; InitSVDRPSocket sets it from the URL.
    void SetChannelID(const QString &channel) { FChannelID = channel; }
    TSvdrpClient &Client() { return FClient; }

    // The channel name the recorder reported; empty while it is unknown.
    QString CurrentTV;

    QTreeWidget *lv;
    QLineEdit *Edit1;
    QPushButton *sbActiveDeacive;
    QPushButton *spDelete;
    QPushButton *bbRefresh;
    QPushButton *bbOk;
    QAction *acactiveUnactive;
    QAction *acDelete;

public slots:
    void acactiveUnactiveExecute();
    void acDeleteExecute();

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class TCommand { Lstc, Lstt, Change };

    void OnConnected();
    void OnReply(const TSvdrpReply &reply);
    void OnDisconnected();
    void OnError(const QString &message);
    // The recorder, port and channel of a live URL; false (after the message) when its
    // port is not a number.
    bool ReadTarget(const QString &url, QString &host, int &port, QString &channel);
    void Send(TCommand kind, const QString &command);
    void HandleChannelLine(const TSvdrpReply &reply);
    void HandleListLine(const TSvdrpReply &reply);
    void ShowStatusText(const TSvdrpReply &reply);
    QTreeWidgetItem *SelectedRow() const;
    QTreeWidgetItem *FindRow(const QString &id) const;

    TSvdrpClient FClient;
    QString FHost;
    int FPort = 0;
    QString FChannelID;
    // Commands sent and not yet answered, oldest first: replies come back in order.
    QList<TCommand> FPending;
    bool FListOnConnect = false;
    std::optional<TSvdrpReply> FChangeAnswer; // the last line of the answer to a change
    QString FLastAnswer;
    QSet<QString> FListed;
    bool FCentred = false;
};
