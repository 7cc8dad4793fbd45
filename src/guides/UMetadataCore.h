#pragma once
// The guide-row editor's logic without widgets: the description's revision history, the
// length conversions, which fields an OK writes and the keyword picker's choices.
#include "UStatements.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class TDMCommon;

// Put between the current description and each older one, newest first.
inline const QString kRevisionMarker = QStringLiteral("\r\n*****  Older Revision  *****\r\n");

// The current text of a stored description (up to the first marker).
QString CurrentRevision(const QString &stored);
// The stored description after the current text was changed to newCurrent.
QString AddRevision(const QString &newCurrent, const QString &stored);
// Line breaks as stored ("\r\n"), whatever the edit control gave.
QString StoredLineBreaks(const QString &text);
// "mmm:ss" to "hh:mm:ss" (hours modulo 24) and back; raise EConvertError on bad text.
QString MinSecToHourMinSec(const QString &minSec);
QString HourMinSecToMinSec(const QString &hourMinSec);
// The three integers of a guide code "B-T-C" (0 where a part is not a number).
struct TGuideCode {
    int BID = 0, TID = 0, CID = 0;
};
TGuideCode SplitGuideCode(const QString &epgId);

// What the dialog holds when OK is pressed.
struct TGuideEdit {
    QString Title;
    QString PPG;
    QString Date;
    QString Time;
    QString Duration; // mmm:ss
    QString Description;
    QString KeyWords;
};

// One row of T_EPG or T_PPG being added or edited.
class TGuideRowEditor {
public:
    explicit TGuideRowEditor(TDMCommon &dm) : FDM(dm) {}

    // Reads the row; a row id that matches no row (-1, or deleted meanwhile) starts a
    // new row. Raises EDatabaseError.
    void Load(const QString &table, int rowId, const QString &channelName);
    bool IsNew() const { return FNew; }
    bool IsPPG() const { return FTable == u"T_PPG"; }
    int RowId() const { return FRowId; }
    QString Value(const QString &field) const;
    QString CurrentDescription() const { return CurrentRevision(Value(QStringLiteral("Description"))); }
    // Who changed the row last: empty for a new row, the user's name, or the guide's own
    // title when the feed wrote it. Raises EDatabaseError.
    QString LastEditor(const QString &guideTitle);

    // The fields an OK writes: only those that differ from the row; a changed title,
    // partner, description or keywords stamps userId. Raises EConvertError for a date or
    // length that cannot be converted.
    TStatements::TFieldValues Changes(const TGuideEdit &edit, const QString &epgId, bool shamsi,
                                      int userId) const;
    // Writes the changes (nothing when there are none); the new row's id is kept.
    // Raises EDatabaseError or EConvertError; the row read stays as it was then.
    void Store(const TGuideEdit &edit, const QString &epgId, bool shamsi, int userId);

private:
    TDMCommon &FDM;
    QString FTable;
    QString FChannelName;
    int FRowId = -1;
    bool FNew = true;
    QHash<QString, QVariant> FRow; // lower-case names
};

// The keyword picker: the vocabulary words that occur in the text (only the first of
// equal words), and the text the checked words make.
QList<bool> PreCheckedKeyWords(const QStringList &vocabulary, const QString &text);
QString KeyWordsText(const QStringList &vocabulary, const QList<bool> &checked);
// "Select * from T_Dictionary" in the order the server gives. Raises EDatabaseError.
QStringList ReadVocabulary(TDMCommon &dm);
