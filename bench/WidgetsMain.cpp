// The least the main window costs to start: a plain window of the same
// size, place, flags, font and controls at the same places, its entry list
// holding as many lines as the program's default feed, and two empty
// widgets where the browser views go. It links Qt Widgets only and none of
// the program. Prints "shown" once the window is on screen, then exits.
//
// Usage: tovrel_bench_widgets LINES

#include "bench/FirstFrame.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringListModel>
#include <cstdio>

namespace {

template <typename Control>
Control *place(Control *control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
    return control;
}

QLabel *label(QWidget *window, const QString &text, int left, int top, int width, int height)
{
    auto *control = place(new QLabel(text, window), left, top, width, height);
    control->adjustSize();
    return control;
}

QListView *list(QWidget *window, const QStringList &lines, int left, int top, int width, int height)
{
    auto *view = place(new QListView(window), left, top, width, height);
    view->setModel(new QStringListModel(lines, view));
    view->setUniformItemSizes(true);
    return view;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tovrel_bench_widgets LINES\n");
        return 2;
    }
    QStringList lines;
    for (int i = 0, count = QByteArray(argv[1]).toInt(); i < count; ++i)
        lines << QStringLiteral("第%1篇日志：春天的公园 Spring walk").arg(i);

    QWidget window(nullptr,
                   Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window.setWindowTitle(QStringLiteral("小林的空间 Kobayashi's space_Quenlar(127.0.0.1)Tovrel"));
    window.move(229, 50);
    window.setFixedSize(954, 668);
    QPalette buttonFace = window.palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    window.setPalette(buttonFace);
    window.setAutoFillBackground(true);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    window.setFont(tahoma);

    label(&window, QStringLiteral("QQ号码"), 24, 20, 40, 13);
    place(new QLineEdit(&window), 24, 39, 80, 21);
    label(&window, QStringLiteral("备注信息(选填)"), 24, 78, 80, 13);
    place(new QLineEdit(&window), 24, 100, 80, 21);
    auto *add = place(new QPushButton(QStringLiteral("增加关注"), &window), 24, 140, 65, 25);
    label(&window, QStringLiteral("关注列表:"), 110, 20, 52, 13);
    list(&window, {}, 110, 39, 187, 126);
    label(&window, QStringLiteral("日志列表"), 24, 171, 48, 13);
    list(&window, lines, 24, 190, 273, 157);
    QLabel *title = label(&window, QStringLiteral("日志名称："), 303, 8, 105, 25);
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPixelSize(21);
    title->setFont(titleFont);
    title->adjustSize();
    place(new QWidget(&window), 303, 39, 626, 308);
    place(new QPushButton(QStringLiteral("使用帮助"), &window), 24, 353, 104, 25);
    auto *memo = place(new QPlainTextEdit(QStringLiteral("Memo1"), &window), 167, 353, 105, 25);
    memo->setVisible(false);
    memo->setEnabled(false);
    place(new QPushButton(QStringLiteral("查看完整版"), &window), 303, 353, 104, 25);
    label(&window, QStringLiteral("更新时间："), 479, 353, 60, 13);
    label(&window, QStringLiteral("日志地址："), 479, 372, 60, 13);
    place(new QWidget(&window), 24, 400, 905, 231);
    label(&window, QStringLiteral("Quenlar Tovrel benchmark"), 311, 647, 399, 13);
    add->setFocus();

    const FirstFrame shown(window, [] {
        std::printf("shown\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    window.show();
    return application.exec();
}
