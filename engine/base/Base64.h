#pragma once
// Base64 with the standard alphabet and '=' padding: bytes that travel inside text (a line of a
// replay, a field of a JSON body).
#include <string>
#include <string_view>

namespace engine {

std::string ToBase64(std::string_view bytes);
// False when `text` is not whole, padded base64 of that alphabet.
bool FromBase64(std::string_view text, std::string& out);

}  // namespace engine
