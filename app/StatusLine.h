#pragma once

#include <QLabel>

namespace Tovrel {

// A line that says how something stands: a status bar to screen readers,
// which are told of each thing it says, the same thing said again too, and
// read it out without the focus going to it. Its text is plain text.
class StatusLine : public QLabel {
    Q_OBJECT

public:
    explicit StatusLine(QWidget *parent = nullptr);

    void tell(const QString &text);
};

} // namespace Tovrel
