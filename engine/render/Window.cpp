#include "engine/render/Window.h"

#include <SDL.h>

#include "engine/base/Log.h"
#include "engine/input/SdlInput.h"
#include "engine/render/RenderDevice.h"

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

    ~Impl() {
        device.reset();  // the renderer goes before its window
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(int width, int height, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    impl->window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);
    impl->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    impl->device = std::make_unique<render_detail::RenderDevice>(r, nullptr);
    std::unique_ptr<WindowFrontEnd> fe(new WindowFrontEnd(std::move(impl)));
    fe->RefreshSizes();
    Log::Info(std::string("Window renderer: ") + info.name + (fe->impl_->vsync ? " with vsync" : " without vsync"));
    return fe;
}

WindowFrontEnd::WindowFrontEnd(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowFrontEnd::~WindowFrontEnd() = default;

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
        const std::size_t before = out.size();
        impl_->input.Translate(e, out);
        for (std::size_t i = before; i < out.size(); ++i) {
            if (out[i].type == InputEvent::Type::ToggleFullscreen) SetFullscreen(!impl_->fullscreen);
        }
    }
}

int WindowFrontEnd::width() const { return impl_->width; }
int WindowFrontEnd::height() const { return impl_->height; }

double WindowFrontEnd::Now() { return static_cast<double>(SDL_GetPerformanceCounter()) / impl_->frequency; }

void WindowFrontEnd::WaitUntil(double t) {
    const double left = t - Now();
    if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000.0));
}

void WindowFrontEnd::Present() { SDL_RenderPresent(impl_->device->renderer()); }

bool WindowFrontEnd::fullscreen() const { return impl_->fullscreen; }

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
    return info.name ? info.name : "";
}

render_detail::RenderDevice& WindowFrontEnd::device() { return *impl_->device; }

}  // namespace engine
