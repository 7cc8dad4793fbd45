#pragma once
// The Persons Shot page of the side panel: the face hits of the channel being watched,
// the picture of the current hit, and labelling a hit with a person. A double click plays
// the hit's channel at its moment (playRequested; the main window hands it to the session).
#include "UFaceLabels.h"
#include "UFacePictures.h"
#include "UPersonsShot.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTableView;
class QToolButton;
class TDMCommon;
class TfPersonDefine;

// What the page needs from the main window.
struct TPersonsShotContext {
    TDMCommon &DM;
    // The channel selected in the channel box.
    std::function<QString()> Channel;
    // A column of that channel's row (says "Please select a channel" when it has none).
    std::function<QString(const QString &channel, const QString &field)> ChannelValue;
    // The text of the main window's date-time entry.
    std::function<QString()> DateText;
    // The viewer's "now" (the person dialog's pickers start there).
    std::function<QDateTime()> Now;
};

struct TFaceHit {
    int ID = 0;
    QDateTime Start;
    QString ImgAddress;
    QString PersonName;
};

class TPersonsShotPage : public QWidget {
    Q_OBJECT
public:
    TPersonsShotPage(TPersonsShotContext context, QWidget *parent = nullptr);

    // Once at start-up, with [SnapShots] Local and Network.
    void Init(const QString &snapShotsSource, const QString &snapShotsDestination);
    // sbNewPerson runs acNewPerson; the grid's menu holds acAssignePerson.
    void BindActions(QAction *acNewPerson, QAction *acAssignePerson, QMenu *pmPersonShuts);

    // Lists the hits of the selected channel: by the search text, else of the entry's day.
    void OpenPersonsShot();
    // Reads the rows again, keeping the current hit where it still is.
    void Reread();
    std::optional<TFaceHit> CurrentHit() const;
    // The channel whose hits the grid shows.
    QString ShownChannel() const { return FChannel; }

    void acAssignePersonExecute();
    void acNewPersonExecute();

    TfPersonDefine *fPersonDefine() const { return FPersonDefine; }
    TPersonsShotModel *uniqPersonsShot() const { return FModel; }

    QLineEdit *ePersonshotSearch;
    QToolButton *sbCearPersonShotFilter;
    QToolButton *sbNewPerson;
    QTableView *dbgPersonsShots;
    QLabel *imgPersonsShot;
    QSplitter *splPersonsShot;
    TDelayedPicture *Timer1;

signals:
    void playRequested(const QString &channel, const QDateTime &moment);
    // The picture of the current hit is on screen (its local file; empty: "UnKnown.png").
    void pictureShown(const QString &file);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ePersonshotSearchChange();
    void CurrentRowChanged(const QModelIndex &current);
    void Timer1Timer();
    void ShowPicture();
    void RunQuery(const TSqlStatement &statement, int keepHitId);
    // The widths of the ID, Start and Len columns and the least of the name column: each
    // as wide as its caption and its longest text need in the active style.
    struct TColumnWidths {
        int ID, Name, Start, Len;
    };
    TColumnWidths ColumnWidths() const;
    void Label(bool newPerson);

    TPersonsShotContext FContext;
    TFaceLabels FLabels;
    TFacePictures FPictures;
    TPersonsShotModel *FModel;
    TfPersonDefine *FPersonDefine;
    TSqlStatement FStatement;
    QString FChannel;
    QImage FPicture;
    bool FRereading = false;
};
