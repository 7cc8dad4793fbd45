/*
 * Holds the main window's command table as a compile-time array and a fixed list of the names that
 * work. Each row gives an object name, caption, hint, portable shortcut text, tag, category and
 * whether the action can be checked. The window walks MainActionTable to make one QAction per row,
 * in row order, then asks IsActionBuilt about each name and disables the rest. The two lists are
 * kept apart, so a row added to the table stays disabled until its name is also put in the built
 * list; acDefinePersons and acCompareEPGs are two such rows today.
 */
#include "UActionTable.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
// The extract and convert actions share one handler and tell their format by the tag;
// the stepping actions share one handler and step by the tag (in frames).
constexpr TActionDef kActions[] = {
    {"acExtractVideo", "Copy(As source)", "Extract Video", "Ctrl+1", 0, "Convert", false},
    {"acConvertMpeg2", "Convert Mpeg2", "Convert to Mpeg2", "Ctrl+2", 1, "Convert", false},
    {"acConvertLibx264", "Convert H264", "Convert to MP4", "Ctrl+3", 3, "Convert", false},
    {"acConvertN264", "convert N264", "", "Ctrl+4", 4, "Convert", false},
    {"acConvertmp3", "Convert mp3", "Convert to mp3", "Ctrl+5", 5, "Convert", false},
    {"acShowConverterForm", "Show Converter Form", "Show Converter Form", "Ctrl+Alt+E", 0, "", false},
    {"acShowServerTimerStatus", "Server Timers", "", "", 0, "", false},
    {"acTakeSnapshot", "Take Snapshot", "Take snapshot", "Ctrl+Shift+S", 0, "", false},
    {"acTakeSnapshotWithDefaultName", "Auto Take snapshot ", "Auto Take snapshot ", "Ctrl+S", 0, "", false},
    {"acPlayPause", "|\u25BA", "Play/Pause", "Ctrl+Space", 0, "", false},
    {"acMarkIn", "Mark In", "Mark In", "Ctrl+I", 0, "", false},
    {"acMarkOut", "Mark Out", "Mark Out", "Ctrl+O", 0, "", false},
    {"ac1Framebackward", "", "1 frame backward", "Ctrl+Left", -1, "", false},
    {"ac1secBackward", "", "1 sec backward", "Ctrl+Shift+Left", -25, "", false},
    {"ac10SecondBackward", "\u25C4\u25C4", "10 sec backward", "Ctrl+,", -250, "", false},
    {"ac1FrameForward", "", "1 frame forward", "Ctrl+Right", 1, "", false},
    {"ac1secForward", "", "1 sec forward", "Ctrl+Shift+Right", 25, "", false},
    {"ac10SecForward", "\u25BA\u25BA", "10 sec forward", "Ctrl+.", 250, "", false},
    {"acChangeSpeeddown", "", "Decrease play speed", "Ctrl+Down", 0, "", false},
    {"acChangeSpeedUp", "", "Increase play speed", "Ctrl+Up", 0, "", false},
    {"acLive", "Live", "Play Live", "Alt+L", 0, "", true},
    {"acRecord", "Rec", "Play Time", "Alt+R", 0, "", true},
    {"acShowFileInformation", "File Information", "File Information", "Ctrl+J", 0, "", false},
    {"acAbout", "?", "About", "F1", 0, "", false},
    {"acCopyLink2ClipBrd", "CopyLink to ClipBrd", "CopyLink to ClipBrd", "Ctrl+C", 0, "", false},
    {"acAlwaysOnTop", "Always On Top", "Always On Top", "Ctrl+T", 0, "", true},
    {"acOpenFile", "Open File", "Open File", "Ctrl+Shift+O", 0, "", false},
    {"acOpenURL", "OpenURL", "Open URL", "", 0, "", false},
    {"acShowFilesEPG", "Show Info", "Show Files/EPG/PPG", "", 0, "", false},
    {"acShowFile", "File", "Show Recorded files", "Alt+F", 0, "", true},
    {"acShowEPG", "EPG", "Show EPG data", "Alt+E", 0, "", true},
    {"acShowPPG", "PPG", "Show PPG data", "Alt+P", 0, "", true},
    {"acShowPersonsShot", "Shot", "Show Persons shot", "Alt+S", 0, "", true},
    {"acHide", "", "Hide Metadata", "Alt+H", 0, "", true},
    {"acPlayPIP", "PIP", "Picture in picture", "Alt+I", 0, "", false},
    {"acStopPIP", "Stop PIP", "Stop Picture in picture", "Ctrl+Alt+I", 0, "", false},
    {"acNewEPG", "New", "New EPG", "Ctrl+M", 0, "", false},
    {"acEditEPG", "Edit EPG", "Edit EPG", "", 0, "", false},
    {"acRecordEPG", "Record EPG", "Record EPG", "", 0, "", false},
    {"acCompareEPGs", "Compare EPGs", "", "", 0, "", false},
    {"acExport2Excel", "Export to Excel", "Export to Excel", "Ctrl+X", 0, "", false},
    {"acNewPPG", "New", "New PPG", "Ctrl+N", 0, "", false},
    {"acEditPPG", "Edit PPG", "Edit PPG", "", 0, "", false},
    {"acNewPerson", "New", "New Person", "", 0, "", false},
    {"acAssignePerson", "Assigne Person", "Assigne Person", "", 0, "", false},
    {"acDefinePersons", "Define Persons", "Define persons", "", 0, "", false},
    {"acShowInTimeLine", "Show In TimeLine", "", "", 0, "", false},
    {"acShowHealthDay", "Recording Health", "The day at a glance: recorded, missing, black, frozen, silent",
     "Ctrl+Shift+H", 0, "", false},
    {"acShowLoudnessDay", "Loudness of the Day", "The loudness of the channel's day (EBU R128)", "Ctrl+Shift+L", 0,
     "", false},
    {"acExitUser", "Exit  User", "Exit user", "Ctrl+Alt+F4", 0, "", false},
    {"acClose", "Close", "Close", "Alt+F4", 0, "", false},
};
} // namespace

// The span views the static constexpr array, so its rows and their strings last for the whole run
// and callers may keep the pointers. Row order becomes the order of the window's action list,
// which is the list handed to the About command. Tags mean different things per row: the five
// "Convert" rows pass theirs as the format, and the stepping rows step by theirs in frames, so -25
// is one second back at 25 frames per second and 250 is ten seconds forward.
std::span<const TActionDef> MainActionTable()
{
    return kActions;
}

bool IsActionBuilt(const QString &name)
{
    // Built once, on the first call. The lookup is an exact, case-sensitive match against the
    // object name, so "acLive" is found and "aclive" is not, and any name missing here returns
    // false.
    static const QStringList built = {
        u"acAbout"_s, u"acAlwaysOnTop"_s, u"acClose"_s, u"acExitUser"_s, u"acLive"_s, u"acRecord"_s,
        u"acShowFile"_s, u"acHide"_s, u"acShowFileInformation"_s, u"acPlayPause"_s, u"acMarkIn"_s,
        u"acMarkOut"_s, u"ac1Framebackward"_s, u"ac1secBackward"_s, u"ac10SecondBackward"_s,
        u"ac1FrameForward"_s, u"ac1secForward"_s, u"ac10SecForward"_s, u"acChangeSpeeddown"_s,
        u"acChangeSpeedUp"_s, u"acExtractVideo"_s, u"acConvertMpeg2"_s, u"acConvertLibx264"_s,
        u"acConvertN264"_s, u"acConvertmp3"_s, u"acShowConverterForm"_s, u"acShowServerTimerStatus"_s,
        u"acExport2Excel"_s, u"acShowInTimeLine"_s,
        u"acPlayPIP"_s, u"acStopPIP"_s,
        u"acShowPersonsShot"_s, u"acNewPerson"_s, u"acAssignePerson"_s,
        u"acShowEPG"_s, u"acShowPPG"_s, u"acShowFilesEPG"_s, u"acRecordEPG"_s, u"acEditEPG"_s,
        u"acNewEPG"_s, u"acEditPPG"_s, u"acNewPPG"_s,
        u"acTakeSnapshot"_s, u"acTakeSnapshotWithDefaultName"_s, u"acCopyLink2ClipBrd"_s, u"acOpenFile"_s,
        u"acOpenURL"_s, u"acShowHealthDay"_s, u"acShowLoudnessDay"_s};
    return built.contains(name);
}
