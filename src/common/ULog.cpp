/*
 * Installs a process-wide Qt message handler that builds one line per message from the time,
 * program, level, category and text. Passwords are masked and control characters escaped before
 * the line is appended, under a mutex, to a log file rotated by size. All state lives in one
 * function-local static. InstallLog must run before messages reach the file; RemoveLog puts back
 * the handler that was there before and closes the file.
 */
#include "ULog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

// Information lines are for the log file; InstallLog turns them on.
Q_LOGGING_CATEGORY(lcDb, "tessaly.db", QtWarningMsg)
Q_LOGGING_CATEGORY(lcArchive, "tessaly.archive", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlayer, "tessaly.player", QtWarningMsg)
Q_LOGGING_CATEGORY(lcConvert, "tessaly.convert", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRecorder, "tessaly.recorder", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUi, "tessaly.ui", QtWarningMsg)

QString StateFolder()
{
    // An unset or empty variable falls back to the home folder's .local/state.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + u"/.local/state"_s;
    return state + u"/tessaly"_s;
}

QString ScrubSecrets(QString text)
{
    // Connection strings and INI lines: the value runs to the next ';', space or line end.
    static const QRegularExpression secret(u"((?:password|pwd)\\s*=\\s*)[^;\\s]+"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    // The first group keeps the key and its "=", and only the value is replaced. For example,
    // "pwd=abc def" becomes "pwd=*** def", and "Password = x;y" becomes "Password = ***;y".
    return text.replace(secret, u"\\1***"_s);
}

QString EscapeLogText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (c == u'\n')
            escaped += u"\\n"_s;
        else if (c == u'\r')
            escaped += u"\\r"_s;
        else if (c == u'\t')
            escaped += u"\\t"_s;
        else if (category == QChar::Other_Control || category == QChar::Separator_Line
                 || category == QChar::Separator_Paragraph)
            escaped += u"\\u%1"_s.arg(uint(c.unicode()), 4, 16, QChar(u'0'));
        else
            escaped += c;
    }
    return escaped;
}

TRotatingLog::TRotatingLog(QString fileName, qint64 maxBytes, int keep)
    : FFileName(std::move(fileName))
    , FMaxBytes(maxBytes)
    , FKeep(keep)
{
}

// The oldest file is removed first so that the renames, done from the highest number down, never
// land on an existing file. With keep 4, .3 goes to .4, .2 to .3, .1 to .2, and then the live file
// becomes .1. Failed renames of missing files are ignored.
void TRotatingLog::Rotate()
{
    QFile::remove(FFileName + u'.' + QString::number(FKeep));
    for (int i = FKeep - 1; i >= 1; --i)
        QFile::rename(FFileName + u'.' + QString::number(i), FFileName + u'.' + QString::number(i + 1));
    QFile::rename(FFileName, FFileName + u".1"_s);
}

bool TRotatingLog::Append(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    const QFileInfo info(FFileName);
    // Rotation happens only when the file already holds data, so one line longer than maxBytes is
    // still written into an empty file.
    if (info.exists() && info.size() > 0 && info.size() + bytes.size() > FMaxBytes)
        Rotate();
    // The folder is created on every call, so a folder removed while running comes back.
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    QFile file(FFileName);
    // Opened per line: several processes (viewer, jobs) may share the file, and a line
    // must be on disk when the program dies right after it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // Each open resets the file to owner read and write only, because the lines may hold private
    // text.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(bytes) == bytes.size();
}

namespace {

// Mutex serialises access to File, so concurrent messages are written whole and in turn. Previous
// is the handler to forward to.
struct TLogState {
    QMutex Mutex;
    std::unique_ptr<TRotatingLog> File;
    QString Program;
    bool Verbose = false;
    QtMessageHandler Previous = nullptr;
};

TLogState &State()
{
    static TLogState state;
    return state;
}

const char *LevelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "?";
}

// The file receives every message while File is set. After that, verbose mode copies the line to
// standard error. Otherwise only messages outside the tessaly.* categories go on to the earlier
// handler, so tessaly lines reach only the file.
void Handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    TLogState &state = State();
    // A message without a category is logged under "default".
    const QString category = QString::fromUtf8(context.category ? context.category : "default");
    const QString line = u"%1 %2 [%3] %4: %5"_s.arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs), state.Program,
                                                    QString::fromLatin1(LevelName(type)), category,
                                                    EscapeLogText(ScrubSecrets(message)));
    {
        QMutexLocker lock(&state.Mutex);
        if (state.File)
            state.File->Append(line);
    }
    if (state.Verbose) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    } else if (!category.startsWith(u"tessaly."_s) && state.Previous) {
        state.Previous(type, context, message);
    }
}

} // namespace

void InstallLog(const QString &program, bool verbose, const QString &folder)
{
    TLogState &state = State();
    {
        QMutexLocker lock(&state.Mutex);
        const QString dir = folder.isEmpty() ? StateFolder() : folder;
        state.File = std::make_unique<TRotatingLog>(QDir(dir).filePath(u"tessaly.log"_s), 1024 * 1024, 4);
        state.Program = program;
        state.Verbose = verbose;
    }
    QtMessageHandler previous = qInstallMessageHandler(Handle);
    // A second InstallLog call would get Handle back here. Storing it would make Handle forward to
    // itself without end, so the earlier handler is kept.
    if (previous != Handle)
        state.Previous = previous;
    // The tessaly.* info lines are the log's content; Qt hides info by default.
    QLoggingCategory::setFilterRules(u"tessaly.*.info=true"_s);
}

void RemoveLog()
{
    TLogState &state = State();
    // The handler is put back before the file is dropped. The file is reset under the lock so that
    // a message being handled at the same moment never uses a freed log.
    qInstallMessageHandler(state.Previous);
    QMutexLocker lock(&state.Mutex);
    state.File.reset();
}
