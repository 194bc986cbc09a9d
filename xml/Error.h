#pragma once

#include <QString>
#include <stdexcept>

// The one exception type of the program. Its message is written for the user:
// the window's error box shows it as it stands.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};
