// The floor of the start-up benchmark: a bare Qt Widgets window of the player's size and place showing
// the same background picture, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QPixmap>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QLabel window;
    window.setScaledContents(true);
    window.setPixmap(QPixmap(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString()));
    window.setGeometry(50, 50, 800, 600);
    window.show();
    return QApplication::exec();
}
