#include "engine/render/TexturePrefetch.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <mutex>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "engine/core/JsonFile.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

struct Job {
    std::string key;
    std::filesystem::path file;
    bool claimed = false;   // a worker is decoding it
    bool finished = false;  // decoded (or failed: surface null)
    SDL_Surface* surface = nullptr;
    std::unique_ptr<Texture> texture;  // made on the main thread
    bool handedOut = false;            // listed by Ready()
    bool onDemand = false;             // an on-demand texture takes the surface itself
};

struct State;
void StartWorkers(State& s, std::size_t wanted);

// Workers decode, the main thread makes textures; one lock guards the job list.
struct State {
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<std::unique_ptr<Job>> jobs;
    // SDL's threads: SDL frees what it keeps per thread (the error text of a failed decode) when
    // one ends.
    std::vector<SDL_Thread*> workers;
    std::map<std::uint64_t, std::string> loaded;  // texture id -> file; main thread only
    bool stopping = false;
    std::size_t active = 0;  // workers still running
    std::size_t asked = 0, done = 0;

    // Ends the workers (each finishes the image it is decoding) and frees what nobody took. With
    // `keepOnDemand`, the decodes a texture asked for on demand stay, done or still to do: the
    // texture takes them later, and none is decoded twice.
    void Stop(bool keepOnDemand) {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        for (SDL_Thread* w : workers) SDL_WaitThread(w, nullptr);
        workers.clear();
        std::lock_guard lock(mutex);
        std::size_t kept = 0, keptDone = 0;
        std::erase_if(jobs, [&](const std::unique_ptr<Job>& j) {
            if (keepOnDemand && j->onDemand) {
                ++kept;
                keptDone += j->finished;
                return false;
            }
            if (j->surface) SDL_FreeSurface(j->surface);
            return true;
        });
        stopping = false;
        asked = kept, done = keptDone;
        if (kept > keptDone) StartWorkers(*this, 1);
    }

    static SDL_Surface* Decode(const std::filesystem::path& file) {
        return render_detail::ToArgb(IMG_Load(file.string().c_str()));
    }

    void Work() {
        for (;;) {
            Job* job = nullptr;
            std::filesystem::path file;
            {
                std::lock_guard lock(mutex);
                for (auto& j : jobs) {
                    if (stopping) break;
                    if (!j->claimed) {
                        job = j.get();
                        job->claimed = true;
                        file = job->file;
                        break;
                    }
                }
                if (!job) {
                    --active;
                    return;
                }
            }
            SDL_Surface* s = Decode(file);
            {
                std::lock_guard lock(mutex);
                job->surface = s;
                job->finished = true;
                ++done;
            }
            finished.notify_all();
        }
    }

    // Under the lock: the job's texture, made from its surface if not yet.
    void MakeTexture(Job& j) {
        if (!j.texture && j.surface) {
            j.texture = Texture::Adopt(j.surface);
            j.surface = nullptr;
        }
    }
};

// Starts workers until `wanted` run (under the lock).
void StartWorkers(State& s, std::size_t wanted) {
    while (s.active < wanted) {
        SDL_Thread* t = SDL_CreateThread(
            [](void* state) {
                static_cast<State*>(state)->Work();
                return 0;
            },
            "image decode", &s);
        if (!t) break;  // Take() decodes on the main thread what no worker does
        ++s.active;
        s.workers.push_back(t);
    }
}

// The sheet index next to an image says whether the image waits until it is drawn.
bool IsOnDemandImage(const std::filesystem::path& png) {
    std::filesystem::path index = png;
    index.replace_extension(".json");
    nlohmann::json doc;
    std::string why;
    // The sheet's own loader says what is wrong with an index that cannot be used.
    if (ReadJsonFile(index, doc, why) != JsonFileStatus::Ok || !doc.is_object()) return false;
    const auto it = doc.find("loadOnDemand");
    return it != doc.end() && it->is_boolean() && it->get<bool>();
}

// The values of every "sheet" key in a scene file's text, in order, each once. A plain scan rather
// than a parse: it runs on the frame that starts a background load, and a scene file is large.
// Only a hint for the prefetch: a sheet it misses is decoded when the scene loads it, a name
// that is no sheet has no index and is skipped.
std::vector<std::string> SheetsNamedIn(std::string_view text) {
    std::vector<std::string> out;
    constexpr std::string_view kKey = "\"sheet\"";
    for (std::size_t at = text.find(kKey); at != std::string_view::npos; at = text.find(kKey, at + 1)) {
        std::size_t i = at + kKey.size();
        auto skipSpace = [&] {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
        };
        skipSpace();
        if (i >= text.size() || text[i] != ':') continue;
        ++i;
        skipSpace();
        if (i >= text.size() || text[i] != '"') continue;
        const std::size_t end = text.find_first_of("\"\\", i + 1);
        if (end == std::string_view::npos || text[end] != '"') continue;
        std::string sheet(text.substr(i + 1, end - i - 1));
        if (!sheet.empty() && std::find(out.begin(), out.end(), sheet) == out.end()) out.push_back(std::move(sheet));
    }
    return out;
}

bool IsLoaded(const State& s, const std::string& key) {
    return std::any_of(s.loaded.begin(), s.loaded.end(), [&](const auto& e) { return e.second == key; });
}

void ForgetTexture(std::uint64_t id, void* state) { static_cast<State*>(state)->loaded.erase(id); }

// Never destroyed, like the texture forgetters it joins: textures may go away at exit after it.
State& Shared() {
    static State* s = [] {
        auto* made = new State;
        render_detail::AddTextureForgetter(&ForgetTexture, made);
        return made;
    }();
    return *s;
}

// Waits until the job's file is decoded. A job no worker has started yet is needed now: decoding it
// here is quicker than waiting for a worker. The lock is held on entry and on return.
void FinishNow(State& s, Job& job, std::unique_lock<std::mutex>& lock) {
    if (!job.claimed) {
        job.claimed = true;
        const std::filesystem::path f = job.file;
        lock.unlock();
        SDL_Surface* decodedHere = State::Decode(f);
        lock.lock();
        job.surface = decodedHere;
        job.finished = true;
        ++s.done;
    }
    s.finished.wait(lock, [&] { return job.finished; });
}

}  // namespace

void TexturePrefetch::Begin(const std::vector<std::filesystem::path>& files, bool urgent) {
    State& s = Shared();
    std::size_t added = 0;
    {
        std::lock_guard lock(s.mutex);
        for (const auto& f : files) {
            std::string key = TexturePrefetch::KeyOf(f);
            if (IsLoaded(s, key)) continue;
            if (std::any_of(s.jobs.begin(), s.jobs.end(), [&](const auto& j) { return j->key == key; })) continue;
            auto job = std::make_unique<Job>();
            job->key = std::move(key);
            job->file = f;
            s.jobs.push_back(std::move(job));
            ++added;
            ++s.asked;
        }
        if (added == 0) return;
    }
    // One worker on a two-core machine leaves a core to the game; two where there are more. Images
    // the first frame waits for get a worker each, but for the core the main thread needs.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t most = urgent ? std::max(1u, cores - 1) : (cores > 2 ? 2 : 1);
    const std::size_t wanted = std::min<std::size_t>(added, most);
    std::lock_guard lock(s.mutex);
    StartWorkers(s, wanted);
}

std::vector<std::filesystem::path> TexturePrefetch::ImagesNotLoadedUnder(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".png") continue;
        if (!IsLoaded(Shared(), TexturePrefetch::KeyOf(it->path())) && !IsOnDemandImage(it->path()))
            out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::filesystem::path> TexturePrefetch::ImagesNamedByScene(const std::filesystem::path& sceneFile,
                                                                      const std::filesystem::path& root) {
    std::vector<std::filesystem::path> out;
    // The scene's own load says what is wrong with a file that cannot be read (a folder in its
    // place, one far too large to be a scene).
    constexpr std::uintmax_t kLargestScene = 64u << 20;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(sceneFile, ec)) return out;
    const std::uintmax_t size = std::filesystem::file_size(sceneFile, ec);
    if (ec || size > kLargestScene) return out;
    std::ifstream in(sceneFile, std::ios::binary);
    if (!in) return out;
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    std::string why;
    // In the order the scene names them, which is the order its build loads them in.
    for (const std::string& sheet : SheetsNamedIn(text)) {
        const std::filesystem::path base = root / sheet;
        std::filesystem::path index = base, image = base;
        index += ".json";
        image += ".png";
        nlohmann::json sheetDoc;
        if (ReadJsonFile(index, sheetDoc, why) != JsonFileStatus::Ok || !sheetDoc.is_object()) continue;
        // As the sheet's loader reads its index: an image named there lies next to it.
        if (const auto named = sheetDoc.find("image"); named != sheetDoc.end() && named->is_string()) {
            const std::filesystem::path file(named->get<std::string>());
            if (!file.empty() && file.filename() == file) image = base.parent_path() / file;
        }
        if (const auto d = sheetDoc.find("loadOnDemand"); d != sheetDoc.end() && d->is_boolean() && d->get<bool>()) continue;
        if (std::filesystem::is_regular_file(image, ec)) out.push_back(image);
    }
    return out;
}

std::unique_ptr<Texture> TexturePrefetch::Take(const std::filesystem::path& file) {
    State& s = Shared();
    const std::string key = TexturePrefetch::KeyOf(file);
    std::unique_lock lock(s.mutex);
    auto it = std::find_if(s.jobs.begin(), s.jobs.end(), [&](const auto& j) { return j->key == key; });
    if (it == s.jobs.end()) return nullptr;
    Job& job = **it;
    FinishNow(s, job, lock);
    s.MakeTexture(job);
    std::unique_ptr<Texture> t = std::move(job.texture);
    s.jobs.erase(it);
    return t;
}

std::string TexturePrefetch::KeyOf(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path c = std::filesystem::weakly_canonical(file, ec);
    return (ec ? file.lexically_normal() : c).string();
}

SDL_Surface* TexturePrefetch::DecodeOnDemand(const std::filesystem::path& file, const std::string& key, bool wait,
                                             bool& failed) {
    failed = false;
    State& s = Shared();
    std::unique_lock lock(s.mutex);
    auto it = std::find_if(s.jobs.begin(), s.jobs.end(), [&](const auto& j) { return j->key == key; });
    if (it == s.jobs.end()) {
        auto job = std::make_unique<Job>();
        job->key = key;
        job->file = file;
        job->onDemand = true;
        s.jobs.push_back(std::move(job));
        it = std::prev(s.jobs.end());
        ++s.asked;
        if (!wait) StartWorkers(s, std::max<std::size_t>(s.active, 1));
    }
    Job& job = **it;
    // With no worker to do it (a build without threads, or none could be started) the file would
    // never be decoded, and what it draws never shown: it is decoded here instead.
    if (!job.finished && !wait && s.active > 0) return nullptr;
    FinishNow(s, job, lock);
    SDL_Surface* surface = job.surface;
    job.surface = nullptr;
    // A prefetch that asked for the file first may have made a texture of it already.
    if (!surface && job.texture) surface = SDL_ConvertSurfaceFormat(job.texture->surface(), SDL_PIXELFORMAT_ARGB8888, 0);
    failed = !surface;
    s.jobs.erase(std::find_if(s.jobs.begin(), s.jobs.end(), [&](const auto& j) { return j.get() == &job; }));
    return surface;
}

std::vector<const Texture*> TexturePrefetch::Ready(std::size_t most) {
    State& s = Shared();
    std::vector<const Texture*> out;
    std::lock_guard lock(s.mutex);
    for (auto& j : s.jobs) {
        if (out.size() >= most) break;
        if (!j->finished || j->handedOut || j->onDemand) continue;
        s.MakeTexture(*j);
        j->handedOut = true;
        if (j->texture) out.push_back(j->texture.get());
    }
    return out;
}

std::size_t TexturePrefetch::requested() {
    std::lock_guard lock(Shared().mutex);
    return Shared().asked;
}

std::size_t TexturePrefetch::decoded() {
    std::lock_guard lock(Shared().mutex);
    return Shared().done;
}

void TexturePrefetch::DropUnclaimed(bool keepOnDemand) { Shared().Stop(keepOnDemand); }

void TexturePrefetch::NoteLoaded(const Texture& texture, const std::filesystem::path& file) {
    Shared().loaded[texture.id()] = TexturePrefetch::KeyOf(file);
}

}  // namespace engine
