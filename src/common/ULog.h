#pragma once
// The program's log: Qt logging categories per subsystem, written with the time to
// tessaly.log in the state folder, rotated by size. Passwords never reach the file.
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcDb)
Q_DECLARE_LOGGING_CATEGORY(lcArchive)
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
Q_DECLARE_LOGGING_CATEGORY(lcConvert)
Q_DECLARE_LOGGING_CATEGORY(lcRecorder)
// What the operator was shown (message boxes).
Q_DECLARE_LOGGING_CATEGORY(lcUi)

// $XDG_STATE_HOME/tessaly, by default ~/.local/state/tessaly (also the action log's spool).
QString StateFolder();

// Masks the value of every "password=", "pwd=" or "ImpersonatePassword=" in text.
QString ScrubSecrets(QString text);

// One line whatever the text holds: line breaks, tabs and other control characters as
// "\n", "\r", "\t" or "\uXXXX", so that no text (a file name, a job's message) can
// make up lines of its own in the log.
QString EscapeLogText(const QString &text);

// A file that grows to maxBytes, then moves to NAME.1 (NAME.1 to NAME.2 ...), keeping
// `keep` old files.
class TRotatingLog {
public:
    TRotatingLog(QString fileName, qint64 maxBytes, int keep);
    bool Append(const QString &line);
    QString fileName() const { return FFileName; }

private:
    void Rotate();
    QString FFileName;
    qint64 FMaxBytes;
    int FKeep;
};

// Sends every Qt message of this process to `folder`/tessaly.log (the state folder when
// empty) as "time level category: text"; with verbose, also to standard error. Without
// it, messages outside the tessaly.* categories still reach standard error as before.
void InstallLog(const QString &program, bool verbose, const QString &folder = QString());
// Back to Qt's own handler (the log file is closed).
void RemoveLog();
