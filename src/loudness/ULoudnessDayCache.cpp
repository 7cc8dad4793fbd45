/*
 * Keeps one measured day per file, in a folder named from a hash of the channel, and writes
 * through QSaveFile so that a reader finds either the old file or the whole new one. Load returns
 * a day only when the stream reads cleanly, the magic matches and the stored signature equals the
 * caller's. A change to the chunks' paths, sizes, modification times or ends therefore turns into
 * a miss, and the day is measured again.
 */
#include "ULoudnessDayCache.h"
#include "ULog.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// Bumped whenever what is measured or how it is stored changes.
constexpr quint32 Magic = 0x544c4431; // "TLD1"

} // namespace

TLoudnessDayCache::TLoudnessDayCache(const QString &folder)
    : FFolder(folder.isEmpty() ? StateFolder() + u"/loudness"_s : folder)
{
}

QString TLoudnessDayCache::Signature(const QList<TDayChunk> &chunks)
{
    // Each chunk adds its absolute path, then its size, modification time and End in milliseconds,
    // separated by '|' and closed by a newline. The order of the list and any change to one chunk
    // both change the hex digest.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const TDayChunk &c : chunks) {
        const QFileInfo fi(c.Path);
        hash.addData(QFile::encodeName(fi.absoluteFilePath()));
        hash.addData(QByteArray::number(fi.size()) + '|'
                     + QByteArray::number(fi.lastModified().toMSecsSinceEpoch()) + '|'
                     + QByteArray::number(c.End.toMSecsSinceEpoch()) + '\n');
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString TLoudnessDayCache::FileName(const QString &channel, const QDate &day) const
{
    // A channel name may hold any character: its hash names the folder.
    const QByteArray key = QCryptographicHash::hash(channel.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return FFolder + u'/' + QString::fromLatin1(key) + u'/' + day.toString(u"yyyyMMdd"_s) + u".tld"_s;
}

std::optional<TDayLoudness> TLoudnessDayCache::Load(const QString &channel, const QDate &day,
                                                    const QString &signature) const
{
    QFile file(FileName(channel, day));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream in(&file);
    // The stream version is fixed in both Load and Save, so the layout of QString and QDateTime
    // does not follow the Qt version the program runs on.
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    QString storedSignature;
    TDayLoudness d;
    qint32 status = 0;
    QList<float> values;
    in >> magic >> storedSignature >> status >> d.Start >> d.Integrated >> d.Range >> d.Seconds >> values;
    if (in.status() != QDataStream::Ok || magic != Magic || storedSignature != signature)
        return std::nullopt;
    d.Status = TLoudnessStatus(status);
    d.ShortTerm.assign(values.cbegin(), values.cend());
    return d;
}

bool TLoudnessDayCache::Save(const QString &channel, const QDate &day, const QString &signature,
                             const TDayLoudness &loudness) const
{
    // Only finished measurements: a cancelled one would pass for a day without sound.
    if (loudness.Status != TLoudnessStatus::Measured && loudness.Status != TLoudnessStatus::NoAudio)
        return false;
    const QString name = FileName(channel, day);
    // mkpath creates the channel's folder on the first save and also succeeds when the folder
    // already exists.
    if (!QDir().mkpath(QFileInfo(name).absolutePath()))
        return false;
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_0);
    out << Magic << signature << qint32(loudness.Status) << loudness.Start << loudness.Integrated << loudness.Range
        << loudness.Seconds << QList<float>(loudness.ShortTerm.cbegin(), loudness.ShortTerm.cend());
    // Nothing reaches the final name until commit; a failed write leaves the earlier file where it
    // was.
    return file.commit();
}
