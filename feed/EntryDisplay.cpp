#include "feed/EntryDisplay.h"

#include "feed/PageFile.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QWebEngineView>

void SetLabelCaption(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
}

void ShowSelectedEntry(SharedState &state, const EntryControls &window)
{
    if (window.ListBox1->count() == 0)
        return;
    const int line = window.ListBox1->currentRow();
    if (line < 0 || line >= int(state.listedEntries.size()))
        return;
    state.itemNode = state.listedEntries[line];
    if (!state.itemNode.IsElement() || state.itemNode.NodeName() != QLatin1String("item"))
        return;

    SetLabelCaption(window.Label2, ChildText(state.itemNode, QStringLiteral("title")));
    const QString link = ChildText(state.itemNode, QStringLiteral("link"));
    SetLabelCaption(window.Label3, link);
    state.displayedLink = link;
    const QString body = ChildText(state.itemNode, QStringLiteral("description"));
    window.Memo1->setPlainText(body);
    WritePageFile(body);
    window.WebBrowser1->setUrl(QUrl::fromLocalFile(PageFilePath()));
    SetLabelCaption(window.Label5, QStringLiteral("更新时间：") + ChildText(state.itemNode, QStringLiteral("pubDate")));
}
