/*
 * Builds a full address from a server path and passes it to the system to open.
 */
#include "game/services/WebPage.h"

#include <string>

#include "engine/base/Log.h"
#include "engine/base/Os.h"
#include "platform/BuildSettings.h"
#include "platform/Services.h"

namespace web_page {

void Open(std::string_view path) {
    const platform::BuildSettings* settings = platform::Services::Current().settings;
    const std::string address = settings ? settings->ServerUrl(path) : std::string();
    // Also reached without build settings, since the address then stays empty.
    if (address.empty()) {
        engine::Log::Info("No web server is set, so the page " + std::string(path) + " cannot be opened");
        return;
    }
    engine::Os::OpenAddress(address);
}

}  // namespace web_page
