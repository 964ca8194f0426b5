/*
 * Expands templates by copying text through and replacing each {{...}} hole. A hole starting with
 * '>' includes a file, one starting with '=' is arithmetic, and any other names a variable. Expand
 * starts ExpandInto, which calls itself for included files and variable values; Evaluate runs the
 * Arithmetic parser, whose name lookups lead back into ExpandInto. One depth count runs through
 * all these paths, so a loop through any of them ends in an error. Output is appended to one
 * string as the work proceeds.
 */
#include "tools/artpack/Template.h"

#include <cctype>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace artpack {

namespace {

// Strips spaces and tabs but not newlines, and returns a view into the caller's text.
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

// Recursive descent over: sum := term (('+'|'-') term)*, term := unary (('*'|'/') unary)*,
// unary := '-' unary | '(' sum ')' | number | name. Names resolve through a callback so they are
// expanded like any other variable.
class Arithmetic {
public:
    using Lookup = std::function<bool(std::string_view name, double& value, std::string& error)>;
    // Keeps only a view, so the text must outlive the parser.
    Arithmetic(std::string_view text, Lookup lookup) : text_(text), lookup_(std::move(lookup)) {}

    // Sum stops at the first character it cannot use, so leftovers have to be checked here. "2 3"
    // reads 2 and then fails on '3'.
    bool Run(double& value, std::string& error) {
        if (!Sum(value, error)) return false;
        Skip();
        if (pos_ != text_.size()) {
            error = "unexpected '" + std::string(text_.substr(pos_, 1)) + "' in '" + std::string(text_) + "'";
            return false;
        }
        return true;
    }

private:
    void Skip() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    // Folding into value as it goes makes operators group from the left: 8-3-2 is 5-2, which is 3.
    // Term takes the products first, so 2+3*4 is 14.
    bool Sum(double& value, std::string& error) {
        if (!Term(value, error)) return false;
        for (;;) {
            Skip();
            if (pos_ >= text_.size() || (text_[pos_] != '+' && text_[pos_] != '-')) return true;
            const char op = text_[pos_++];
            double rhs = 0;
            if (!Term(rhs, error)) return false;
            value = op == '+' ? value + rhs : value - rhs;
        }
    }
    bool Term(double& value, std::string& error) {
        if (!Unary(value, error)) return false;
        for (;;) {
            Skip();
            if (pos_ >= text_.size() || (text_[pos_] != '*' && text_[pos_] != '/')) return true;
            const char op = text_[pos_++];
            double rhs = 0;
            if (!Unary(rhs, error)) return false;
            if (op == '/' && rhs == 0) {
                error = "division by zero in '" + std::string(text_) + "'";
                return false;
            }
            value = op == '*' ? value * rhs : value / rhs;
        }
    }
    bool Unary(double& value, std::string& error) {
        Skip();
        if (pos_ >= text_.size()) {
            error = "'" + std::string(text_) + "' ends too early";
            return false;
        }
        const char c = text_[pos_];
        // The minus binds to the next operand alone, and recursion lets signs stack: --2 is 2.
        if (c == '-') {
            ++pos_;
            if (!Unary(value, error)) return false;
            value = -value;
            return true;
        }
        if (c == '(') {
            ++pos_;
            if (!Sum(value, error)) return false;
            Skip();
            if (pos_ >= text_.size() || text_[pos_] != ')') {
                error = "missing ')' in '" + std::string(text_) + "'";
                return false;
            }
            ++pos_;
            return true;
        }
        if ((c >= '0' && c <= '9') || c == '.') {
            // strtod needs a terminated string, which a view does not promise, hence the copy. A
            // lone "." converts nothing and leaves pos_ in place, so the caller then reports it as
            // unexpected.
            const std::string rest(text_.substr(pos_));
            char* end = nullptr;
            value = std::strtod(rest.c_str(), &end);
            pos_ += static_cast<size_t>(end - rest.c_str());
            return true;
        }
        const size_t start = pos_;
        // Names here hold letters, digits and '_'. A name with '-' reads as a subtraction, and one
        // starting with a digit reads as a number first.
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
            ++pos_;
        }
        if (start == pos_) {
            error = "unexpected '" + std::string(1, c) + "' in '" + std::string(text_) + "'";
            return false;
        }
        return lookup_(text_.substr(start, pos_ - start), value, error);
    }

    std::string_view text_;
    Lookup lookup_;
    size_t pos_ = 0;
};

}  // namespace

std::string FormatNumber(double value) {
    if (value == 0) value = 0;  // no "-0"
    char buffer[64];
    // Whole pixels stay whole; fractions keep four places at most, without trailing zeros.
    if (std::fabs(value - std::round(value)) < 1e-9) {
        std::snprintf(buffer, sizeof buffer, "%.0f", std::round(value));
        return buffer;
    }
    // "%.4f" prints a decimal point, so stripping zeros stops there and cannot eat whole digits:
    // 10.00004 gives "10.0000", then "10.", then "10".
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// Names are expanded to text before being read as numbers, so a variable holding "{{= 2 * 3}}"
// counts as 6.
bool TemplateExpander::Evaluate(std::string_view expression, const Vars& vars, std::string_view where, int depth,
                                double& value, std::string& error) {
    Arithmetic arithmetic(expression, [&](std::string_view name, double& out, std::string& err) {
        auto it = vars.find(name);
        if (it == vars.end()) {
            err = "unknown variable '" + std::string(name) + "'";
            return false;
        }
        std::string text;
        if (!ExpandInto(it->second, vars, std::string(where) + " (variable " + it->first + ")", depth + 1, text, err)) {
            return false;
        }
        char* end = nullptr;
        out = std::strtod(text.c_str(), &end);
        // The whole text must be a number, so "12px" is refused. Empty text needs its own test,
        // because strtod then stops at the terminator as if all had been read.
        if (text.empty() || *end != '\0') {
            err = "variable '" + std::string(name) + "' is '" + text + "', not a number";
            return false;
        }
        return true;
    });
    if (!arithmetic.Run(value, error)) {
        error = std::string(where) + ": " + error;
        return false;
    }
    return true;
}

TemplateExpander::TemplateExpander(FileReader reader) : reader_(std::move(reader)) {}

ExpandResult TemplateExpander::Expand(std::string_view text, const Vars& vars, std::string_view origin) {
    ExpandResult result;
    result.ok = ExpandInto(text, vars, origin, 0, result.text, result.error);
    // ExpandInto may have appended part of the output before failing.
    if (!result.ok) result.text.clear();
    return result;
}

// Appends to out and never clears it, so nested calls write straight into the surrounding text.
// The origin labels messages and changes to the path inside an included file.
bool TemplateExpander::ExpandInto(std::string_view text, const Vars& vars, std::string_view origin,
                                  int depth, std::string& out, std::string& error) {
    // A variable that names itself goes one level deeper on each pass and ends here instead of
    // exhausting the stack.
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
        // The first "}}" closes the hole, so holes cannot nest.
        const size_t close = text.find("}}", open + 2);
        if (close == std::string_view::npos) {
            error = std::string(origin) + ":" + std::to_string(LineOf(text, open)) + ": unterminated '{{'";
            return false;
        }
        std::string_view hole = Trim(text.substr(open + 2, close - open - 2));
        const std::string where = std::string(origin) + ":" + std::to_string(LineOf(text, open));
        if (!hole.empty() && hole.front() == '>') {
            std::string_view include = Trim(hole.substr(1));
            const size_t space = include.find_first_of(" \t\n");
            const std::string path(include.substr(0, space));
            Vars scoped;
            // Points at the caller's variables unless the include has settings; then a scoped copy
            // is used, so the settings do not reach the text after the include.
            const Vars* useVars = &vars;
            if (space != std::string_view::npos) {
                scoped = vars;
                useVars = &scoped;
                std::string_view rest = include.substr(space);
                while (!(rest = Trim(rest)).empty()) {
                    // Trim leaves newlines, so this loop removes them and lets settings span
                    // lines. Only a trailing newline may remain, which the check after it handles.
                    while (!rest.empty() && (rest.front() == '\n' || rest.front() == ' ' || rest.front() == '\t')) {
                        rest.remove_prefix(1);
                    }
                    if (rest.empty()) break;
                    const size_t end = rest.find_first_of(" \t\n");
                    const std::string_view pair = rest.substr(0, end);
                    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
                    const size_t eq = pair.find('=');
                    // Splits at the first '=': "a=b=c" sets a to "b=c", and "a=" sets it to empty
                    // text, but "=b" has no key and fails.
                    if (eq == std::string_view::npos || eq == 0) {
                        error = where + ": include setting '" + std::string(pair) + "' is not key=value";
                        return false;
                    }
                    const std::string key(pair.substr(0, eq));
                    std::string value(pair.substr(eq + 1));
                    if (!value.empty() && value.front() == '$') {
                        // Looks in the caller's variables, not the scoped copy, so settings in one
                        // hole cannot see each other: in "w=5 h=$w", h gets the caller's w. The
                        // value is copied unexpanded and is expanded later, where the included
                        // file uses it.
                        auto source = vars.find(std::string_view(value).substr(1));
                        if (source == vars.end()) {
                            error = where + ": include setting '" + key + "' names unknown variable '" +
                                    value.substr(1) + "'";
                            return false;
                        }
                        value = source->second;
                    }
                    scoped[key] = std::move(value);
                }
            }
            if (path.empty() || path.find("..") != std::string::npos || path.front() == '/') {
                error = where + ": include path '" + path + "' must be a relative path inside the art folder";
                return false;
            }
            std::optional<std::string> contents = reader_(path);
            if (!contents) {
                error = where + ": cannot read included file '" + path + "'";
                return false;
            }
            // Recorded once the file is read, even if expanding it then fails.
            filesRead_.insert(path);
            if (!ExpandInto(*contents, *useVars, path, depth + 1, out, error)) return false;
        } else if (!hole.empty() && hole.front() == '=') {
            double value = 0;
            // Passes the depth unchanged, since Evaluate adds a level for each variable it
            // expands.
            if (!Evaluate(Trim(hole.substr(1)), vars, where, depth, value, error)) return false;
            out += FormatNumber(value);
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
        // Resumes after the hole in the original text. What was inserted has had its own expansion
        // and is not scanned again.
        pos = close + 2;
    }
    return true;
}

}  // namespace artpack
