#pragma once

#include <QString>

namespace Tovrel {

// Texts of the window that more than one of its commands shows.

// The title of the window's information boxes.
inline const QString kInformation = QStringLiteral("信息提示");
// The command, in the entry list's menu and a watch line's, that marks every
// entry of a blog read.
inline const QString kMarkAllRead = QStringLiteral("全部标为已读");
// The commands on one entry, in the entry list's menu and the archive's.
inline const QString kMarkUnread = QStringLiteral("标为未读");
inline const QString kStar = QStringLiteral("加入收藏");
inline const QString kUnstar = QStringLiteral("取消收藏");
// The command that opens the archive window, in the entry list's menu and a
// watch line's.
inline const QString kOpenArchive = QStringLiteral("日志存档…");

} // namespace Tovrel
