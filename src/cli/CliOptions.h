#pragma once
// Command-line options of the form "--name value" or "--name=value".
#include <QList>
#include <QString>
#include <QStringList>

struct TCliOption {
    QStringList Names;
    QString *Target;
    bool *Given = nullptr; // set when the option appears
};

// Fills the targets; "--help"/"-h" sets help. Returns the problem to report, empty when
// the arguments were fine.
QString ParseCliOptions(const QStringList &args, const QList<TCliOption> &options, bool &help);
