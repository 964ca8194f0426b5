#include "engine/render/RenderSystem.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"
#include "engine/assets/Resources.h"
#include "engine/base/Context.h"
#include "engine/base/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Text.h"
#include "engine/render/TexturePrefetch.h"
#include "engine/render/Window.h"

namespace engine {
namespace {

void LoadSortingLayers(const std::filesystem::path& file) {
    nlohmann::json doc;
    std::string why;
    const JsonFileStatus read = ReadJsonFile(file, doc, why);
    if (read == JsonFileStatus::Missing) return;
    if (read != JsonFileStatus::Ok) {
        Runtime::FailCurrent("Rendering settings cannot be used: " + why);
        return;
    }
    std::vector<std::string> names;
    bool ok = doc.is_object() && doc.contains("sortingLayers") && doc["sortingLayers"].is_array();
    if (ok) {
        for (const auto& n : doc["sortingLayers"]) {
            if (!n.is_string() || n.get<std::string>().empty()) {
                ok = false;
                break;
            }
            names.push_back(n.get<std::string>());
        }
    }
    if (!ok) {
        Log::Error("Rendering settings " + file.string() + " are not valid: \"sortingLayers\" must list layer names");
        return;
    }
    SortingLayers::Set(names);
}

}  // namespace

Vec4 FrameImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    // Rows are stored from the top while y counts from the bottom: in an image 100 high, y = 0
    // reads row 99.
    const std::uint32_t p = pixels[static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)];
    auto ch = [p](int shift) { return static_cast<float>((p >> shift) & 0xffu) / 255.0f; };
    return {ch(16), ch(8), ch(0), ch(24)};
}

bool FrameImage::SavePng(const std::filesystem::path& file) const {
    if (width <= 0 || height <= 0) return false;
    // The surface borrows the pixel memory instead of copying it, so freeing it leaves `pixels`
    // intact. SDL takes a non-const pointer, hence the cast; the pitch is in bytes, four per
    // pixel.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels.data()), width, height, 32, width * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, file.string().c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

RenderSystem::RenderSystem() {
    LoadSortingLayers(Resources::root() / "Settings" / "Rendering.json");
}

RenderSystem::~RenderSystem() { TexturePrefetch::DropUnclaimed(); }

void RenderSystem::OnInstalled(Runtime& app) { app.context().render = this; }

void RenderSystem::OnRemoved(Runtime& app) {
    if (app.context().render == this) app.context().render = nullptr;
}

int RenderSystem::AddSource(Source source) {
    // Ids start at 1 and are not reused, so removing an old id again cannot hit a later source.
    const int id = nextSource_++;
    sources_.emplace_back(id, std::move(source));
    return id;
}

void RenderSystem::RemoveSource(int id) {
    std::erase_if(sources_, [id](const auto& s) { return s.first == id; });
}

// A second request before the next drawn frame replaces the first.
void RenderSystem::RequestScreenshot(std::filesystem::path file) { screenshot_ = std::move(file); }

void RenderSystem::OnInput(Runtime&) {
    queue_.Clear();
    if (dropPrefetchIn_ > 0 && --dropPrefetchIn_ == 0) TexturePrefetch::DropUnclaimed(true);
}

void RenderSystem::OnBackgroundLoadBegin(Runtime&) {
    TexturePrefetch::Begin(TexturePrefetch::ImagesNotLoadedUnder(Resources::root()));
}

// Pools and first frames load what the scene file itself did not name: the rest waits a few
// frames before it is freed.
void RenderSystem::OnSceneLoaded(Runtime&) { dropPrefetchIn_ = kFramesBeforeDrop; }

render_detail::RenderDevice* RenderSystem::DeviceFor(Runtime& app) {
    if (auto* window = dynamic_cast<WindowFrontEnd*>(&app.frontEnd().underlying())) return &window->device();
    const int w = std::max(1, app.frontEnd().width());
    const int h = std::max(1, app.frontEnd().height());
    if (!offscreen_ || offscreen_->width() != w || offscreen_->height() != h) {
        std::string error;
        offscreen_ = render_detail::RenderDevice::CreateOffscreen(w, h, error);
        if (!offscreen_) {
            Log::Error("No offscreen target could be made: " + error);
            return nullptr;
        }
    }
    return offscreen_.get();
}

void RenderSystem::OnRender(Runtime& app) {
    render_detail::RenderDevice* device = DeviceFor(app);
    if (!device) {
        queue_.Clear();
        return;
    }
    // A few a frame, so that no frame of the scene still playing stalls on uploads.
    if (device->needsUpload()) {
        constexpr std::size_t kUploadsPerFrame = 3;
        for (const Texture* t : TexturePrefetch::Ready(kUploadsPerFrame)) device->Upload(*t);
    }
    const Camera* camera = Camera::MainOf(app.context());
    device->Clear(camera ? camera->backgroundColor() : Vec4(0, 0, 0, 1));
    SpriteRenderer::SubmitAll(app.context(), queue_);
    for (const auto& [id, source] : sources_) source(queue_);

    render_detail::View view;
    if (camera) {
        const Transform& t = camera->transform();
        const Vec3 p = t.position();
        const Quat q = t.rotation();
        view.valid = true;
        view.center = {p.x, p.y};
        view.right = Vec2(q * Vec3(1, 0, 0));
        view.up = Vec2(q * Vec3(0, 1, 0));
        view.pixelsPerUnit = static_cast<float>(device->height()) / (2 * camera->orthographicSize());
    }
    render_detail::DrawStats ds;
    device->Draw(queue_, view, ds);
    queue_.Clear();
    ++stats_.framesDrawn;
    stats_.items = ds.items;
    stats_.drawn = ds.drawn;
    stats_.batches = ds.batches;
    stats_.pixels = ds.pixels;
    stats_.backdropKept = ds.backdropKept;

    if (captureNext_ || !screenshot_.empty()) {
        FrameImage image;
        if (device->ReadPixels(image)) {
            if (!screenshot_.empty()) {
                if (image.SavePng(screenshot_)) {
                    ++screenshotsWritten_;
                    Log::Info("Screenshot written: " + screenshot_.string());
                } else {
                    screenshotError_ = "the screenshot could not be written to " + screenshot_.string() + ": " + IMG_GetError();
                    Log::Error("The s" + screenshotError_.substr(1));
                }
            }
            if (captureNext_) captured_ = std::move(image);
        } else if (!screenshot_.empty()) {
            screenshotError_ = "the frame could not be read back for " + screenshot_.string() + ": " + SDL_GetError();
            Log::Error("For the screenshot, " + screenshotError_);
        }
        screenshot_.clear();
        captureNext_ = false;
    }
    render_detail::EndTextFrame();
}

void RequestScreenshot(Runtime& app, const std::filesystem::path& file) {
    RenderSystem* r = app.GetSystem<RenderSystem>();
    if (!r) {
        Log::Error("No screenshot: the application has no render system");
        return;
    }
    // The path is recorded before the render is asked for, so that the render finds it.
    r->RequestScreenshot(file);
    app.RequestRender();
}

}  // namespace engine
