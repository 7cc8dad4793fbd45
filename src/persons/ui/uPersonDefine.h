#pragma once
// The person dialog: pick the person a face is (filter by name, add a new one), see a
// training picture, and say from which moment on the label applies.
#include "UFaceLabels.h"
#include "UFacePictures.h"

#include <QDateTime>
#include <QDialog>
#include <functional>

class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTimeEdit;
class TDMCommon;

class TfPersonDefine : public QDialog {
    Q_OBJECT
public:
    using TNow = std::function<QDateTime()>;
    TfPersonDefine(TDMCommon &dm, TNow now, QWidget *parent = nullptr);

    // Once at start-up, with [SnapShots] Local and Network; opens the person list.
    void Init(const QString &FSnapShotsSource, const QString &FSnapShotsDestination);
    // Shows the dialog modally. OK: the selected person's id, its name in personName;
    // otherwise -1. UpdateHistory is the date and time of the pickers either way.
    int DoActive(QString &personName, QDateTime &UpdateHistory, bool NewPerson);

    // The person of the grid's current row (-1 and empty without one).
    int SelectedPersonID() const;
    QString SelectedPersonName() const;
    const TFacePictures &pictures() const { return FPictures; }

    QLineEdit *eName;
    QPushButton *badd;
    QTableView *DBGrid1;
    QLabel *Image1;
    QPushButton *bbBrowse;
    QDateEdit *dtpDate;
    QTimeEdit *dtpTime;
    QDialogButtonBox *Buttons;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void eNameChange();
    void baddClick();
    void bbBrowseClick();
    void uniqPersonsAfterScroll();
    void OpenPersons(const QString &name);
    void SelectPerson(int personId);
    void UpdateButtons();
    void ShowPicture(const QImage &image);

    TDMCommon &FDM;
    TNow FNow;
    TFaceLabels FLabels;
    TFacePictures FPictures;
    QSqlQueryModel *uniqPersons;
};
