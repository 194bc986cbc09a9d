// The floor of the start-up figures: a plain Qt Widgets window of the main
// window's controls at their places, with as many lines in its entry list
// as the program lists, and nothing else: no OpenGL surface, no browser
// engine, no fetch, no store, none of the program's libraries. Prints
// "shown <lines>" once its first frame is on screen (FirstFrame.h), then
// waits for its input to end, and exits.
//
// Usage: tovrel_bench_plain_window ENTRIES

#include "bench/CommandInput.h"
#include "bench/FirstFrame.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

template <typename Control>
Control *Place(Control *control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
    return control;
}

void Label(QWidget *window, const QString &text, int left, int top, int width, int height)
{
    Place(new QLabel(text, window), left, top, width, height)->adjustSize();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        Tovrel::Answer("failed usage: tovrel_bench_plain_window ENTRIES");
        return 2;
    }
    const int entries = QByteArray(argv[1]).toInt();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Quenlar Tovrel benchmark"));
    window.move(229, 50);
    window.setFixedSize(954, 668);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    window.setFont(tahoma);

    Label(&window, QStringLiteral("QQ号码"), 24, 20, 40, 13);
    Place(new QLineEdit(&window), 24, 39, 80, 21);
    Label(&window, QStringLiteral("备注信息(选填)"), 24, 78, 80, 13);
    Place(new QLineEdit(&window), 24, 100, 80, 21);
    Place(new QPushButton(QStringLiteral("增加关注"), &window), 24, 140, 65, 25);
    Label(&window, QStringLiteral("关注列表:"), 110, 20, 52, 13);
    Place(new QListWidget(&window), 110, 39, 187, 126);
    Label(&window, QStringLiteral("日志列表"), 24, 171, 48, 13);
    auto *entryList = Place(new QListWidget(&window), 24, 190, 273, 157);
    for (int entry = 0; entry < entries; ++entry)
        entryList->addItem(QStringLiteral("日志 %1").arg(entry));
    auto *title = Place(new QLabel(QStringLiteral("日志名称："), &window), 303, 8, 105, 25);
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPixelSize(21);
    title->setFont(titleFont);
    Place(new QWidget(&window), 303, 39, 626, 308); // where the entry view draws
    Place(new QPushButton(QStringLiteral("使用帮助"), &window), 24, 353, 104, 25);
    Place(new QPlainTextEdit(&window), 167, 353, 105, 25)->hide();
    Place(new QPushButton(QStringLiteral("查看完整版"), &window), 303, 353, 104, 25);
    Label(&window, QStringLiteral("更新时间："), 479, 353, 60, 13);
    Label(&window, QStringLiteral("日志地址："), 479, 372, 60, 13);
    Place(new QWidget(&window), 24, 400, 905, 231); // where the home page draws
    Label(&window, QStringLiteral("benchmark"), 311, 647, 399, 13);

    const Tovrel::FirstFrame shown(
        window, [entryList] { Tovrel::AnswerOnDisplay("shown " + QByteArray::number(entryList->count())); });
    // The window stays until the benchmark has counted its maps.
    const Tovrel::CommandInput input([](const QByteArray &) {}, [] { QCoreApplication::quit(); });
    window.show();
    return QApplication::exec();
}
