#pragma once

#include <QLabel>

namespace Tovrel {

// A line that says how something stands: a status bar to screen readers,
// which are told of what it says and read it out without the focus going
// to it. Its text is plain text.
class StatusLine : public QLabel {
    Q_OBJECT

public:
    explicit StatusLine(QWidget *parent = nullptr);

    // Says how things stand; screen readers are told when that changes.
    void setStatus(const QString &text);
    // Says what came of a command the user gave: screen readers are told,
    // the same words said again too.
    void tell(const QString &text);
};

} // namespace Tovrel
