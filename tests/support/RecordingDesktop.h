#pragma once

// The desktop of a window that nobody sits at: it records the message boxes
// and the addresses given to the web browser instead of showing them, and
// says whether the browser started as the test sets. Window tests and the
// benchmark's windows use it; it needs no browser engine.

#include "app/Desktop.h"
#include "core/Error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Tovrel {
class ListBox;
}

struct Box {
    QString kind; // "notice" or "error"
    QString text;
    QString title;
    bool operator==(const Box &) const = default;
};

class RecordingDesktop : public Tovrel::Desktop {
public:
    QList<Box> boxes;
    QList<Tovrel::Error> errorsShown;
    QList<QUrl> opened;
    bool browserStarts = true;

    void ShowNotice(const QString &text, const QString &title) override
    {
        boxes.append({QStringLiteral("notice"), text, title});
    }
    void ShowError(const QString &text, const QString &title, const Tovrel::Error &error) override
    {
        boxes.append({QStringLiteral("error"), text, title});
        errorsShown.append(error);
    }
    bool OpenUrl(const QUrl &url) override
    {
        if (browserStarts)
            opened.append(url);
        return browserStarts;
    }
    // The texts of the error boxes shown.
    QStringList errors() const;
    QList<Tovrel::Error::Kind> errorKinds() const;
    void clear()
    {
        boxes.clear();
        errorsShown.clear();
    }
};

// Clicks a line of a list as the user does.
void ClickLine(Tovrel::ListBox *list, int row);
