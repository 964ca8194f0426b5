#include "tools/artpack/Template.h"

#include <utility>

namespace artpack {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

int LineOf(std::string_view text, size_t offset) {
    int line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') ++line;
    }
    return line;
}

}  // namespace

TemplateExpander::TemplateExpander(FileReader reader) : reader_(std::move(reader)) {}

ExpandResult TemplateExpander::Expand(std::string_view text, const Vars& vars, std::string_view origin) {
    ExpandResult result;
    result.ok = ExpandInto(text, vars, origin, 0, result.text, result.error);
    if (!result.ok) result.text.clear();
    return result;
}

bool TemplateExpander::ExpandInto(std::string_view text, const Vars& vars, std::string_view origin,
                                  int depth, std::string& out, std::string& error) {
    if (depth > kMaxDepth) {
        error = std::string(origin) + ": templates nest deeper than " + std::to_string(kMaxDepth) +
                " levels (a variable or include refers to itself?)";
        return false;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find("{{", pos);
        if (open == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, open - pos));
        const size_t close = text.find("}}", open + 2);
        if (close == std::string_view::npos) {
            error = std::string(origin) + ":" + std::to_string(LineOf(text, open)) + ": unterminated '{{'";
            return false;
        }
        std::string_view hole = Trim(text.substr(open + 2, close - open - 2));
        const std::string where = std::string(origin) + ":" + std::to_string(LineOf(text, open));
        if (!hole.empty() && hole.front() == '>') {
            const std::string path(Trim(hole.substr(1)));
            if (path.empty() || path.find("..") != std::string::npos || path.front() == '/') {
                error = where + ": include path '" + path + "' must be a relative path inside the art folder";
                return false;
            }
            std::optional<std::string> contents = reader_(path);
            if (!contents) {
                error = where + ": cannot read included file '" + path + "'";
                return false;
            }
            filesRead_.insert(path);
            if (!ExpandInto(*contents, vars, path, depth + 1, out, error)) return false;
        } else {
            if (hole.empty()) {
                error = where + ": empty '{{}}'";
                return false;
            }
            auto it = vars.find(hole);
            if (it == vars.end()) {
                error = where + ": unknown variable '" + std::string(hole) + "'";
                return false;
            }
            if (!ExpandInto(it->second, vars, std::string(origin) + " (variable " + it->first + ")",
                            depth + 1, out, error)) {
                return false;
            }
        }
        pos = close + 2;
    }
    return true;
}

}  // namespace artpack
