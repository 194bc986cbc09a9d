#pragma once

#include <QStringList>
#include <exception>

namespace Tovrel {

// The lines a walk over a document produced, and the error that ended the
// walk early if one did. A handler shows the lines read before the error,
// then lets the error go on: what it changed before stays changed.
struct LinesRead {
    QStringList lines;
    std::exception_ptr failure;

    void rethrowFailure() const
    {
        if (failure)
            std::rethrow_exception(failure);
    }
};

} // namespace Tovrel
