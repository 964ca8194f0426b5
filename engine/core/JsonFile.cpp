#include "engine/core/JsonFile.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

namespace engine {

JsonFileStatus ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& why) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found) return JsonFileStatus::Missing;
    if (status.type() != std::filesystem::file_type::regular) {
        why = file.string() + " is not a file (" +
              (status.type() == std::filesystem::file_type::directory ? std::string("a folder is in its place")
                                                                       : std::string("it cannot be read as one")) +
              ")";
        return JsonFileStatus::Failed;
    }
    std::string text;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            why = file.string() + " cannot be read";
            return JsonFileStatus::Failed;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            why = file.string() + " cannot be read";
            return JsonFileStatus::Failed;
        }
    } catch (const std::exception& e) {
        why = file.string() + " cannot be read (" + e.what() + ")";
        return JsonFileStatus::Failed;
    }
    out = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (out.is_discarded()) {
        why = file.string() + " is not valid JSON (damaged or cut short)";
        return JsonFileStatus::Failed;
    }
    return JsonFileStatus::Ok;
}

}  // namespace engine
