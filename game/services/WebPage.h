#pragma once
// Pages of the game's web server opened in the browser.
#include <string_view>

namespace web_page {
// Opens `path` (starting with '/') on the game's web server. Without a server, or when the browser
// cannot be opened, nothing is shown and the game carries on.
void Open(std::string_view path);
}  // namespace web_page
