#include "webview/WebView.h"

#include "core/WebAddress.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineContextMenuRequest>

namespace Tovrel {

WebView::WebView(Navigation navigation, QWidget *parent) : QWebEngineView(parent), navigation_(navigation)
{
}

void WebView::contextMenuEvent(QContextMenuEvent *event)
{
    const QWebEngineContextMenuRequest *request = lastContextMenuRequest();
    QMenu *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (request && !request->selectedText().isEmpty())
        menu->addAction(pageAction(QWebEnginePage::Copy));
    if (request && request->linkUrl().isValid()) {
        menu->addAction(pageAction(QWebEnginePage::CopyLinkToClipboard));
        const QUrl link = request->linkUrl();
        if (IsWebAddress(link) && openInWebBrowser)
            menu->addAction(tr("Open Link in Web Browser"), this, [this, link] { openInWebBrowser(link); });
    }
    if (navigation_ == Navigation::Browsable) {
        if (!menu->isEmpty())
            menu->addSeparator();
        for (QWebEnginePage::WebAction action : {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload})
            menu->addAction(pageAction(action));
    }
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(event->globalPos());
}

} // namespace Tovrel
