#pragma once

#include "feed/SharedState.h"

#include <QString>
#include <exception>
#include <optional>

namespace Tovrel {

// The label before an entry's update time; the window shows it alone until
// an entry is displayed.
inline const QString kUpdateTimePrefix = QStringLiteral("更新时间：");

// What the entry view shows of one entry, read in the order it is shown.
// Reading stops at the first field that is not plain text: that field and
// the ones after it then raise the error when asked for, so a window that
// shows them in order keeps what it showed before the error.
class EntryText {
public:
    explicit EntryText(const XmlNode &item);

    const QString &title() const { return field(0); }
    const QString &link() const { return field(1); }
    const QString &description() const { return field(2); }
    // "更新时间：" followed by the entry's pubDate.
    const QString &updateTime() const { return field(3); }

private:
    const QString &field(int index) const;

    QString fields_[4];
    int read_ = 0;
    std::exception_ptr failure_;
};

// Makes the entry behind a line of the entry list itemNode. Without one, or
// when its node is not an "item", nothing is to be shown.
std::optional<EntryText> EntryToShow(SharedState &state, int line);

} // namespace Tovrel
