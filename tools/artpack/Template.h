#pragma once
// Text templates for the SVG art sources. Skins share one bird drawing and the interface shares a
// handful of button and panel drawings, so a sprite's SVG is written once with named holes:
//   {{name}}          replaced by the value of the variable `name` (values may hold further holes)
//   {{>path/to.svg}}  replaced by the contents of that file (relative to the art root), expanded
//                     with the same variables
//   {{>path/to.svg key=value key2=$other}}
//                     the same, with some variables set for that file only ($other: the value of
//                     the variable `other`), so one drawing can appear twice in different colours
//   {{=w - 2*pad}}    replaced by the value of the arithmetic (+ - * / and parentheses over numbers
//                     and numeric variables), so one drawing serves several sizes
// Anything else is copied as it is. A hole naming an unknown variable, an unreadable file, an
// unterminated hole or runaway nesting is an error, reported with where it happened.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace artpack {

using Vars = std::map<std::string, std::string, std::less<>>;

// Shortest decimal text for a number ("12", "0.5", "-3.25").
std::string FormatNumber(double value);

// Reads a file below the art root; nullopt when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& relativePath)>;

struct ExpandResult {
    bool ok = false;
    std::string text;   // the expanded text when ok
    std::string error;  // what went wrong and where, when not ok
};

class TemplateExpander {
public:
    explicit TemplateExpander(FileReader reader);

    // `origin` names the text in error messages (usually its file path).
    ExpandResult Expand(std::string_view text, const Vars& vars, std::string_view origin);

    // Every file read through includes so far (for build dependency lists).
    const std::set<std::string>& FilesRead() const { return filesRead_; }

    static constexpr int kMaxDepth = 16;

private:
    bool Evaluate(std::string_view expression, const Vars& vars, std::string_view where, int depth,
                  double& value, std::string& error);
    bool ExpandInto(std::string_view text, const Vars& vars, std::string_view origin, int depth,
                    std::string& out, std::string& error);

    FileReader reader_;
    std::set<std::string> filesRead_;
};

}  // namespace artpack
