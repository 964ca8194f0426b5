#include "engine/core/JsonFile.h"

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

JsonFileStatus ReadJsonNow(const std::filesystem::path& file, nlohmann::json& out, std::string& why) {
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

struct AheadFile {
    std::filesystem::path file;
    bool claimed = false, finished = false;
    JsonFileStatus status = JsonFileStatus::Missing;
    nlohmann::json doc;
    std::string why;
};

// The worker reads the files in the order they were found, the main thread takes them; one lock
// guards the list. A file still waiting for the worker when it is needed is read by the taker.
struct JsonAhead {
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<std::shared_ptr<AheadFile>> files;  // shared: a taker keeps its own
    std::filesystem::path root;
    std::thread worker;
    bool stopping = false;

    // Under the lock.
    std::shared_ptr<AheadFile> Find(const std::filesystem::path& file) {
        for (auto& a : files) {
            if (a->file == file) return a;
        }
        return nullptr;
    }
    void Add(const std::filesystem::path& file) {
        if (Find(file)) return;
        auto a = std::make_shared<AheadFile>();
        a->file = file;
        files.push_back(std::move(a));
    }
    // Under the lock: every template the document names.
    void AddTemplatesOf(const nlohmann::json& j, int depth) {
        if (depth > 64) return;
        if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (it.key() == "template" && it->is_string()) {
                    Add((root / (it->get<std::string>() + ".json")).lexically_normal());
                } else {
                    AddTemplatesOf(*it, depth + 1);
                }
            }
        } else if (j.is_array()) {
            for (const auto& e : j) AddTemplatesOf(e, depth + 1);
        }
    }

    // Reads and parses a file claimed under the lock, outside it.
    void Read(AheadFile& a, std::unique_lock<std::mutex>& lock) {
        lock.unlock();
        nlohmann::json doc;
        std::string why;
        const JsonFileStatus status = ReadJsonNow(a.file, doc, why);
        lock.lock();
        if (status == JsonFileStatus::Ok) AddTemplatesOf(doc, 0);
        a.status = status, a.doc = std::move(doc), a.why = std::move(why);
        a.finished = true;
        finished.notify_all();
    }

    void Work() {
        std::unique_lock lock(mutex);
        for (;;) {
            std::shared_ptr<AheadFile> a;
            for (auto& f : files) {
                if (stopping) break;
                if (!f->claimed) {
                    a = f;
                    break;
                }
            }
            if (!a) return;
            a->claimed = true;
            Read(*a, lock);
        }
    }

    void Stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        if (worker.joinable()) worker.join();
        std::lock_guard lock(mutex);
        files.clear();
        stopping = false;
    }

    // The file as parsed ahead, if it was handed over; false when it was not.
    bool Take(const std::filesystem::path& file, nlohmann::json& out, std::string& why, JsonFileStatus& status) {
        std::unique_lock lock(mutex);
        if (files.empty()) return false;
        const std::shared_ptr<AheadFile> a = Find(file.lexically_normal());
        if (!a) return false;
        if (!a->claimed) {
            // Quicker to read it here than to wait for the files before it.
            a->claimed = true;
            Read(*a, lock);
        }
        finished.wait(lock, [&] { return a->finished; });
        status = a->status;
        out = std::move(a->doc);
        if (status != JsonFileStatus::Ok) why = a->why;
        std::erase(files, a);
        return true;
    }
};

JsonAhead& JsonAheadState() {
    static JsonAhead* p = new JsonAhead;  // never destroyed: a worker may outlive static destruction
    return *p;
}

}  // namespace

JsonFileStatus ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& why) {
    JsonFileStatus status = JsonFileStatus::Missing;
    if (JsonAheadState().Take(file, out, why, status)) return status;
    return ReadJsonNow(file, out, why);
}

void JsonPrefetch::Begin(const std::filesystem::path& scene, const std::filesystem::path& root) {
    JsonAhead& p = JsonAheadState();
    p.Stop();
    std::lock_guard lock(p.mutex);
    p.root = root;
    p.Add(scene.lexically_normal());
#if defined(__EMSCRIPTEN__)
    // No worker in the browser build: the scene's frame reads the files as it always did.
    p.files.clear();
#else
    try {
        p.worker = std::thread([&p] { p.Work(); });
    } catch (const std::system_error&) {
        p.files.clear();  // no thread to be had: the files are read where they are needed
    }
#endif
}

void JsonPrefetch::DropUnclaimed() { JsonAheadState().Stop(); }

std::size_t JsonPrefetch::waiting() {
    JsonAhead& p = JsonAheadState();
    std::lock_guard lock(p.mutex);
    return p.files.size();
}

}  // namespace engine
