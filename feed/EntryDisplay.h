#pragma once

#include "app/SharedState.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QWebEngineView;

// What showing an entry changes on the window.
struct EntryControls {
    QListWidget *ListBox1;
    QLabel *Label2; // title
    QLabel *Label3; // web address
    QPlainTextEdit *Memo1;
    QWebEngineView *WebBrowser1;
    QLabel *Label5; // update time
};

// Shows the entry behind the selected line of the entry list.
void ShowSelectedEntry(SharedState &state, const EntryControls &window);

// Sets a label's text and fits the label to it.
void SetLabelCaption(QLabel *label, const QString &text);
