#pragma once

namespace Tovrel {

// What of an entry the full-text index holds (the column "indexed"): an
// entry leaves the index by the same text it was given (SearchText's
// IndexedText).
enum class IndexedState {
    Nothing,
    Title,       // the title alone: no body was kept, or it was dropped
    TitleAndBody // the title and the body kept (an empty body as no row)
};

} // namespace Tovrel
