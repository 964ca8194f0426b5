#pragma once
// Writes a Graph as one [MS-NRBF] stream: the header, then every object that no other object holds
// in place, in graph order, each followed by what it holds in place; a library record just before
// the first record that needs it; the full class record for the first object of a layout and
// ClassWithId for the later ones; null runs as ObjectNullMultiple(256); strings as length-prefixed
// UTF-8 with a 7-bit encoded length. Reading a stream and writing its graph gives the same bytes for
// streams laid out this way, which is how the reference serializer lays them out.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/nrbf/Records.h"

namespace nrbf {

struct WriteResult {
    bool ok = true;
    std::string reason;  // why the graph cannot be written (a value that does not match its type, ...)
};

// Replaces the contents of `out` (its capacity is kept, so a caller can reuse one buffer).
WriteResult Write(const Graph& graph, std::vector<std::uint8_t>& out);

}  // namespace nrbf
