#pragma once
// One conversion job's parameters: a plain record copied into the job and its worker.
// The job-file lock is held by the job itself, not here, so the record stays copyable.
#include <QDateTime>
#include <QString>

struct TConverterParams {
    QString JobID;          // GUID without braces and dashes for watch jobs, else empty
    int Target = 0;         // watch definition that made the job; 0 otherwise
    QString InputFileName;  // stream URL, file path, or chunk paths each followed by "|"
    QString OutPutFileName;
    QString JobFileName;    // job file the job came from; empty otherwise
    QString Format;         // output options, FFmpeg command-line syntax
    double SelStart = -1;   // seconds to skip; -1 for none
    double SelDur = -1;     // seconds to write; -1 for the whole input
    bool DeleteJobFile = false;
    QDateTime When;         // not before this moment; invalid for at once
    QString Description;    // the job description (hint of the job's title)
};
