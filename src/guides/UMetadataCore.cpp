/*
 * Implements the guide-row editor and its helpers. Load reads one T_EPG or T_PPG row into a map
 * keyed by lower-case field names. Changes compares a TGuideEdit with that map and builds only the
 * fields to write, and Store sends them as an insert or an update. A stored description keeps its
 * older texts after kRevisionMarker, newest first. The keyword helpers map between the
 * dictionary's words and the text kept in KeyWords.
 */
#include "UMetadataCore.h"
#include "DateFunc.h"
#include "UDMCommon.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

QString CurrentRevision(const QString &stored)
{
    const qsizetype at = stored.indexOf(kRevisionMarker);
    // Example: "new" + marker + "old" gives "new"; text without a marker is all current.
    return at < 0 ? stored : stored.left(at);
}

QString AddRevision(const QString &newCurrent, const QString &stored)
{
    // The whole stored value, older revisions included, goes behind the new text, so the history
    // grows with each change.
    return newCurrent + kRevisionMarker + stored;
}

QString StoredLineBreaks(const QString &text)
{
    QString out = text;
    // "\r\n" is folded to "\n" first, so the next replace cannot turn it into "\r\r\n". Example:
    // "a\nb\r\nc" becomes "a\r\nb\r\nc"; a lone "\r" stays as it is.
    out.replace(u"\r\n"_s, u"\n"_s);
    out.replace(u'\n', u"\r\n"_s);
    return out;
}

QString MinSecToHourMinSec(const QString &minSec)
{
    // Example: "90:30" is 5430 seconds, passed on as 5430000 ms.
    return MSecToTimeStr(qint64(MinSecStrToSeconds(minSec)) * 1000);
}

QString HourMinSecToMinSec(const QString &hourMinSec)
{
    return SecondsToMinSecStr(TimeStrToSeconds(hourMinSec));
}

TGuideCode SplitGuideCode(const QString &epgId)
{
    const QStringList parts = epgId.split(u'-');
    // Missing parts and parts that are not numbers give 0. Example: "12-3" gives {12, 3, 0}, and
    // "x-1-2" gives {0, 1, 2}.
    auto part = [&parts](int i) { return i < parts.size() ? parts.at(i).trimmed().toInt() : 0; };
    return {part(0), part(1), part(2)};
}

void TGuideRowEditor::Load(const QString &table, int rowId, const QString &channelName)
{
    // Any name other than T_EPG, in any letter case, selects T_PPG.
    FTable = table.compare(u"T_EPG"_s, Qt::CaseInsensitive) == 0 ? u"T_EPG"_s : u"T_PPG"_s;
    FChannelName = channelName;
    FRow.clear();
    QSqlQuery query = FDM.Query(FDM.statements().EditGuideRow(FTable, rowId));
    FNew = !query.next();
    if (FNew) {
        FRowId = -1;
        // Only an EPG row carries the channel name; a new PPG row starts empty.
        if (FTable == u"T_EPG"_s)
            FRow.insert(u"cname"_s, channelName);
        return;
    }
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        FRow.insert(record.fieldName(i).toLower(), record.value(i));
    FRowId = record.value(u"ID"_s).toInt();
}

QString TGuideRowEditor::Value(const QString &field) const
{
    return FRow.value(field.toLower()).toString();
}

QString TGuideRowEditor::LastEditor(const QString &guideTitle)
{
    if (FNew)
        return {};
    const int userId = FRow.value(u"userid"_s).toInt();
    if (userId == 0)
        return guideTitle;
    // FirstRow closes the result: an open one keeps other programs from writing to SQLite.
    const QSqlRecord row = FDM.FirstRow(FDM.statements().UserName(userId));
    return row.isEmpty() ? QString() : row.value(0).toString();
}

TStatements::TFieldValues TGuideRowEditor::Changes(const TGuideEdit &edit, const QString &epgId,
                                                   bool shamsi, int userId) const
{
    TStatements::TFieldValues fields;
    bool stamp = false;
    auto set = [this, &fields](const QString &field, const QVariant &value) {
        // For a new row, or where the stored value is null, every field counts as changed. An Int
        // value is compared as a number and anything else as text.
        const QVariant old = FRow.value(field.toLower());
        const bool same = !FNew && !old.isNull()
            && (value.typeId() == QMetaType::Int ? old.toInt() == value.toInt()
                                                 : old.toString() == value.toString());
        if (!same)
            fields.append({field, value});
        return !same;
    };
    const bool ppg = IsPPG();
    const TGuideCode code = SplitGuideCode(epgId);
    set(u"BID"_s, code.BID);
    set(u"TID"_s, code.TID);
    set(u"CID"_s, code.CID);
    if (FNew && !ppg)
        set(u"CName"_s, FChannelName);
    // T_EPG keeps Gregorian dates, T_PPG Shamsi ones (typed as such).
    set(u"EDate"_s, !ppg && shamsi ? ShamsiStrToGregorianStr(edit.Date) : edit.Date);
    set(u"ETime"_s, edit.Time);
    set(u"EDuration"_s, ppg ? MinSecToHourMinSec(edit.Duration) : edit.Duration);
    auto changedText = [this](const QString &field, const QString &text) {
        // Value turns a null field into an empty string, so an empty title on a new row writes
        // nothing.
        return Value(field) != text;
    };
    if (changedText(u"Title"_s, edit.Title)) {
        fields.append({u"Title"_s, edit.Title});
        stamp = true;
    }
    if (ppg && changedText(u"PPG"_s, edit.PPG)) {
        fields.append({u"PPG"_s, edit.PPG});
        stamp = true;
    }
    const QString description = StoredLineBreaks(edit.Description);
    if (FNew) {
        // A new row keeps what was typed into it as well.
        if (!description.isEmpty()) {
            fields.append({u"Description"_s, description});
            stamp = true;
        }
    } else if (StoredLineBreaks(CurrentDescription()) != description) {
        fields.append({u"Description"_s, AddRevision(description, Value(u"Description"_s))});
        stamp = true;
    }
    if (changedText(u"KeyWords"_s, edit.KeyWords)) {
        fields.append({u"KeyWords"_s, edit.KeyWords});
        stamp = true;
    }
    // UserID comes last, and only when a text field changed.
    if (stamp)
        fields.append({u"UserID"_s, userId});
    return fields;
}

void TGuideRowEditor::Store(const TGuideEdit &edit, const QString &epgId, bool shamsi, int userId)
{
    const TStatements::TFieldValues fields = Changes(edit, epgId, shamsi, userId);
    if (fields.isEmpty())
        return;
    if (FNew) {
        QSqlQuery query = FDM.Query(FDM.statements().InsertGuideRow(FTable, fields));
        const QVariant id = query.lastInsertId();
        // When the driver gives no insert id, FRowId stays -1.
        if (id.isValid())
            FRowId = id.toInt();
    } else {
        FDM.Query(FDM.statements().UpdateGuideRow(FTable, FRowId, fields));
    }
}

QList<bool> PreCheckedKeyWords(const QStringList &vocabulary, const QString &text)
{
    QList<bool> checked;
    for (qsizetype i = 0; i < vocabulary.size(); ++i) {
        const QString &word = vocabulary.at(i);
        // Only the first of equal words can be checked. The result has one entry per vocabulary
        // word, so indexes line up.
        const bool first = vocabulary.indexOf(word) == i;
        // A plain, case-sensitive substring test: a word also matches inside a longer one.
        checked << (first && !word.isEmpty() && text.contains(word));
    }
    return checked;
}

QString KeyWordsText(const QStringList &vocabulary, const QList<bool> &checked)
{
    QString text;
    for (qsizetype i = 0; i < vocabulary.size() && i < checked.size(); ++i)
        if (checked.at(i))
            text += vocabulary.at(i) + u"\r\n"_s;
    return text;
}

QStringList ReadVocabulary(TDMCommon &dm)
{
    QStringList words;
    QSqlQuery &query = dm.OpenQuery(dm.statements().Dictionary());
    // OpenQuery leaves the result on its first row.
    for (bool ok = query.isValid(); ok; ok = query.next())
        words << query.value(u"KeyWords"_s).toString();
    return words;
}
