#pragma once
// Reads one [MS-NRBF] stream into a Graph. The input is untrusted: every length and count is checked
// against the bytes that remain before anything is allocated, nesting is walked with an explicit
// stack, and the limits below bound records, array elements and depth. A failure answers with a kind,
// a reason and the offset where reading stopped; it never throws.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/nrbf/Records.h"

namespace nrbf {

struct ReadOptions {
    std::size_t maxRecords = 1u << 20;
    // Array elements summed over all arrays, null runs included (a null run costs 5 bytes of input
    // for up to 2^31 elements, so the input size alone does not bound them).
    std::size_t maxElements = 1u << 20;
    // Records nested in place inside other records.
    std::size_t maxDepth = 256;
    // Bytes after the message end are an error unless allowed; they are counted either way.
    bool allowTrailingBytes = false;
};

enum class ReadError : std::uint8_t {
    None,
    NotNrbf,        // does not start with a serialization header
    Truncated,      // the input ends before the message end
    Malformed,      // a record or value that the format does not allow
    Unsupported,    // well-formed but outside what this reader handles (remoting calls, other versions)
    LimitExceeded,  // one of ReadOptions' limits
};

std::string_view ReadErrorName(ReadError error);

struct ReadResult {
    Graph graph;
    ReadError error = ReadError::None;
    std::string reason;
    std::size_t offset = 0;        // where reading stopped (one past the message end on success)
    std::size_t records = 0;       // records read, message end included
    std::size_t trailingBytes = 0;

    bool ok() const { return error == ReadError::None; }
};

ReadResult Read(std::span<const std::uint8_t> data, const ReadOptions& options = {});

}  // namespace nrbf
