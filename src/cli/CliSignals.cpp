/*
 * Turns SIGINT, SIGTERM and SIGHUP into a Qt signal through a self-pipe. The handler writes the
 * signal number as one byte, and a socket notifier on the read end calls Read from the event loop.
 */
#include "CliSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Watched[] = {SIGINT, SIGTERM, SIGHUP};
int Pipe[2] = {-1, -1};

// Only async-signal-safe calls here: the number goes down the pipe, the loop reads it.
void OnSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(Pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TCliSignalWatch::TCliSignalWatch(QObject *parent)
    : QObject(parent)
{
    // The pipe is made once and shared by every watch; if it cannot be made, no handler is
    // installed and nothing is ever received.
    if (Pipe[0] < 0 && ::pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    FNotifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TCliSignalWatch::Read);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : Watched)
        sigaction(s, &action, nullptr);
}

TCliSignalWatch::~TCliSignalWatch()
{
    for (int s : Watched)
        std::signal(s, SIG_DFL);
}

void TCliSignalWatch::Read()
{
    unsigned char byte = 0;
    // The read end is non-blocking, so this drains every queued byte and stops when the pipe is
    // empty; only the first signal is kept and emitted.
    while (::read(Pipe[0], &byte, 1) == 1) {
        if (FReceived == 0) {
            FReceived = byte;
            emit received(byte);
        }
    }
}
