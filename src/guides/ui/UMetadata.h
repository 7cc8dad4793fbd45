#pragma once
// The guide-row editor: adds and edits rows of T_EPG and T_PPG, keeps the older
// descriptions under the current one and stamps changed rows with the editing user.
#include "UMetadataCore.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TDMCommon;
class TfKeyWords;

class TfMetadata : public QDialog {
    Q_OBJECT
public:
    TfMetadata(TDMCommon &dm, QWidget *parent = nullptr);

    // True when OK was pressed and the row was stored. A date, length or database error
    // on OK is shown and the dialog stays open with what was typed.
    bool DoActive(const QString &CHName, const QString &Title, const QString &TableName,
                  const QString &Date_, const QString &MarkIn, const QString &Duration,
                  const QString &EPGID, int RowID, bool Shamsi, int UserID);
    // The row id after the last store (a new row's id when the server tells it).
    int StoredRowId() const { return FEditor.RowId(); }
    TfKeyWords *keyWords() const { return FKeyWords; }

    QLineEdit *ETitle;
    QLabel *lPartnerShip;
    QLineEdit *EPPG;
    QLineEdit *medate;
    QLineEdit *mefrom;
    QLineEdit *meDuration;
    QPlainTextEdit *Memo1;
    QPlainTextEdit *mKeyWords;
    QToolButton *sbKeyWords;
    QLabel *lUser;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    void sbKeyWordsClick();

protected:
    void accept() override;

private:
    TDMCommon &FDM;
    TGuideRowEditor FEditor;
    TfKeyWords *FKeyWords;
    QString FKeyWordsText; // as stored: each word followed by "\r\n"
    QString FEPGID;
    bool FShamsi = false;
    int FUserID = 0;
};
