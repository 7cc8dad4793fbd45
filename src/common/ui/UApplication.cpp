/*
 * Every event passes through notify. An exception escaping a handler is caught here and shown as
 * an error over the active window, and the event counts as not handled (false).
 */
#include "UApplication.h"
#include "UMessages.h"

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        TMessages::ShowError(activeWindow(), QString::fromStdString(e.what()));
    } catch (...) {
        TMessages::ShowError(activeWindow(), QStringLiteral("Unexpected error"));
    }
    return false;
}
