#pragma once
// The windows that look at a day instead of playing it: the recording health of every
// channel the user may see, and the loudness of the current channel's day. A click in
// either plays that channel at that moment in the main picture.
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TArchiveHealthSource;
class TArchiveLocator;
class TChannelDirectory;
class TDMCommon;
class THealthDayWindow;
class TLoudnessDayView;
class TMainPicture;

class TMainDayViews : public QObject {
    Q_OBJECT
public:
    struct TParts {
        QWidget *Window;
        TMainPicture &Picture;
        TArchiveLocator &Locator;
        TChannelDirectory &Directory;
        TDMCommon &DM;
        QString ConfigPath;
        // The channel and the day the operator is at (the channel box and the date entry).
        std::function<QString()> Channel;
        std::function<QDate()> Day;
    };
    explicit TMainDayViews(TParts parts, QObject *parent = nullptr);
    ~TMainDayViews() override;

    // Opens (or raises) the day at a glance on the operator's day.
    void ShowHealth();
    // Opens (or raises) the loudness plot of the current channel's day; false with a
    // message when no channel is chosen.
    bool ShowLoudness();
    void CloseAll();

private:
    TParts FParts;
    std::unique_ptr<TArchiveHealthSource> FHealthSource;
    QPointer<THealthDayWindow> FHealth;
    QPointer<QWidget> FLoudnessWindow;
    QPointer<TLoudnessDayView> FLoudness;
};
