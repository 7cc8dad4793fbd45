#pragma once
// The loading animation over the picture: shown while a source opens, one picture of
// ImageList1 every 100 ms.
#include <QList>
#include <QObject>
#include <QPixmap>

class QLabel;
class QTimer;
class TPlayerSession;

class TLoadingAnimation : public QObject {
    Q_OBJECT
public:
    // imgAnimator: the label that shows the pictures, a child of the picture panel.
    explicit TLoadingAnimation(QLabel *imgAnimator, QObject *parent = nullptr);
    // Runs while the session opens something.
    void Bind(TPlayerSession &session);
    void SetRunning(bool on);
    bool Running() const;
    int Frame() const { return FFrame; }

private:
    void Next();
    void Place();

    QLabel *FLabel;
    QTimer *TAnimator;
    QList<QPixmap> ImageList1;
    int FFrame = 0;
};
