// Saves a PNG of the whole X screen, for runs on a display nobody watches.
// Usage: tovrel-screenshot <file.png>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb"); // the X screen itself, never an offscreen stand-in
    QGuiApplication application(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: tovrel-screenshot <file.png>\n";
        return 2;
    }
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    if (screen.isNull() || !screen.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        err << "tovrel-screenshot: cannot save " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
