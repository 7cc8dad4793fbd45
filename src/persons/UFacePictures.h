#pragma once
// Face and training pictures named in the database. The recogniser writes paths as its
// own machine sees them; [SnapShots] Local is that folder and Network the same folder as
// this workstation reaches it.
#include <QImage>
#include <QString>

// The picture path with separators written "\" and the first occurrence of source
// replaced by destination, ignoring letter case (both compared with "\" separators too).
QString SnapShotPath(const QString &imgAddress, const QString &source,
                     const QString &destination);

class TFacePictures {
public:
    void Init(const QString &snapShotsSource, const QString &snapShotsDestination);
    QString SnapShotsSource() const { return FSource; }
    QString SnapShotsDestination() const { return FDestination; }

    // The picture of a database path, or a null image when the file is missing, empty or
    // not a picture.
    QImage Load(const QString &imgAddress) const;
    // The local file a database path leads to (after the prefix swap).
    QString LocalFile(const QString &imgAddress) const;

    // The picture shown for a hit without one: "UnKnown.png" in the working folder, else
    // beside the program, else the built-in one.
    static QImage UnKnown();

private:
    // Every picture path that came from the database is opened here, after the prefix
    // swap: a path of the recogniser's platform becomes a file of this one.
    QString OpenPicturePath(const QString &swappedPath) const;

    QString FSource;
    QString FDestination;
};
