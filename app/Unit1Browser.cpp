// How the window opens a page in the user's web browser: the links of both
// views, 查看完整版 and 使用帮助 all come here.

#include "app/Desktop.h"
#include "app/ErrorGuard.h"
#include "app/ExternalBrowser.h"
#include "app/Unit1.h"
#include "core/Error.h"

#include <QPointer>

namespace Tovrel {

void TForm1::openInWebBrowser(const QString &address)
{
    // The browser's failure comes once its opener has ended, perhaps after
    // the window has closed, perhaps while a fetch waits.
    OpenInWebBrowser(address, desktop_, [form = QPointer<TForm1>(this)](const Error &error) {
        if (form)
            form->fetchProgress.afterFetch([form, error] { ReportError(form->desktop_, error); });
    });
}

} // namespace Tovrel
