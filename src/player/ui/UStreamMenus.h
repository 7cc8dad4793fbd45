#pragma once
// The Video, Audio and Subtitle menus: one radio item per stream of the media that plays,
// rebuilt whenever the player learns its streams, emptied for a new source.
#include <QObject>
#include <QPointer>

class QMenu;
class TPlayer;

class TStreamMenus : public QObject {
    Q_OBJECT
public:
    TStreamMenus(TPlayer &player, QMenu *miVideo, QMenu *miAudio, QMenu *miSubtitle, QObject *parent = nullptr);
    void ShowAvailableLanguages();

private:
    void Fill(QMenu *menu, const QString &kind, const QString &caption);

    TPlayer &FPlayer;
    QPointer<QMenu> FVideo, FAudio, FSubtitle;
    // Subtitles start switched off, once per source: later rebuilds keep the operator's choice.
    bool FSubtitlesSettled = false;
};
