#pragma once
// What every route of the server shares: how a request is routed, how an answer is written (with the
// same security headers everywhere) and the checks on what a client may send. Code that adds routes
// of its own (in a file of its own) builds on these, so each answer looks and is checked alike.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "server/Limits.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib


namespace server {

enum class Method { Get, Post };
using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// One address the server answers. `pattern` is a regular expression matched against the whole
// path; its groups arrive in `req.matches`. A post's body is in `req.body` (form fields too: read
// them with FormField, the query's with req.get_param_value); one longer than `maxBodyBytes` is
// refused with 413 before the handler runs.
// Where a route is answered. Quick: on the thread that reads its connection, for routes that never
// wait long (a read of the store at most). MayWait: on one of the answering threads (a write to the
// store, a replay check), so the other connections that thread reads are not held up meanwhile.
enum class Pace { MayWait, Quick };

struct Route {
    Method method;
    std::string pattern;
    Handler handler;
    std::size_t maxBodyBytes = kMaxBodyBytes;
    Pace pace = Pace::MayWait;
};

// ---------------------------------------------------------------------------------------------
// Answers

void SecurityHeaders(httplib::Response& res);
// A page of our own: its inline style and its own form target are all it may use.
void Html(httplib::Response& res, int status, std::string page);
// Never cached: every answer is the store's state at that moment.
void Json(httplib::Response& res, int status, const nlohmann::json& body);
// The same for a body already written as Json() writes it.
void JsonText(httplib::Response& res, int status, std::string body);
// The text Json() sends for `body`.
std::string JsonDump(const nlohmann::json& body);
void JsonError(httplib::Response& res, int status, std::string_view message);
void PlainText(httplib::Response& res, int status, std::string text, const char* contentType = "text/plain; charset=utf-8");

// ---------------------------------------------------------------------------------------------
// What a client may send

bool IsLowerHex(std::string_view s, std::size_t length);
bool IsBoardId(std::string_view s);
// Well-formed UTF-8 without control characters; counts the characters into `chars`.
bool IsPrintableUtf8(std::string_view s, std::size_t& chars, bool allowNewlines);
bool HasContentType(const httplib::Request& req, std::string_view type);
// %XX escapes decoded (and '+' as a space, as forms and queries mean it).
std::string UrlDecoded(std::string_view s, bool plusIsSpace);
// One field of an application/x-www-form-urlencoded body, decoded; empty when absent.
std::string FormField(std::string_view body, std::string_view name);
// Outside text made safe for one log line.
std::string WithoutControls(std::string_view s);
std::string Trimmed(std::string_view s);

}  // namespace server
