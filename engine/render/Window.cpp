#include "engine/render/Window.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/base/Os.h"
#include "engine/input/SdlInput.h"
#include "engine/render/RenderDevice.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// Whether the page's WebGL is drawn by the processor (the browser's own software rasteriser) or is
// missing. Asked of a throwaway canvas: once the game's canvas holds a WebGL context it can no
// longer give the 2D context the window's surface is shown through. The page's ?draw=raster or
// ?draw=gpu settles it either way, to try one path on a machine that would pick the other.
EM_JS(int, flapstrike_webgl_on_processor, (), {
  try {
    if (typeof document === "undefined") return 0;
    var asked = new URLSearchParams(location.search).get("draw");
    if (asked === "raster") return 1;
    if (asked === "gpu") return 0;
    var probe = document.createElement("canvas");
    var gl = probe.getContext("webgl2") || probe.getContext("webgl");
    if (!gl) return 1;
    var info = gl.getExtension("WEBGL_debug_renderer_info");
    var name = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
    var lose = gl.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
    return /swiftshader|llvmpipe|softpipe|software/i.test(name) ? 1 : 0;
  } catch (e) {
    return 0;
  }
});
#endif

namespace engine {

struct WindowFrontEnd::Impl {
    SDL_Window* window = nullptr;
    std::unique_ptr<render_detail::RenderDevice> device;
    SdlInputTranslator input;
    bool vsync = false;
    bool fullscreen = false;
    int width = 0;
    int height = 0;
    double frequency = 1;
    std::vector<InputEvent> injected;
    std::vector<SDL_GameController*> pads;
    bool padsTried = false;
    bool padsReady = false;

    ~Impl() {
        for (SDL_GameController* pad : pads) SDL_GameControllerClose(pad);
        device.reset();  // the renderer goes before its window
        if (window) SDL_DestroyWindow(window);
        std::lock_guard lock(Os::SubsystemLock());
        if (padsReady) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // Pads are looked for once the first frame is up: finding them is no reason to keep a window
    // empty. SDL then announces those already plugged in as it announces new ones. The subsystems'
    // lock may be held by the sound device opening; the pads wait for a later frame then.
    void StartPads() {
        std::unique_lock lock(Os::SubsystemLock(), std::try_to_lock);
        if (!lock) return;
        padsTried = true;
        // The game plays without a pad; a system without the subsystem only loses that.
        padsReady = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!padsReady) Log::Info(std::string("No gamepad support: ") + SDL_GetError());
    }

    // Every pad SDL knows how to map is opened as it is plugged in (and those present at the start,
    // which SDL announces the same way).
    void PadAdded(int index) {
        // The index counts the devices attached right now and is good only for opening; PadRemoved
        // gets the lasting instance id instead.
        if (!SDL_IsGameController(index)) return;
        if (SDL_GameController* pad = SDL_GameControllerOpen(index)) {
            pads.push_back(pad);
            const char* name = SDL_GameControllerName(pad);
            Log::Info(std::string("Gamepad connected: ") + (name ? name : "unnamed"));
        }
    }
    void PadRemoved(SDL_JoystickID id) {
        for (auto it = pads.begin(); it != pads.end(); ++it) {
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == id) {
                SDL_GameControllerClose(*it);
                pads.erase(it);
                // Returning at once matters: erase has invalidated the iterator the loop would go
                // on with.
                return;
            }
        }
    }
};

namespace {

// Where no graphics card can be reached, SDL's accelerated renderer is OpenGL drawn by the processor
// (Mesa's llvmpipe and its kin): a tenth of a second to start, and more time per frame than the
// game's own rasteriser needs for the whole picture. Such a window is drawn by the rasteriser into
// the window's own surface instead (RenderDevice). A renderer asked for by name (SDL_RENDER_DRIVER)
// is left as asked.
bool DrawnByTheProcessor(SDL_Renderer* r) {
#if defined(__EMSCRIPTEN__)
    (void)r;
    return false;
#else
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::string_view(info.name).substr(0, 6) != "opengl") return false;
    // The renderer's context is current on this thread once it is made.
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) return false;
    const std::string_view n(reinterpret_cast<const char*>(name));
    for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "GDI Generic"}) {
        if (n.find(soft) != std::string_view::npos) return true;
    }
    return false;
#endif
}

// OpenGL could only be drawn by the processor, and is not even started: no graphics card, or in
// the browser, the page's WebGL would be drawn by the processor or there is none.
bool NoGraphicsCard() {
#if defined(__EMSCRIPTEN__)
    return flapstrike_webgl_on_processor() != 0;
#else
    return !Os::HasGraphicsCard();
#endif
}

// The window is drawn by the game's rasteriser from the start, no OpenGL renderer tried first. A
// renderer asked for by name (SDL_RENDER_DRIVER) is left as asked.
bool RasterFromTheStart() {
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return !(asked && *asked) && NoGraphicsCard();
}

SDL_Renderer* CreateRenderer(SDL_Window* window, bool raster) {
    // A software renderer's window surface is the image the X server (or compositor) shows, not a
    // texture of a hidden OpenGL renderer that SDL would otherwise put behind it: without a GPU that
    // renderer is drawn by the processor too, and its threads cost more than the whole frame. Also
    // for SDL_RENDER_DRIVER=software, whose surface SDL makes inside SDL_CreateRenderer; the
    // environment's SDL_FRAMEBUFFER_ACCELERATION still decides where it is set.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool chosen = asked && *asked;
    if (raster) {
        if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) return r;
    }
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (r && !chosen && DrawnByTheProcessor(r)) {
        SDL_DestroyRenderer(r);
        r = nullptr;
    }
    return r ? r : SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(int width, int height, std::string& error) {
    {
        std::lock_guard lock(Os::SubsystemLock());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = SDL_GetError();
            return nullptr;
        }
    }
    auto impl = std::make_unique<Impl>();
    impl->frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const bool raster = RasterFromTheStart();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#if defined(__EMSCRIPTEN__)
    // The browser's window surface is as large as the canvas in CSS pixels, while a high-density
    // canvas is larger: drawn by the processor, the canvas keeps CSS pixels and the browser scales
    // the picture up, which also spares the processor the extra pixels.
    if (raster) flags &= ~static_cast<Uint32>(SDL_WINDOW_ALLOW_HIGHDPI);
#endif
    impl->window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!impl->window) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_Renderer* r = CreateRenderer(impl->window, raster);
    if (!r) {
        error = SDL_GetError();
        return nullptr;
    }
    // A first, empty picture at once: the window shows black rather than whatever lay under it
    // while the game loads, and the buffers behind the window are set up now, not in the first frame.
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);
    impl->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    impl->device = std::make_unique<render_detail::RenderDevice>(r, nullptr);
    std::unique_ptr<WindowFrontEnd> fe(new WindowFrontEnd(std::move(impl)));
    fe->RefreshSizes();
    Log::Info(std::string("Window renderer: ") + info.name + (fe->impl_->vsync ? " with vsync" : " without vsync") +
              (fe->impl_->device->rasters() ? ", frames drawn by the game's own rasteriser" : ""));
    return fe;
}

WindowFrontEnd::WindowFrontEnd(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowFrontEnd::~WindowFrontEnd() = default;

// On a high-DPI display the two sizes differ: a 1280x720 window at scale 2 has an output of
// 2560x1440 pixels. The translator needs both; width() and height() report the output. Needs the
// window and the device to exist.
void WindowFrontEnd::RefreshSizes() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    SDL_GetRendererOutputSize(impl_->device->renderer(), &impl_->width, &impl_->height);
    impl_->input.SetSizes(ww, wh, impl_->width, impl_->height);
}

void WindowFrontEnd::PollEvents(std::vector<InputEvent>& out) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)) {
            RefreshSizes();
        }
        if (e.type == SDL_CONTROLLERDEVICEADDED) impl_->PadAdded(e.cdevice.which);
        if (e.type == SDL_CONTROLLERDEVICEREMOVED) impl_->PadRemoved(e.cdevice.which);
        // The caller's list may already hold events, so only those added by this translation are
        // checked for the fullscreen toggle. The toggle stays in the list for the caller to see.
        const std::size_t before = out.size();
        impl_->input.Translate(e, out);
        for (std::size_t i = before; i < out.size(); ++i) {
            if (out[i].type == InputEvent::Type::ToggleFullscreen) SetFullscreen(!impl_->fullscreen);
        }
    }
    // Injected events come after the real ones and bypass both the translator and the fullscreen
    // check above.
    out.insert(out.end(), impl_->injected.begin(), impl_->injected.end());
    impl_->injected.clear();
}

// Held until the next PollEvents, which delivers it once.
void WindowFrontEnd::Inject(const InputEvent& e) { impl_->injected.push_back(e); }

namespace {

// The game's font when the content has one, else the system's copy of the same face: a notice about
// broken content must not depend on that content.
TTF_Font* OpenNoticeFont(int pixelSize, bool bold) {
    const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    const std::filesystem::path candidates[] = {Resources::root() / "Fonts" / file,
                                                std::filesystem::path("/usr/share/fonts/truetype/dejavu") / file};
    for (const auto& path : candidates) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        // A file that exists but cannot be opened as a font falls through to the next candidate.
        if (TTF_Font* f = TTF_OpenFont(path.string().c_str(), pixelSize)) return f;
    }
    return nullptr;
}

// Draws text wrapped to `wrap` pixels with its top-left at (x, y); answers the height used.
int DrawNoticeText(SDL_Renderer* r, TTF_Font* font, std::string_view text, int x, int y, int wrap, SDL_Color color) {
    if (!font || text.empty()) return 0;
    const std::string copy(text);
    // The wrap width is unsigned: a negative one from a tiny window would turn into a huge number,
    // so it is held to at least 1.
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, copy.c_str(), color, static_cast<Uint32>(std::max(wrap, 1)));
    if (!s) return 0;
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    const SDL_Rect at{x, y, s->w, s->h};
    const int used = s->h;
    SDL_FreeSurface(s);
    if (t) {
        SDL_RenderCopy(r, t, nullptr, &at);
        SDL_DestroyTexture(t);
    }
    return used;
}

}  // namespace

void WindowFrontEnd::ShowNotice(std::string_view heading, std::string_view text) {
    impl_->device->DropFrame();
    SDL_Renderer* r = impl_->device->renderer();
    const int w = impl_->width;
    const int h = impl_->height;
    SDL_RenderSetViewport(r, nullptr);
    SDL_RenderSetClipRect(r, nullptr);
    // The game's plum outline colour as the ground, a card in the panel cream, a red rim.
    SDL_SetRenderDrawColor(r, 0x2a, 0x21, 0x39, 0xff);
    SDL_RenderClear(r);
    const int margin = std::max(16, std::min(w, h) / 14);
    const SDL_Rect card{margin, margin, w - 2 * margin, h - 2 * margin};
    SDL_SetRenderDrawColor(r, 0xe0, 0x4f, 0x5f, 0xff);
    SDL_RenderFillRect(r, &card);
    const int rim = std::max(3, margin / 6);
    const SDL_Rect inner{card.x + rim, card.y + rim, card.w - 2 * rim, card.h - 2 * rim};
    SDL_SetRenderDrawColor(r, 0xff, 0xf6, 0xe6, 0xff);
    SDL_RenderFillRect(r, &inner);
    const bool ttf = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (ttf) {
        const int base = std::max(12, std::min(w / 40, h / 24));
        TTF_Font* big = OpenNoticeFont(base * 2, true);
        TTF_Font* body = OpenNoticeFont(base, false);
        const int pad = std::max(12, inner.w / 20);
        int y = inner.y + pad;
        y += DrawNoticeText(r, big, heading, inner.x + pad, y, inner.w - 2 * pad, {0xc0, 0x2f, 0x45, 0xff});
        y += pad / 2;
        DrawNoticeText(r, body, text, inner.x + pad, y, inner.w - 2 * pad, {0x2a, 0x21, 0x39, 0xff});
        if (big) TTF_CloseFont(big);
        if (body) TTF_CloseFont(body);
    }
}

int WindowFrontEnd::width() const { return impl_->width; }
int WindowFrontEnd::height() const { return impl_->height; }

// Seconds from an arbitrary start, so only differences between two readings mean anything.
double WindowFrontEnd::Now() { return static_cast<double>(SDL_GetPerformanceCounter()) / impl_->frequency; }

void WindowFrontEnd::WaitUntil(double t) {
    const double left = t - Now();
    // Times already past or within a millisecond return at once. The cast drops the fraction, so
    // 16.7 ms left asks for a delay of 16.
    if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000.0));
}

void WindowFrontEnd::Present() {
    impl_->device->Present();
    if (!impl_->padsTried) impl_->StartPads();
}

bool WindowFrontEnd::fullscreen() const { return impl_->fullscreen; }

// The flag changes only after SDL accepts the switch, so a failure leaves state and sizes as they
// were. Asking for the current mode does nothing.
void WindowFrontEnd::SetFullscreen(bool fullscreen) {
    if (fullscreen == impl_->fullscreen) return;
    if (SDL_SetWindowFullscreen(impl_->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("Fullscreen could not be changed: ") + SDL_GetError());
        return;
    }
    impl_->fullscreen = fullscreen;
    RefreshSizes();
}

bool WindowFrontEnd::vsync() const { return impl_->vsync; }
std::string WindowFrontEnd::title() const { return SDL_GetWindowTitle(impl_->window); }

std::string WindowFrontEnd::rendererName() const {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(impl_->device->renderer(), &info);
    // The zeroed struct leaves the name null if the query fails, which becomes an empty string.
    return info.name ? info.name : "";
}

render_detail::RenderDevice& WindowFrontEnd::device() { return *impl_->device; }

}  // namespace engine
