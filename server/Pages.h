#pragma once
// The server's web pages, drawn in the game's look: a sky that fades to the horizon, grass along
// the bottom and the cream panels with dark rims of the game's menus. Every piece of text that
// came from outside goes through HtmlEscape.
#include <string>
#include <string_view>

namespace server {

std::string HtmlEscape(std::string_view text);

std::string HomePage();
std::string PrivacyPolicyPage();
// The form, with `error` above it and the player's words kept in it when they were refused.
std::string FeedbackPage(std::string_view error = {}, std::string_view message = {}, std::string_view contact = {});
std::string FeedbackThanksPage();
std::string PersonalDataPage(std::string_view anonymousId);
std::string ErrorPage(int status, std::string_view title, std::string_view detail);

}  // namespace server
