/*
 * Builds the errors that tell the user what became of the store, and words the reasons for them.
 * The three builders return an Error and leave throwing to the caller; each puts the consequence
 * for the user into the message and also passes path and reason on separately. ReasonOf turns a
 * SqlFailure into text that can serve as such a reason.
 */
#include "store/StoreProblem.h"

#include "core/FileError.h"
#include "store/SqlStatement.h"

#include <QCoreApplication>
#include <cerrno>

namespace Tovrel {

namespace {

struct StoreText {
    Q_DECLARE_TR_FUNCTIONS(Tovrel::Store)
};

} // namespace

Error UnavailableProblem(const QString &path, const QString &reason)
{
    // Without a path the message drops its place, so no empty gap shows between the colons. Path
    // and reason go into one arg() call, which fills both at once: a "%2" within a file name stays
    // as it is.
    const QString message = path.isEmpty()
        ? StoreText::tr("The entries you read will not be remembered until the program is started again: %1")
              .arg(reason)
        : StoreText::tr("The entries you read will not be remembered until the program is started again: %1: %2")
              .arg(path, reason);
    return Error(Error::Kind::File, message, path, reason);
}

Error WaitingProblem(const QString &path, const QString &reason)
{
    return Error(Error::Kind::File,
                 StoreText::tr("The record of the entries you have read cannot be written for now (%1: %2). What "
                               "you read meanwhile is kept, and written once it can be")
                     .arg(path, reason),
                 path, reason);
}

Error MovedAsideProblem(const QString &path, const QString &reason, const QString &movedTo)
{
    return Error(Error::Kind::Damaged,
                 StoreText::tr("The record of the entries you have read was damaged (%1: %2). It was moved to %3 "
                               "and a new record begun: entries read before count as unread again")
                     .arg(path, reason, movedTo),
                 path, reason);
}

// Expects primary codes, as FailureOf leaves them: an extended 522 arrives as 10 and reads as an
// input/output error.
QString ReasonOf(const SqlFailure &failure)
{
    switch (failure.code) {
    case kSqlitePermission: return SystemErrorText(EACCES);
    case kSqliteBusy:
    case kSqliteLocked: return StoreText::tr("another copy of the program kept it busy");
    case kSqliteNoMemory: return StoreText::tr("there is not enough memory");
    case kSqliteReadOnly: return StoreText::tr("it may only be read");
    case kSqliteInputOutput: return SystemErrorText(EIO);
    case kSqliteCorrupt: return StoreText::tr("its contents are damaged");
    case kSqliteFull: return SystemErrorText(ENOSPC);
    case kSqliteCannotOpen: return StoreText::tr("it cannot be opened");
    case kSqliteNotADatabase: return StoreText::tr("it is not a database");
    // Codes not listed keep the failure's own text, so the missing-FTS5 message, thrown with
    // SQLITE_ERROR, comes through unchanged.
    default: return failure.text;
    }
}

} // namespace Tovrel
