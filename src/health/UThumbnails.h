#pragma once
// Pictures of a chunk at a moment, for hovering over the position bar: decoded by
// libavcodec from the key frame before the moment on a worker thread of their own, kept
// in a cache of at most CacheBytes (32 MiB: about 800 pictures of 160x90 with their
// bookkeeping, or 200 of 320x180). Only the newest request waits: a hover that moved on
// drops the ones it passed.
#include <QCache>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThread>
#include <QWaitCondition>

// Decodes one picture now, on the calling thread: the first picture at or after seconds
// from the chunk's first picture, scaled to fit width (height keeps the aspect). Null on a
// failure. Apart so that the benchmark and the tests can call it directly.
QImage DecodeThumbnail(const QString &chunk, double seconds, int width);

class TThumbnailer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype CacheBytes = 32 * 1024 * 1024;
    explicit TThumbnailer(int width = 160, QObject *parent = nullptr);
    ~TThumbnailer() override;

    // Asks for a picture; ready() follows on the caller's thread, at once from the cache.
    void Request(const QString &chunk, double seconds);
    // What the cache holds now, in bytes.
    qsizetype CachedBytes() const;

signals:
    void ready(const QString &chunk, double seconds, const QImage &picture);

private:
    void Work();
    static QString Key(const QString &chunk, double seconds);

    const int FWidth;
    mutable QMutex FLock;
    QWaitCondition FWake;
    bool FQuit = false;
    bool FPending = false;
    QString FChunk;
    double FSeconds = 0;
    QCache<QString, QImage> FCache; // cost in bytes
    QThread *FThread;
};
