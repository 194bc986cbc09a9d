#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <exception>

namespace Tovrel {

// What an Error is about, for the code that tells errors apart.
struct ErrorDetails {
    QString subject; // the address or file concerned
    QString detail;  // the cause, in words, when there is one
    int status = 0;  // HTTP status
    int line = 0;    // where a parse error is, counted from 1
    int column = 0;
    QDateTime retryAfter{}; // when a server that said "too many requests" or "not now" may be asked again
};

// The one exception type of the program. Its message is written for the
// user, in the user's language: the window's error box shows it as it
// stands. The kind and the details say what went wrong to the code that
// must tell errors apart (the cancel of a fetch) and to the tests.
class Error : public std::exception {
    Q_GADGET

public:
    enum class Kind {
        Network,    // the connection failed or broke off; detail says how
        Timeout,    // no complete answer within the time allowed
        HttpStatus, // the server answered with a status other than 2xx
        Redirect,   // too many redirects, or one to an address that is refused
        TooLarge,   // a reply or file larger than the program reads
        Damaged,    // a reply whose framing or compression is broken
        Parse,      // not a well-formed document; line and column say where
        File,       // a file cannot be read or written
        Content,    // a document holds what the program cannot use
        Browser,    // an address no web browser was opened for
        Setup,      // the program was started in a way a part of it cannot run in
        Cancelled,  // the user cancelled; nothing is shown
        Internal,   // none of the above: a fault of the program
    };
    Q_ENUM(Kind)

    using Details = ErrorDetails;

    Error(Kind kind, const QString &message, const QString &subject = {}, const QString &detail = {})
        : Error(kind, message, Details{subject, detail, 0, 0, 0})
    {
    }
    Error(Kind kind, const QString &message, Details details)
        : kind_(kind), message_(message), details_(std::move(details)), what_(message.toUtf8())
    {
    }

    Kind kind() const { return kind_; }
    const QString &message() const { return message_; }
    const Details &details() const { return details_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    Kind kind_;
    QString message_;
    Details details_;
    QByteArray what_;
};

} // namespace Tovrel
