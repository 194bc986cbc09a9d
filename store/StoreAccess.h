#pragma once

namespace Tovrel {

// What the store's file may be used for, as its disk and its modes allow.
enum class StoreAccess {
    ReadWrite,
    // Only read: its disk or its mode refuses changes, which wait in memory.
    ReadOnly,
    // Nor may its folder be written, where SQLite keeps the index of its
    // log beside it: the file is read as one that nobody changes.
    Unchangeable,
};

} // namespace Tovrel
