#pragma once

#include <QString>

namespace Tovrel {

// What curl's command-line tool says its transfer of address took, from its
// start to its last byte, in milliseconds: the floor of a fetch. The start
// of its process is not counted, as the program's is not.
double FetchWithCurl(const QString &address);

} // namespace Tovrel
