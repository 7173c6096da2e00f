#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

typedef struct DBusConnection DBusConnection;

namespace orvex {

// One object of an application's accessibility tree as read in bulk.
struct AtspiRawNode {
    std::string busName;
    std::string path;
    size_t depth = 0;
    // Index of the parent in the walk's result; none for the root.
    std::optional<size_t> parent{};
    uint32_t role = 0;
    std::string name{};
    std::string description{};
    int32_t childCount = 0;
    // AT-SPI's state bits, bit n for state n.
    uint64_t states = 0;
    std::optional<Rect> frame{};
};

// Reads a subtree breadth first with every request of a level sent before the first answer is
// awaited, so the walk costs a few round trips per level instead of several per element (an
// application answers pipelined requests in a few microseconds each, a round trip costs far
// more). The root comes first, then each level in order, so that a budget of `maxNodes` keeps the
// upper levels whole. Nothing when an object of the subtree cannot list its children in one call,
// so that the caller reads that tree element by element.
// Blocks the calling thread; called on the thread that owns the connection's dispatching.
std::optional<std::vector<AtspiRawNode>> readAtspiTree(DBusConnection* bus,
                                                       const std::string& busName,
                                                       const std::string& path, size_t maxDepth,
                                                       size_t maxChildren, size_t maxNodes);

}  // namespace orvex
