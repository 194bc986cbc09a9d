#pragma once

#include "app/Settings.h"
#include "app/SharedState.h"
#include "xml/XmlDocument.h"

#include <QWidget>

class Desktop;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWebEngineView;

// The main window. Creating it runs FormCreate; every handler runs inside
// the application-wide error guard.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    TForm1(const Settings &settings, Desktop &desktop, QWidget *parent = nullptr);

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    QLineEdit *Edit1, *Edit2;
    QPushButton *Button1, *Button2, *Button3;
    QListWidget *ListBox1, *ListBox2;
    QPlainTextEdit *Memo1;
    QWebEngineView *WebBrowser1, *WebBrowser2;

    XmlDocument XMLDocument1; // the feed most recently requested
    XmlDocument XMLDocument2; // the watch list

    SharedState shared;

    void FormCreate();
    void FormClose();
    void ListBox1Click();
    void ListBox2Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void createControls();
    QList<QWidget *> tabOrder() const;
    void connectHandlers();
    void ListDefaultFeedAtStartUp();
    void guarded(void (TForm1::*handler)());

    Settings settings_;
    Desktop &desktop_;
};
