#include "app/Preferences.h"

#include "app/PreferencesFile.h"
#include "app/Settings.h"
#include "core/FileError.h"
#include "core/ProxyChoice.h"

#include <QCoreApplication>
#include <QStringList>
#include <optional>

namespace Tovrel {

namespace {

struct PreferencesText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Preferences)
};

const QString kIntervalKey = QStringLiteral("check/interval"); // in minutes
const QString kAtStartKey = QStringLiteral("check/atStart");
const QString kNotifyKey = QStringLiteral("notifications/newEntries");
const QString kModeKey = QStringLiteral("proxy/mode");
const QString kHostKey = QStringLiteral("proxy/host");
const QString kPortKey = QStringLiteral("proxy/port");
const QString kUserKey = QStringLiteral("proxy/user");
const QString kPasswordKey = QStringLiteral("proxy/password");

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

// The proxy modes as the file names them.
const QList<std::pair<ProxySetting::Mode, QString>> kModes = {
    {ProxySetting::Mode::Environment, QStringLiteral("system")},
    {ProxySetting::Mode::None, QStringLiteral("none")},
    {ProxySetting::Mode::Manual, QStringLiteral("manual")},
};

// Whether a proxy given by hand has a host and a port a proxy can have.
bool NamesAProxy(const ProxySetting &proxy)
{
    return ChooseProxy(proxy, QUrl()).valid;
}

// Reads the values of a file, and notes, by the names 设置 gives them,
// those that cannot be used: each is taken out of the file.
class ValueReader {
public:
    explicit ValueReader(QSettings &file) : file_(file) {}

    // The text at key; nothing when there is none. A value that is not one
    // text (a list, a value of a type QSettings names) cannot be used.
    std::optional<QString> text(const QString &key, const QString &named)
    {
        if (!file_.contains(key))
            return std::nullopt;
        const QVariant value = file_.value(key);
        if (value.typeId() == QMetaType::QString)
            return value.toString();
        refuse(key, named);
        return std::nullopt;
    }
    // A whole number from least to most, in ASCII digits.
    std::optional<int> whole(const QString &key, int least, int most, const QString &named)
    {
        const std::optional<QString> value = text(key, named);
        if (!value)
            return std::nullopt;
        const QString digits = value->trimmed();
        bool isNumber = !digits.isEmpty() && digits.size() <= 5;
        for (const QChar digit : digits)
            isNumber = isNumber && digit >= QLatin1Char('0') && digit <= QLatin1Char('9');
        const int number = isNumber ? digits.toInt() : -1;
        if (number >= least && number <= most)
            return number;
        refuse(key, named);
        return std::nullopt;
    }
    // true or false.
    std::optional<bool> truth(const QString &key, const QString &named)
    {
        const std::optional<QString> value = text(key, named);
        if (!value)
            return std::nullopt;
        const QString word = value->trimmed().toLower();
        if (word == kTrue || word == kFalse)
            return word == kTrue;
        refuse(key, named);
        return std::nullopt;
    }
    std::optional<ProxySetting::Mode> mode(const QString &key, const QString &named)
    {
        const std::optional<QString> value = text(key, named);
        if (!value)
            return std::nullopt;
        for (const auto &[mode, name] : kModes)
            if (value->trimmed().toLower() == name)
                return mode;
        refuse(key, named);
        return std::nullopt;
    }
    void refuse(const QString &key, const QString &named)
    {
        file_.remove(key);
        if (!refused_.contains(named))
            refused_.append(named);
    }
    const QStringList &refused() const { return refused_; }

private:
    QSettings &file_;
    QStringList refused_;
};

Preferences Read(ValueReader &values, const Preferences &defaults)
{
    Preferences read = defaults;
    if (const auto minutes = values.whole(kIntervalKey, 0, kMostCheckMinutes, PreferencesText::tr("check interval")))
        read.checkInterval = std::chrono::minutes(*minutes);
    if (const auto atStart = values.truth(kAtStartKey, PreferencesText::tr("check at start-up")))
        read.checkAtStart = *atStart;
    if (const auto notify = values.truth(kNotifyKey, PreferencesText::tr("notify of new entries")))
        read.notifyNewEntries = *notify;
    const QString proxyNamed = PreferencesText::tr("proxy");
    if (const auto mode = values.mode(kModeKey, proxyNamed))
        read.proxy.mode = *mode;
    const QString hostNamed = PreferencesText::tr("proxy host");
    if (const auto host = values.text(kHostKey, hostNamed)) {
        ProxySetting hostOnly{ProxySetting::Mode::Manual, host->trimmed(), 1};
        if (host->trimmed().isEmpty() || NamesAProxy(hostOnly))
            read.proxy.host = hostOnly.host;
        else
            values.refuse(kHostKey, hostNamed);
    }
    if (const auto port = values.whole(kPortKey, 1, 65535, PreferencesText::tr("proxy port")))
        read.proxy.port = *port;
    if (const auto user = values.text(kUserKey, PreferencesText::tr("proxy user name")))
        read.proxy.user = *user;
    if (const auto password = values.text(kPasswordKey, PreferencesText::tr("proxy password")))
        read.proxy.password = *password;
    // A manual proxy is a host and a port: without them requests would go
    // nowhere.
    if (read.proxy.mode == ProxySetting::Mode::Manual && !NamesAProxy(read.proxy)) {
        values.refuse(kModeKey, proxyNamed);
        read.proxy.mode = defaults.proxy.mode;
    }
    return read;
}

// Sets key to value, or takes it out when the preference is its default.
void Keep(QSettings &file, const QString &key, bool asDefault, const QString &value)
{
    if (asDefault)
        file.remove(key);
    else
        file.setValue(key, value);
}

} // namespace

Preferences Preferences::defaultsOf(const Settings &settings)
{
    Preferences defaults;
    defaults.checkInterval = settings.checkInterval;
    defaults.checkAtStart = settings.checkInterval > std::chrono::milliseconds::zero();
    return defaults;
}

PreferencesRead ReadPreferences(const QString &path, const Preferences &defaults)
{
    if (path.isEmpty())
        return {defaults, {}};
    PreferencesFile file(path);
    ValueReader values(file.settings());
    PreferencesRead read{Read(values, defaults), {}};
    if (!file.damaged() && values.refused().isEmpty())
        return read;
    QStringList told;
    if (file.damaged()) {
        file.dropDamage();
        told << PreferencesText::tr("The settings file %1 was damaged: the settings that could not be read from it "
                                    "are back to their defaults.")
                    .arg(path);
    }
    if (!values.refused().isEmpty())
        told << PreferencesText::tr("These settings in %1 could not be used and are back to their defaults:\n%2")
                    .arg(path, values.refused().join(QLatin1Char('\n')));
    // A file that cannot be written again keeps what could not be used, and
    // says so again at the next start.
    file.save();
    read.problem = told.join(QStringLiteral("\n\n"));
    return read;
}

void WritePreferences(const QString &path, const Preferences &preferences, const Preferences &defaults)
{
    if (path.isEmpty())
        return;
    PreferencesFile file(path);
    QSettings &settings = file.settings();
    const ProxySetting &proxy = preferences.proxy;
    const ProxySetting &defaultProxy = defaults.proxy;
    Keep(settings, kIntervalKey, preferences.checkInterval == defaults.checkInterval,
         QString::number(std::chrono::duration_cast<std::chrono::minutes>(preferences.checkInterval).count()));
    Keep(settings, kAtStartKey, preferences.checkAtStart == defaults.checkAtStart,
         preferences.checkAtStart ? kTrue : kFalse);
    Keep(settings, kNotifyKey, preferences.notifyNewEntries == defaults.notifyNewEntries,
         preferences.notifyNewEntries ? kTrue : kFalse);
    for (const auto &[mode, name] : kModes)
        if (mode == proxy.mode)
            Keep(settings, kModeKey, proxy.mode == defaultProxy.mode, name);
    Keep(settings, kHostKey, proxy.host == defaultProxy.host, proxy.host);
    Keep(settings, kPortKey, proxy.port == defaultProxy.port, QString::number(proxy.port));
    Keep(settings, kUserKey, proxy.user == defaultProxy.user, proxy.user);
    Keep(settings, kPasswordKey, proxy.password == defaultProxy.password, proxy.password);
    if (!file.save())
        throw FileError(path, PreferencesText::tr("the settings could not be written"));
}

} // namespace Tovrel
