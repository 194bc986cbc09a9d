// The window's zoom keys. They zoom the entry view, wherever the keyboard
// focus is in the window, and type nothing into the control that has it.
// While a fetch waits they do nothing, as no other key does.

#include "app/BrowserView.h"
#include "app/Unit1.h"
#include "app/Zoom.h"

#include <QShortcut>

namespace Tovrel {

void TForm1::connectZoomKeys()
{
    const auto zoomKey = [this](QKeyCombination keys, const std::function<double(double)> &zoom) {
        auto *shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, this,
                [this, zoom] { WebBrowser1->setZoomFactor(zoom(WebBrowser1->zoomFactor())); });
    };
    zoomKey(Qt::CTRL | Qt::Key_Equal, ZoomedIn);
    zoomKey(Qt::CTRL | Qt::Key_Plus, ZoomedIn);
    zoomKey(Qt::CTRL | Qt::Key_Minus, ZoomedOut);
    zoomKey(Qt::CTRL | Qt::Key_0, [](double) { return 1.0; });
}

} // namespace Tovrel
