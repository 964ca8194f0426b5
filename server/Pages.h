#pragma once
// The server's web pages, drawn in the game's look: a sky that fades to the horizon, grass along
// the bottom and the cream panels with dark rims of the game's menus. Every piece of text that
// came from outside goes through HtmlEscape.
#include <string>
#include <string_view>

namespace server {

std::string HtmlEscape(std::string_view text);
// A page of the server's look with `bodyHtml` (already escaped where needed) in its panel.
std::string Page(std::string_view title, std::string_view bodyHtml);

std::string HomePage();
std::string PrivacyPolicyPage();
// The form, with `error` above it and the player's words kept in it when they were refused.
std::string FeedbackPage(std::string_view error = {}, std::string_view message = {}, std::string_view contact = {});
std::string FeedbackThanksPage();
// How to open the personal-data page, for a visit that did not come from the game.
std::string PersonalDataPage();
std::string ErrorPage(int status, std::string_view title, std::string_view detail);

}  // namespace server
