// The password given on the command line leaves the process's arguments, which every
// local user can read, while the viewer runs (here: waiting at its login message).
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestHiddenPassword : public QObject {
    Q_OBJECT
private slots:
    void passwordIsNotInTheArguments()
    {
        const QString root = qEnvironmentVariable("TESSALY_TEST_TMP", QDir::tempPath() + u"/tst_hiddenpassword"_s);
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root + u"/bin"_s));
        // The viewer reads TConfig.ini beside itself: a copy of it with one of its own.
        const QString viewer = root + u"/bin/TessalyViewer"_s;
        QVERIFY(QFile::copy(qEnvironmentVariable("TESSALY_VIEWER"), viewer));
        QString error;
        QVERIFY2(TestDb::CreateSqliteDatabase(root + u"/demo.db"_s, true, &error), qPrintable(error));
        QFile ini(root + u"/bin/TConfig.ini"_s);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\nProvider Name=SQLite\nDBServer=" + (root + u"/demo.db"_s).toUtf8() + "\n");
        ini.close();

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, root + u"/config"_s);
        env.insert(u"XDG_STATE_HOME"_s, root + u"/state"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, root + u"/run"_s);
        QDir().mkpath(root + u"/run"_s);
        process.setProcessEnvironment(env);
        // A wrong password: the viewer stays at its "incorrect" message.
        process.start(viewer, {u"demo"_s, u"s3cret-word"_s});
        QVERIFY(process.waitForStarted());
        const QString cmdline = u"/proc/%1/cmdline"_s.arg(process.processId());
        const auto arguments = [&cmdline] {
            QFile file(cmdline);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // Gone once the login has it, while the viewer still runs (at its login message).
        QByteArray args;
        QTRY_VERIFY2_WITH_TIMEOUT((args = arguments()).contains("demo") && !args.contains("s3cret"),
                                  args + process.readAllStandardError(), 15000);
        process.kill();
        process.waitForFinished();
        QVERIFY2(args.contains("demo"), args.constData());
        QVERIFY2(!args.contains("s3cret"), args.constData());
    }
};

QTEST_GUILESS_MAIN(TestHiddenPassword)
#include "tst_hiddenpassword.moc"
