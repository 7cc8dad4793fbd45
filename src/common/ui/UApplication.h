#pragma once
// The application object: an error raised inside any event handler is shown to the
// operator in a message box and the program goes on, as every command expects.
#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
