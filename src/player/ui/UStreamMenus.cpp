/*
 * Rebuilds the Video, Audio and Subtitle menus from the player's stream list each time
 * streamsChanged fires. Fill adds one checkable action per stream of a kind, all in one exclusive
 * group. Triggering an action selects that stream by Id unless it is already selected. The
 * subtitle menu also gets a "none" item. Subtitles are switched off once per source, and
 * FSubtitlesSettled records that; it is cleared when the stream list is empty.
 */
#include "UStreamMenus.h"
#include "UPlayer.h"

#include <QActionGroup>
#include <QMenu>

using namespace Qt::StringLiterals;

TStreamMenus::TStreamMenus(TPlayer &player, QMenu *miVideo, QMenu *miAudio, QMenu *miSubtitle, QObject *parent)
    : QObject(parent)
    , FPlayer(player)
    , FVideo(miVideo)
    , FAudio(miAudio)
    , FSubtitle(miSubtitle)
{
    connect(&player, &TPlayer::streamsChanged, this, &TStreamMenus::ShowAvailableLanguages);
    ShowAvailableLanguages();
}

void TStreamMenus::Fill(QMenu *menu, const QString &kind, const QString &caption)
{
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    bool playing = false;
    int count = 0;
    for (const TStreamInfo &stream : FPlayer.Streams()) {
        if (stream.Kind != kind)
            continue;
        // The stream's number in the media, as the information window counts them.
        const int index = stream.Index >= 0 ? stream.Index : stream.Id;
        QAction *item = menu->addAction(caption.arg(index));
        item->setObjectName(caption.arg(index));
        item->setCheckable(true);
        item->setActionGroup(group);
        item->setChecked(stream.Selected);
        playing = playing || stream.Selected;
        ++count;
        const int id = stream.Id;
        connect(item, &QAction::triggered, this, [this, kind, id] {
            // The stream list is read again at click time, so clicking the item that already plays
            // sends no selection.
            for (const TStreamInfo &s : FPlayer.Streams())
                if (s.Kind == kind && s.Id == id && s.Selected)
                    return;
            FPlayer.SelectStream(kind, id);
        });
    }
    // One subtitle stream is enough to enable the menu, since the "none" item gives it a second
    // choice.
    if (kind == u"sub"_s) {
        menu->setEnabled(count >= 1);
        if (count == 0)
            return;
        QAction *none = menu->addAction(u"Subtitle#-1"_s);
        none->setObjectName(u"Subtitle#-1"_s);
        none->setCheckable(true);
        none->setActionGroup(group);
        none->setChecked(!playing);
        connect(none, &QAction::triggered, this, [this] { FPlayer.SelectStream(u"sub"_s, -1); });
        return;
    }
    // Video and audio need at least two streams with one of them selected. A single audio stream,
    // or two with neither selected, leaves the menu disabled.
    menu->setEnabled(count >= 2 && playing);
}

void TStreamMenus::ShowAvailableLanguages()
{
    const QList<TStreamInfo> streams = FPlayer.Streams();
    // An empty stream list is taken to mean a new source, so subtitles get switched off again once
    // streams arrive.
    if (streams.isEmpty())
        FSubtitlesSettled = false; // a new source
    for (QMenu *menu : {FVideo.data(), FAudio.data(), FSubtitle.data()}) {
        // A menu already destroyed ends the rebuild: later menus are not cleared and no Fill runs.
        if (!menu)
            return;
        menu->clear();
        // The action groups are children of the menu and are not removed by clear(), so the
        // previous rebuild's groups are deleted here.
        qDeleteAll(menu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
    }
    bool subtitles = false;
    for (const TStreamInfo &s : streams)
        subtitles = subtitles || s.Kind == u"sub"_s;
    if (subtitles && !FSubtitlesSettled) {
        FSubtitlesSettled = true;
        FPlayer.SelectStream(u"sub"_s, -1);
    }
    Fill(FVideo, u"video"_s, u"Video#%1"_s);
    Fill(FAudio, u"audio"_s, u"Audio#%1"_s);
    Fill(FSubtitle, u"sub"_s, u"Subtitle#%1"_s);
}
