#pragma once

// Preferences as QtTest shows them when a comparison fails, and as a
// column of a table of cases.

#include "app/Preferences.h"

#include <QMetaType>
#include <QString>
#include <QtTest>

Q_DECLARE_METATYPE(Tovrel::Preferences)

namespace Tovrel {

inline char *toString(const Preferences &preferences)
{
    const ProxySetting &proxy = preferences.proxy;
    return QTest::toString(QStringLiteral("every %1 ms, at start %2, notify %3, proxy %4 %5:%6 user %7 password %8")
                               .arg(preferences.checkInterval.count())
                               .arg(preferences.checkAtStart)
                               .arg(preferences.notifyNewEntries)
                               .arg(int(proxy.mode))
                               .arg(proxy.host)
                               .arg(proxy.port)
                               .arg(proxy.user, proxy.password));
}

} // namespace Tovrel
