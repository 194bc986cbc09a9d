#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Sets or, for a null value, unsets an environment variable for the life
// of the object.
class Environment {
public:
    Environment(const char *name, const QString &value) : name_(name), previous_(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~Environment()
    {
        if (previous_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, previous_);
    }
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

private:
    const char *name_;
    QByteArray previous_;
};
