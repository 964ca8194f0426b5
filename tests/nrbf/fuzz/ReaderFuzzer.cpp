// Feeds arbitrary bytes to the reader and to the save-file decoder above it. A graph that reads must
// also write, and the written stream must read back to the same bytes: the reader may never accept
// what the writer cannot reproduce.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "game/data/PlayerSaveFile.h"
#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string> skins = PlayerSaveFile::StartingSkinNames();
    const PlayerSaveFile::LoadResult save = PlayerSaveFile::Decode(std::span(data, size), skins);
    if (!save.ok() && save.reason.empty()) std::abort();

    nrbf::ReadOptions options;
    options.maxRecords = 1u << 16;
    options.maxElements = 1u << 16;
    const nrbf::ReadResult result = nrbf::Read(std::span(data, size), options);
    if (!result.ok()) {
        if (result.reason.empty()) std::abort();
        return 0;
    }
    std::vector<std::uint8_t> written;
    const nrbf::WriteResult w = nrbf::Write(result.graph, written);
    if (!w.ok) std::abort();
    const nrbf::ReadResult again = nrbf::Read(written, options);
    if (!again.ok()) std::abort();
    std::vector<std::uint8_t> rewritten;
    if (!nrbf::Write(again.graph, rewritten).ok || rewritten != written) std::abort();
    return 0;
}
