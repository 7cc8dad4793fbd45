#pragma once
// The keyword picker: the vocabulary as check boxes, the row's words checked.
#include <QDialog>

class QListWidget;
class QPushButton;
class TDMCommon;

class TfKeyWords : public QDialog {
    Q_OBJECT
public:
    TfKeyWords(TDMCommon &dm, QWidget *parent = nullptr);
    // True when OK was pressed and the keyword text changed (KeyWords then holds it).
    // Raises EDatabaseError when the vocabulary cannot be read.
    bool DoActive(QString &KeyWords, int PosLeft, int PosTop);

    QListWidget *cbKeyWords;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    TDMCommon &FDM;
};
