/*
 * Builds the HTML of the server's pages as strings, with no input or output and no state kept
 * between calls. Each page function makes the content of its panel, and Layout wraps that in the
 * shared head, style, heading and footer. Layout escapes the title but inserts the body as it
 * stands, so whoever mixes outside text into a body must pass it through HtmlEscape first. The
 * fixed pages are plain literals, while FeedbackPage and ErrorPage build their bodies from
 * arguments.
 */
#include "server/Pages.h"

#include "server/Limits.h"

namespace server {
namespace {

// Sent inside every page, so a page needs no second request for its look. The raw literal ends at
// the first closing parenthesis followed directly by a double quote, so no rule may contain that
// pair. The body is a column in which main takes the free height, which keeps the footer at the
// bottom of a short page.
constexpr std::string_view kStyle = R"(
  :root { --ink: #2a2139; --sun: #ffd23f; --orange: #ffb03b; --cream: #fff6e0; --grass: #5ed35e; --grass-dark: #2f9e44; }
  * { box-sizing: border-box; }
  html { min-height: 100%; }
  body { margin: 0; min-height: 100vh; font-family: "DejaVu Sans", sans-serif; color: var(--ink);
         background: linear-gradient(#4aa8ff, #c4e6ff 70%, #c4e6ff); display: flex; flex-direction: column; }
  main { flex: 1; width: min(46rem, 100% - 2rem); margin: 2rem auto; }
  h1 { font-size: 2.4rem; margin: 0 0 1rem; text-align: center; color: var(--sun); letter-spacing: .04em;
       text-shadow: 3px 0 var(--ink), -3px 0 var(--ink), 0 3px var(--ink), 0 -3px var(--ink), 3px 3px var(--ink),
                    -3px -3px var(--ink), 3px -3px var(--ink), -3px 3px var(--ink); }
  .panel { background: var(--cream); border: 4px solid var(--ink); border-radius: 1.2rem; padding: 1.4rem 1.8rem;
           box-shadow: 0 6px 0 rgba(42, 33, 57, .35); }
  .panel h2 { font-size: 1.25rem; margin: 1.4rem 0 .4rem; }
  .panel h2:first-child { margin-top: 0; }
  p, li { line-height: 1.5; }
  a { color: #1f6fd1; }
  label { display: block; font-weight: bold; margin: 1rem 0 .3rem; }
  textarea, input[type=text] { width: 100%; font: inherit; padding: .6rem; border: 3px solid var(--ink);
                               border-radius: .6rem; background: #fff; }
  textarea { min-height: 10rem; resize: vertical; }
  button, .button { display: inline-block; margin-top: 1.2rem; font: inherit; font-weight: bold; font-size: 1.1rem;
           color: var(--ink); background: var(--sun); border: 4px solid var(--ink); border-radius: 2rem;
           padding: .5rem 1.8rem; box-shadow: 0 4px 0 var(--ink); cursor: pointer; text-decoration: none; }
  button:active { transform: translateY(3px); box-shadow: 0 1px 0 var(--ink); }
  .error { background: #ffe3e3; border: 3px solid #e63946; border-radius: .6rem; padding: .6rem .9rem; }
  .hint { font-size: .9rem; opacity: .8; }
  table { border-collapse: collapse; margin: .4rem 0; }
  th, td { padding: .15rem .7rem; text-align: left; border-bottom: 1px solid #e6dcc6; }
  svg { display: block; margin: .6rem 0; }
  code { background: #fff; border-radius: .3rem; padding: 0 .3rem; word-break: break-all; }
  footer { background: var(--grass); border-top: 6px solid var(--grass-dark); padding: .9rem; text-align: center; }
  footer a { color: var(--ink); margin: 0 .8rem; font-weight: bold; }
)";

// The title is used twice, in the head and as the heading, and is escaped at both places:
// "Feedback" gives "Feedback - Flapstrike" in the browser's tab and "Feedback" above the panel.
// The body is HTML already and is not escaped, or its own tags would show as text.
std::string Layout(std::string_view title, std::string_view body) {
    std::string page;
    // The 1024 bytes are room for the fixed markup and the title, so that the appends below seldom
    // have to reallocate. It is an estimate, not a limit: a longer title still fits, because the
    // string grows.
    page.reserve(kStyle.size() + body.size() + 1024);
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    page += HtmlEscape(title);
    page += " - Flapstrike</title>\n<style>";
    page += kStyle;
    page += "</style>\n</head>\n<body>\n<main>\n<h1>";
    page += HtmlEscape(title);
    page += "</h1>\n<div class=\"panel\">\n";
    page += body;
    page += "\n</div>\n</main>\n<footer><a href=\"/\">Flapstrike</a><a href=\"/privacy-policy/\">Privacy policy</a>"
            "<a href=\"/feedback/\">Feedback</a></footer>\n</body>\n</html>\n";
    return page;
}

}  // namespace

// Works in one pass over the bytes, so the ampersand of an entity it has just written is not
// escaped again: <b>& becomes &lt;b&gt;&amp;. Calling it twice on the same text does spoil it, as
// &amp; turns into &amp;amp;, so escape once, where the text enters the HTML. Bytes above ASCII
// pass unchanged, which keeps UTF-8 whole.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // Both kinds of quote are replaced so that the result also fits inside a quoted
            // attribute, as FeedbackPage needs for the contact's value.
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// Gives other source files the use of Layout, which is local to this one; the same rule about an
// already escaped body holds.
std::string Page(std::string_view title, std::string_view bodyHtml) { return Layout(title, bodyHtml); }

std::string HomePage() {
    return Layout("Flapstrike", R"(
<p>A bird flaps over a sky that wraps around at its edges, archers rise from the ground and shoot at it,
and the bird fights back with eggs.</p>
<p>This is the game's own server. It tells the game the date for the daily rewards, hands out the
game's tuning values and keeps the online leaderboard.</p>
<p><a class="button" href="/feedback/">Send feedback</a></p>)");
}

// Fixed text that nothing computes or checks. When the data the server keeps, or how long it keeps
// it, changes, this wording has to be changed by hand.
std::string PrivacyPolicyPage() {
    return Layout("Privacy policy", R"(
<h2>On your device</h2>
<p>The game keeps your progress in its data folder on your device: coins, high score, rounds played,
the birds you own and wear, your sound settings, your daily-reward progress and your answer to the
privacy question. The same folder holds the tuning values last fetched from this server and, only if
you agreed to the privacy question, a log of game events (for example "a round ended after 42
seconds") tagged with a random identifier made on your device. Deleting the game's data folder
removes all of it.</p>

<h2>On this server</h2>
<ul>
<li><strong>Date.</strong> Each start of the game asks this server for its date to decide whether a daily
reward is due. Nothing about you is stored for it.</li>
<li><strong>Leaderboard.</strong> When you are signed in, your best score is posted with the player name of
your game and a random player identifier made on your device, so the board can show your rank. The
server keeps the name, the identifier, a one-way hash of a random key that proves the identifier is
yours, and your best score for each board.</li>
<li><strong>Game events.</strong> Only if you agreed to the privacy question, the game sends its events
(how long a round lasted, its score and what ended it, rounds played, new high scores, continues
offered, taken and paid, daily rewards claimed, birds bought) with the time and your random player
identifier. They are kept for about thirteen months and used for the game's statistics. Answering
No thanks stops them at once.</li>
<li><strong>Feedback.</strong> A message you send from the feedback page is stored with the time it arrived
and, only if you give one, the contact address you typed.</li>
<li><strong>Request log.</strong> For finding faults the server logs the time, the page asked for (without
its query) and the answer's status of each request. It does not log who asked.</li>
</ul>

<h2>Your choice about personalised content</h2>
<p>The privacy question at the first start is stored in your save file. The game passes your answer to
the video service when a game scene starts, so a change takes effect from the next start or restart.
You can answer again from the settings screen at any time.</p>

<h2>Seeing and removing your data</h2>
<p>The game opens your <a href="/personal-data/">personal-data page</a> when you answer No thanks
(in Settings, Privacy). It lists what this server holds for your identifier, lets you download it and
erase it, from every leaderboard too. To have a feedback message removed, say so on the
<a href="/feedback/">feedback page</a>.</p>)");
}

// With its default arguments this is the empty form. After a refusal the caller passes the reason
// and the player's words, and the form comes back filled in, so nothing has to be typed again.
std::string FeedbackPage(std::string_view error, std::string_view message, std::string_view contact) {
    std::string body;
    if (!error.empty()) body += "<p class=\"error\">" + HtmlEscape(error) + "</p>\n";
    // The message stands between the textarea's tags and the contact inside a quoted value, so
    // unescaped text could close either of them early. The maxlength and required attributes are
    // enforced by the browser alone; a request made without the form is not bound by them.
    body += "<p>Found a bug, an idea for a new bird, or an archer that is just not fair? Tell us.</p>\n"
            "<form method=\"post\" action=\"/feedback/\">\n"
            "<label for=\"message\">Your message</label>\n"
            "<textarea id=\"message\" name=\"message\" required maxlength=\"" +
            std::to_string(kMaxFeedbackChars) + "\">" + HtmlEscape(message) +
            "</textarea>\n"
            "<label for=\"contact\">Where we can answer you (optional)</label>\n"
            "<input type=\"text\" id=\"contact\" name=\"contact\" maxlength=\"" +
            std::to_string(kMaxContactChars) + "\" value=\"" + HtmlEscape(contact) +
            "\">\n"
            "<p class=\"hint\">Only the message, the time it arrived and this address are kept. See the "
            "<a href=\"/privacy-policy/\">privacy policy</a>.</p>\n"
            "<button type=\"submit\">Send</button>\n</form>";
    return Layout("Feedback", body);
}

// Tells the player that the message is stored, so it fits only as the answer after the store has
// accepted it.
std::string FeedbackThanksPage() {
    return Layout("Thank you!", R"(
<p>Your message has arrived and is stored. Every one of them is read.</p>
<p><a class="button" href="/feedback/">Send another</a></p>)");
}

// The ten minutes are written out here, while the real lifetime is kAccessTokenSeconds, 10 * 60.
// Change both together.
std::string PersonalDataPage() {
    return Layout("Your data", R"(
<p>This page shows what this server holds for your game, lets you download it and erase it.</p>
<p>It opens only from the game, which proves to the server that the data is yours: in the game, open
<strong>Settings</strong>, then <strong>Privacy</strong>, and answer <strong>No thanks</strong>. The game
then opens this page with a link that works once, for ten minutes.</p>
<p>What the server keeps at all is listed in the <a href="/privacy-policy/">privacy policy</a>.</p>)");
}

// The status is only printed in the text, as in "Status 404."; the caller still has to set it on
// the response itself. The detail is escaped here and the title in Layout, so both are passed in
// as plain text.
std::string ErrorPage(int status, std::string_view title, std::string_view detail) {
    return Layout(title, "<p>" + HtmlEscape(detail) + "</p>\n<p class=\"hint\">Status " + std::to_string(status) +
                             ". <a href=\"/\">Back to the start</a></p>");
}

}  // namespace server
