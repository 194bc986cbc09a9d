#pragma once

#include <QString>

namespace Tovrel {

// Texts of the window that more than one of its commands shows.

// The title of the window's information boxes.
inline const QString kInformation = QStringLiteral("信息提示");
// The command, in the entry list's menu and a watch line's, that marks every
// entry of a blog read.
inline const QString kMarkAllRead = QStringLiteral("全部标为已读");

} // namespace Tovrel
