#pragma once
// SIGINT (Ctrl+C), SIGTERM and SIGHUP turned into a Qt signal on the thread that made the
// watch, so that a command ends its jobs the orderly way (encoder stopped, temporary file
// removed) instead of dying with them half done. The handlers stay installed while the
// watch lives.
#include <QObject>

class QSocketNotifier;

class TCliSignalWatch : public QObject {
    Q_OBJECT
public:
    explicit TCliSignalWatch(QObject *parent = nullptr);
    ~TCliSignalWatch() override;
    // The first signal that arrived; 0 while none did.
    int Received() const { return FReceived; }
    // The exit status a shell gives a program ended by that signal (128 + its number).
    int ExitStatus() const { return 128 + FReceived; }

signals:
    void received(int signalNumber);

private:
    void Read();
    QSocketNotifier *FNotifier = nullptr;
    int FReceived = 0;
};
