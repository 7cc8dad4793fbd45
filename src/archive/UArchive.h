#pragma once
// From a channel's archive folder and a date-time to the chunk that covers it, the day's
// chunk list of the Files page, and the chunk that follows a chunk.
//
// A chunk's last-write time is the wall-clock time of its last byte, so chunk k covers
// the time from the end of chunk k - 1 to its own last-write time. Nothing here shows a
// message: the texts come back to the caller, which shows them.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The day folder of a Record template: the first "#ShamsiDate", then the first "#Date"
// (letter case significant), becomes the date text with its "/" removed. The date text
// is in the display calendar already, so both placeholders get the same digits.
QString ResolveDayFolder(const QString &recordTemplate, const QString &dateText);

// Appends one line per entry of folder matching mask (wildcards, letter case ignored):
// (withPath ? folder + "/" + name : name) + ";" + last-write time "YYYY/MM/DD HH:NN:SS"
// (local). With foldersOnly, a folder is taken only when it is a plain folder: on Linux
// that is a real directory (not a symbolic link), not hidden (no leading "."), and not
// read-only (at least one write bit in its mode). recursive also lists every sub-folder
// that is not a symbolic link.
void ListFolder(QStringList &list, const QString &folder, const QString &mask, bool recursive,
                bool withPath, bool foldersOnly);

// The chunk after fileName in its folder (files named "*" + its extension, sorted as
// text with letter case ignored), or empty when it is the last or not there. sameLength
// skips names whose path length differs from fileName's.
QString NextChunkFileName(const QString &fileName, bool sameLength);
// The chunk before fileName in its folder, by the same rules; empty when it is the first.
QString PreviousChunkFileName(const QString &fileName, bool sameLength);

// True when fileName exists; else tries each extension of the ";"-terminated list
// (for example ".ts;") in its place and, on the first that exists, changes fileName.
bool FindExistingFile(QString &fileName, const QString &extensions);

// A file's last-write time in UTC; nullopt when it does not exist.
std::optional<QDateTime> FileAgeUtc(const QString &path);

// The end time of a chunk as the window shows it. The viewer binds the database clock's
// reading (FileEndTimeOf in the db library); the default is the last-write time as the
// file system reports it.
using TFileEndTime = std::function<QDateTime(const QString &path)>;
QDateTime LocalFileEndTime(const QString &path);

struct TFileRow {
    QString Date; // last-write date in the display calendar, "YYYY-MM-DD"
    QString Time; // last-write time of day, "HH:NN:SS"
    QString Name;
    QString Path;
    bool operator==(const TFileRow &) const = default;
};

// The Files list of one channel and day, with the state that decides when it is read
// from disk again.
class TDayFileList : public QObject {
    Q_OBJECT
public:
    explicit TDayFileList(TFileEndTime fileEndTime = {}, QObject *parent = nullptr);

    void SetFileEndTime(TFileEndTime fileEndTime);
    const QList<TFileRow> &Rows() const { return FRows; }
    int Count() const { return int(FRows.size()); }
    // The date text the list was loaded for, the channel index (-1 at first), the channel.
    QString CurrentFolderDate() const { return FCurrentFolderDate; }
    int Tag() const { return FTag; }
    QString CurrentTV() const { return FCurrentTV; }

    // Fills the list for the day of dateTimeText under the Record template folder. True
    // when this call added at least one row. exists: the day folder exists. message: the
    // text to show, empty when none. The disk is read only when the channel index, the
    // date or force asks for it.
    bool LoadDayFileList(const QString &folder, const QString &dateTimeText, bool force,
                         int channelIndex, const QString &channelText, bool &exists,
                         QString &message);
    // The first row that ends at or after "DATE TIME": its path, the seconds from that
    // moment to the chunk's end, and its row. Selects that row (or the first one).
    bool FindFileInCurrentList(const QString &totalTimeStr, QString &fileName, int &fileTime,
                               int &row);

signals:
    void changed();               // rows cleared or replaced
    void busyChanged(bool busy);  // around a read from disk
    void rowSelected(int row);    // select the row and centre it

private:
    void Clear(int channelIndex);

    TFileEndTime FFileEndTime;
    QList<TFileRow> FRows;
    QString FCurrentFolderDate;
    int FTag = -1;
    QString FCurrentTV;
};

struct TFindResult {
    bool Found = false;
    QString FileName;
    int FileTime = 0; // seconds from the moment to the chunk's end
    int Row = -1;
    QString Message;  // to show; empty when none
};

// The chunk of a channel for "DATE TIME". channelIndex -1 (no channel selected) finds
// nothing and says nothing. The folder messages always come back; "not found!" only with
// showMessages.
TFindResult FindFileInTime(TDayFileList &list, const QString &recordTemplate,
                           const QString &totalTimeStr, int channelIndex,
                           const QString &channelText, bool showMessages);
