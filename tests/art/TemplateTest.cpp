/*
 * Checks how SVG templates expand: variables, includes and arithmetic between double braces, with
 * results written as short decimals. The fixture gives the expander a reader over an in-memory
 * map, so a test first fills files and then calls Run, which passes text and variables on and
 * returns text or an error. Tables of cases share one expander, which also keeps a record of the
 * files it read.
 */
#include <gtest/gtest.h>

#include <map>

#include "tools/artpack/Template.h"

namespace artpack {
namespace {

// Templates read their includes from this in-memory folder.
class TemplateFixture : public testing::Test {
protected:
    std::map<std::string, std::string> files;
    // The lambda looks in files when an include is expanded, not when the expander is built, so
    // tests can add entries later. Returning nullopt reports a file that does not exist.
    TemplateExpander expander{[this](const std::string& path) -> std::optional<std::string> {
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }};

    // The name "test.svg" is what error messages show as the place of a mistake.
    ExpandResult Run(const std::string& text, const Vars& vars = {}) { return expander.Expand(text, vars, "test.svg"); }
};

TEST_F(TemplateFixture, FillsVariablesIncludesAndArithmetic) {
    files["parts/wing.svg"] = "<wing fill=\"{{wingFill}}\" w=\"{{=w/2}}\"/>";
    files["parts/eye.svg"] = "<eye mood=\"{{mood}}\"/>";
    const Vars vars{{"wingFill", "#ffb627"},
                    {"w", "160"},
                    {"pad", "5"},
                    {"eye", "{{>parts/eye.svg}}"},
                    {"mood", "happy"},
                    {"alias", "{{wingFill}}"},
                    {"other", "#123456"}};
    struct Case {
        std::string text, expected;
    };
    // Settings on an include apply inside it only: with wingFill=$other the wing gets the value of
    // other, yet the {{wingFill}} after it is still #ffb627. Settings not given are inherited, so
    // w stays 160 and w/2 gives 80. Subtraction groups from the left: 10 - 4 - 3 is 3, not 9.
    const Case cases[] = {
        {"plain <svg/> text", "plain <svg/> text"},
        {"a{{wingFill}}b{{ wingFill }}c", "a#ffb627b#ffb627c"},
        {"{{alias}}", "#ffb627"},                                   // values are templates too
        {"{{eye}}", "<eye mood=\"happy\"/>"},                       // a variable holding an include
        {"{{>parts/wing.svg}}", "<wing fill=\"#ffb627\" w=\"80\"/>"},
        {"{{>parts/wing.svg wingFill=red w=40}}", "<wing fill=\"red\" w=\"20\"/>"},  // scoped settings
        {"{{>parts/wing.svg wingFill=$other}}{{wingFill}}", "<wing fill=\"#123456\" w=\"80\"/>#ffb627"},
        {"{{=w - 2*pad}}", "150"},
        {"{{=(w - pad) * 2}}", "310"},
        {"{{=-pad + 1}}", "-4"},
        {"{{=w/3}}", "53.3333"},
        {"{{= 10 - 4 - 3 }}", "3"},   // left to right
        {"{{=1.5*2}}", "3"},
    };
    for (const Case& c : cases) {
        ExpandResult r = Run(c.text, vars);
        ASSERT_TRUE(r.ok) << c.text << ": " << r.error;
        EXPECT_EQ(r.text, c.expected) << c.text;
    }
    // The record spans all the Run calls above and is a set: the wing is included by three cases
    // but listed once.
    EXPECT_EQ(expander.FilesRead(), (std::set<std::string>{"parts/eye.svg", "parts/wing.svg"}));
}

TEST_F(TemplateFixture, ReportsMistakesWithTheirPlace) {
    // Includes itself, as the variable self below refers to itself; a depth limit must end both,
    // or expansion would not finish.
    files["loop.svg"] = "{{>loop.svg}}";
    const Vars vars{{"self", "{{self}}"}, {"word", "red"}, {"n", "4"}};
    struct Case {
        std::string text, mentions;
    };
    // The two cases with bad settings on loop.svg expect the setting's own error, so settings are
    // checked before the file is expanded.
    const Case cases[] = {
        {"line1\n{{missing}}", "test.svg:2: unknown variable 'missing'"},
        {"{{word", "unterminated"},
        {"{{}}", "empty"},
        {"{{self}}", "nest deeper"},
        {"{{>loop.svg}}", "nest deeper"},
        {"{{>nowhere.svg}}", "cannot read included file 'nowhere.svg'"},
        {"{{>../secret.svg}}", "relative path inside the art folder"},
        {"{{>/etc/passwd}}", "relative path inside the art folder"},
        {"{{>loop.svg broken}}", "not key=value"},
        {"{{>loop.svg a=$nothing}}", "unknown variable 'nothing'"},
        {"{{=n/0}}", "division by zero"},
        {"{{=word*2}}", "not a number"},
        {"{{=(n+1}}", "missing ')'"},
        {"{{=n+}}", "ends too early"},
        {"{{=n $ 2}}", "unexpected"},
    };
    for (const Case& c : cases) {
        ExpandResult r = Run(c.text, vars);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.text << " gave: " << r.error;
        // No partial output: even "line1", which comes before the mistake in the first case, is
        // dropped.
        EXPECT_TRUE(r.text.empty());
    }
}

// At most four decimals, without trailing zeros or a minus sign on zero: 2/3 gives 0.6667, and
// 1e-12 rounds to 0.
TEST(FormatNumber, WritesShortDecimals) {
    EXPECT_EQ(FormatNumber(12), "12");
    EXPECT_EQ(FormatNumber(-0.0), "0");
    EXPECT_EQ(FormatNumber(0.5), "0.5");
    EXPECT_EQ(FormatNumber(-3.25), "-3.25");
    EXPECT_EQ(FormatNumber(2.0 / 3.0), "0.6667");
    EXPECT_EQ(FormatNumber(1e-12), "0");
}

}  // namespace
}  // namespace artpack
