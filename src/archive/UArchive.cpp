/*
 * Finds recorded chunks on disk. A day folder comes from a record template; inside it, the
 * recording-run folders whose modification date matches the requested day are kept, and their .mpg
 * chunks become TDayFileList rows of path, date, time and name. FindFileInTime loads that list,
 * reusing it when the channel and date are unchanged, and picks the first row at or after the
 * requested moment. It reports that chunk and the seconds from the moment to the chunk's end, read
 * through a replaceable end-time function. NextChunkFileName and PreviousChunkFileName step
 * through sibling chunks in case-insensitive name order.
 */
#include "UArchive.h"

#include "Common.h"
#include "DateFunc.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// ListFolder writes this after the ';' of each entry, and LoadDayFileList splits it at the single
// blank into date and time, so the format must keep exactly one blank between them.
const QString ListTimeFormat = u"yyyy/MM/dd HH:mm:ss"_s;

QString WithTrailingDelimiter(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

void SortIgnoringCase(QStringList &list)
{
    // Stable, so names that differ only in case keep the order the directory listing gave them.
    std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

// A recording run is a folder with no attribute but the directory flag. On Linux a
// read-only (no write bit in its mode), hidden (leading ".") or linked folder stands for
// one with an attribute; the mode decides, not the caller's rights (root writes anywhere).
bool IsPlainFolder(const QFileInfo &info)
{
    // Any of the three write bits counts, so a folder writable only by its group still passes.
    constexpr QFile::Permissions anyWrite =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return info.isDir() && !info.isSymLink() && !info.fileName().startsWith(u'.')
        && (info.permissions() & anyWrite);
}

// Replaces only the first occurrence; a second placeholder in the template stays as written.
QString ReplaceFirst(QString text, const QString &placeholder, const QString &value)
{
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
    return text;
}

QString DashDate(QString date)
{
    date.replace(u'/', u'-');
    date.replace(u'\\', u'-');
    return date;
}

// The "YYYY-MM-DD" date of the rows, in the display calendar; invalid when unreadable.
QDate ParseRowDate(const QString &dashDate)
{
    // In Shamsi mode a conversion error gives an invalid date with no Gregorian fallback, which
    // sends SecondsToEnd to its hour-only branch.
    try {
        if (ShamsiMode())
            return ShamsiStrToDate(dashDate, u'-');
    } catch (const EConvertError &) {
        return {};
    }
    const QStringList parts = dashDate.split(u'-');
    if (parts.size() != 3)
        return {};
    // The date needs exactly three numeric parts; numbers out of range also leave QDate invalid.
    bool y = false, m = false, d = false;
    const QDate date(parts[0].toInt(&y), parts[1].toInt(&m), parts[2].toInt(&d));
    return (y && m && d) ? date : QDate();
}

// Seconds from the requested moment to the chunk's end. Counted across the dates, so
// that a chunk that ends after midnight gives its end hour past 24 and the first chunk of
// the day (ending at 00:xx of that same day) is not pushed a day later. Only when a date
// cannot be read is the end's hour "00" taken as 24.
int SecondsToEnd(const QString &dashDate, const QString &time, const QDateTime &end,
                 const QString &rowTime)
{
    const QDate requested = ParseRowDate(dashDate);
    if (requested.isValid() && end.isValid()) {
        // Both ends are UTC, so no daylight-saving shift enters the difference. Example: request
        // at 23:50:00 on day D, chunk ending at 00:10:00 on D+1, gives 86400 + 600 - 85800 = 1200
        // seconds.
        const QDateTime from(requested, QTime(0, 0), Qt::UTC);
        const QTime t = end.time();
        // Rebuilt from hours, minutes and seconds only, so milliseconds of the end time are
        // dropped.
        const QDateTime to(end.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
        return int(from.secsTo(to)) - TimeStrToSeconds(time);
    }
    // Without readable dates, the end's clock time (or the row's own time when the end is invalid)
    // is compared by hour of day alone.
    QString e = end.isValid() ? end.time().toString(u"HH:mm:ss"_s) : rowTime;
    if (e.startsWith(u"00:"_s))
        e.replace(0, 3, u"24:"_s);
    return TimeStrToSeconds(e) - TimeStrToSeconds(time);
}

} // namespace

QString ResolveDayFolder(const QString &recordTemplate, const QString &dateText)
{
    // Slashes are removed from the date as given, with no calendar conversion, and the same digits
    // fill both #ShamsiDate and #Date.
    QString digits = dateText;
    digits.remove(u'/');
    QString folder = ReplaceFirst(recordTemplate, u"#ShamsiDate"_s, digits);
    return ReplaceFirst(folder, u"#Date"_s, digits);
}

void ListFolder(QStringList &list, const QString &folder, const QString &mask, bool recursive,
                bool withPath, bool foldersOnly)
{
    const QString dir = WithTrailingDelimiter(folder);
    const QDir d(dir);
    // Hidden and system entries are listed too; IsPlainFolder then drops hidden folders when
    // foldersOnly is set. The order is unsorted, so callers sort.
    const QFileInfoList entries =
        d.entryInfoList({mask}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDir::NoSort);
    for (const QFileInfo &info : entries) {
        if (foldersOnly && !IsPlainFolder(info))
            continue;
        // Each entry is "name;yyyy/MM/dd HH:mm:ss", with the folder prefixed when withPath is set.
        list << (withPath ? dir + info.fileName() : info.fileName()) + u';'
                    + info.lastModified().toString(ListTimeFormat);
    }
    if (!recursive)
        return;
    // Recursion walks every subfolder regardless of the mask, but skips symbolic links so that a
    // link loop cannot recurse without end.
    const QFileInfoList folders =
        d.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDir::NoSort);
    for (const QFileInfo &info : folders) {
        if (!info.isSymLink())
            ListFolder(list, dir + info.fileName(), mask, true, withPath, foldersOnly);
    }
}

namespace {
// The chunks in fileName's folder with its extension, in recording order.
QStringList ChunksBeside(const QString &fileName, bool sameLength)
{
    // With no slash, folder is empty and "." is listed, so the built paths stay bare names just
    // like fileName.
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const QString folder = fileName.left(slash + 1);
    const QString name = fileName.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The extension keeps its dot; with no dot the mask is "*" and every file in the folder takes
    // part.
    const QString extension = dot >= 0 ? name.mid(dot) : QString();

    const QDir d(folder.isEmpty() ? u"."_s : folder);
    QStringList paths;
    const QStringList names =
        d.entryList({u'*' + extension}, QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    paths.reserve(names.size());
    for (const QString &n : names) {
        const QString path = folder + n;
        // With sameLength only paths exactly as long as fileName are kept.
        if (!sameLength || path.size() == fileName.size())
            paths << path;
    }
    SortIgnoringCase(paths);
    return paths;
}
} // namespace

QString NextChunkFileName(const QString &fileName, bool sameLength)
{
    const QStringList paths = ChunksBeside(fileName, sameLength);
    // An exact, case-sensitive match: a fileName spelled differently from the listing gives an
    // empty result.
    const qsizetype at = paths.indexOf(fileName);
    if (at < 0 || at + 1 >= paths.size())
        return {};
    return paths.at(at + 1);
}

QString PreviousChunkFileName(const QString &fileName, bool sameLength)
{
    const QStringList paths = ChunksBeside(fileName, sameLength);
    const qsizetype at = paths.indexOf(fileName);
    return at > 0 ? paths.at(at - 1) : QString();
}

bool FindExistingFile(QString &fileName, const QString &extensions)
{
    auto isFile = [](const QString &path) {
        const QFileInfo info(path);
        return info.exists() && !info.isDir();
    };
    if (isFile(fileName))
        return true;
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Only a dot after the last slash counts as an extension, so a dot in a folder name is kept in
    // the base.
    const QString base = dot > slash ? fileName.left(dot) : fileName;
    QString rest = extensions;
    while (rest.contains(u';')) {
        const QString candidate = base + CutToken(rest, u";"_s);
        if (isFile(candidate)) {
            fileName = candidate;
            return true;
        }
    }
    return false;
}

std::optional<QDateTime> FileAgeUtc(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    // A missing file gives nullopt, which callers can tell apart from a real time.
    return info.fileTime(QFile::FileModificationTime).toUTC();
}

QDateTime LocalFileEndTime(const QString &path)
{
    const QFileInfo info(path);
    // An invalid result sends SecondsToEnd to its fallback that uses the row's own time.
    return info.exists() ? info.lastModified() : QDateTime();
}

TDayFileList::TDayFileList(TFileEndTime fileEndTime, QObject *parent)
    : QObject(parent)
{
    SetFileEndTime(std::move(fileEndTime));
}

void TDayFileList::SetFileEndTime(TFileEndTime fileEndTime)
{
    // An empty function is replaced, so FFileEndTime is always callable.
    FFileEndTime = fileEndTime ? std::move(fileEndTime) : TFileEndTime(LocalFileEndTime);
}

void TDayFileList::Clear(int channelIndex)
{
    // Records the channel but leaves FCurrentFolderDate, so a later load for the same channel and
    // date can still be skipped.
    FTag = channelIndex;
    FRows.clear();
    emit changed();
}

bool TDayFileList::LoadDayFileList(const QString &folder, const QString &dateTimeText,
                                   bool force, int channelIndex, const QString &channelText,
                                   bool &exists, QString &message)
{
    message.clear();
    if (folder.isEmpty()) {
        Clear(channelIndex);
        message = u"Folder does not exist!\r\n"_s + folder;
        exists = false;
        return false;
    }
    QString rest = dateTimeText;
    const QString datePart = CutToken(rest, u" "_s);
    const QString dayFolder = ResolveDayFolder(WithTrailingDelimiter(folder), datePart);
    if (!QFileInfo(dayFolder).isDir()) {
        Clear(channelIndex);
        message = u"Directory does not exist!\r\n"_s + dayFolder;
        exists = false;
        return false;
    }
    exists = true;
    // Same channel and date without force returns false with exists set; FindFileInTime reads that
    // as a reused list and may force one reload.
    if (channelIndex == FTag && !datePart.isEmpty() && datePart == FCurrentFolderDate && !force)
        return false;

    FCurrentFolderDate = datePart;
    FCurrentTV = channelText;
    emit busyChanged(true);
    // The guard emits busyChanged(false) on every return after this point, and also if an
    // exception escapes.
    const auto notBusy = qScopeGuard([this] { emit busyChanged(false); });
    QStringList runs;
    ListFolder(runs, dayFolder, u"*"_s, false, true, true);
    FTag = channelIndex;
    SortIgnoringCase(runs);
    FRows.clear();

    bool added = false;
    const QString wanted = DashDate(FCurrentFolderDate);
    for (QString run : std::as_const(runs)) {
        const QString runPath = CutToken(run, u";"_s);
        const QString runDate = CutToken(run, u" "_s);
        // Runs are matched by the folder's modification date, not by its name; other runs are
        // skipped.
        if (DashDate(DateStrToFolderDate(runDate)) != wanted)
            continue;
        QStringList chunks;
        ListFolder(chunks, runPath, u"*.mpg"_s, false, true, false);
        SortIgnoringCase(chunks);
        for (QString chunk : std::as_const(chunks)) {
            TFileRow row;
            row.Path = CutToken(chunk, u";"_s);
            // A row's date and time are its chunk's modification time, so Time is "HH:mm:ss".
            row.Date = DashDate(DateStrToFolderDate(CutToken(chunk, u" "_s)));
            row.Time = chunk;
            row.Name = row.Path.mid(row.Path.lastIndexOf(u'/') + 1);
            FRows << row;
            added = true;
        }
    }
    emit changed();
    return added;
}

bool TDayFileList::FindFileInCurrentList(const QString &totalTimeStr, QString &fileName,
                                         int &fileTime, int &row)
{
    row = -1;
    if (FRows.isEmpty())
        return false;
    const qsizetype blank = totalTimeStr.indexOf(u' ');
    // Without a blank, date is empty and time is the whole text; every row date is then greater
    // than "", so the first row is chosen.
    const QString date = DashDate(blank >= 0 ? totalTimeStr.left(blank) : QString());
    const QString time = totalTimeStr.mid(blank + 1);

    for (int i = 0; i < FRows.size(); ++i) {
        const TFileRow &r = FRows.at(i);
        // Dates and times are compared as text, which orders correctly only while the fields keep
        // a fixed width, as ListTimeFormat gives.
        if ((r.Date == date && r.Time >= time) || r.Date > date) {
            row = i;
            break;
        }
    }
    // Even on failure the view is moved to row 0.
    emit rowSelected(row >= 0 ? row : 0);
    if (row < 0)
        return false;
    const TFileRow &r = FRows.at(row);
    fileName = r.Path;
    fileTime = SecondsToEnd(date, time, FFileEndTime(r.Path), r.Time);
    return true;
}

TFindResult FindFileInTime(TDayFileList &list, const QString &recordTemplate,
                           const QString &totalTimeStr, int channelIndex,
                           const QString &channelText, bool showMessages)
{
    TFindResult result;
    // A negative channel returns Found false with no message.
    if (channelIndex < 0)
        return result;
    bool exists = false;
    const bool loaded = list.LoadDayFileList(recordTemplate, totalTimeStr, false, channelIndex,
                                             channelText, exists, result.Message);
    // A missing folder keeps the message LoadDayFileList set.
    if (!exists)
        return result;
    result.Found = list.FindFileInCurrentList(totalTimeStr, result.FileName, result.FileTime,
                                              result.Row);
    // The list may be older than the recorder's newest chunk: read the disk once more.
    if (!result.Found && !loaded) {
        list.LoadDayFileList(recordTemplate, totalTimeStr, true, channelIndex, channelText,
                             exists, result.Message);
        if (exists)
            result.Found = list.FindFileInCurrentList(totalTimeStr, result.FileName,
                                                      result.FileTime, result.Row);
    }
    // Replaces any load message with the not-found text.
    if (!result.Found && showMessages)
        result.Message = totalTimeStr + u"\r\n"_s + u"not found!"_s;
    return result;
}
