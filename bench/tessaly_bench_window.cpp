// The least a Qt Widgets program costs to put a window on the screen: the start-up
// reference of bench/table.sh (program start -> window mapped).
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare Qt window"));
    window.resize(800, 600);
    window.show();
    return QApplication::exec();
}
