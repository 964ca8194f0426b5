/*
 * Inspects and edits player saves from the command line, at two levels. The show command reads the
 * raw object graph and turns it into JSON without asking whether it is a player save, while check
 * and set go through PlayerSaveFile and so accept only what it loads. An edit runs in a fixed
 * order: load the record, change one member in memory, test that member against the game's limits,
 * then write the whole record back. Parsers report problems as text, with an empty string for
 * success, and the commands turn those into messages and exit codes. Text taken from files or
 * arguments is escaped through Printable before it is printed.
 */
#include "tools/savetool/SaveTool.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <system_error>
#include <variant>

#include "engine/base/Printable.h"
#include "game/data/PlayerSaveFile.h"
#include "platform/DataFiles.h"
#include "platform/nrbf/Reader.h"

namespace {

using json = nlohmann::ordered_json;

// 64 MiB (67,108,864 bytes), the size limit show hands to the file reader; check and set load
// through PlayerSaveFile and do not use it.
constexpr std::size_t kMaxShowBytes = 64u << 20;

// Printed to out for --help, and to err after a usage error.
const char* kUsage =
    "usage: flapstrike-save show FILE\n"
    "       flapstrike-save check FILE\n"
    "       flapstrike-save [--force] [--library NAME] set FILE FIELD VALUE\n"
    "       flapstrike-save --help\n"
    "\n"
    "show   prints the file's object graph as JSON, whatever it holds\n"
    "check  says whether the file loads as a player save, and why not\n"
    "set    changes one member and saves through the game's own writer\n"
    "\n"
    "FILE is a save, such as playerInfo.dat in the game's data folder, or a copy the game kept aside\n"
    "(playerInfo.dat.damaged-YYYYMMDD-HHMMSS) when a save did not load.\n"
    "FIELD is a PlayerData member (_playerCoins_, _language, ...) or _purchasedSkinList_.SKIN;\n"
    "dates are YYYY-MM-DDTHH:MM:SS, with a trailing Z for UTC. set refuses values the game cannot\n"
    "hold (a negative coin balance or high score, an unknown or empty skin) unless --force is given.\n"
    "--library NAME writes NAME into the file's library record; by default the file keeps its own.\n"
    "\n"
    "Text from a file is printed escaped: a backslash as \\\\, a control character as \\u00XX and a\n"
    "byte that is not UTF-8 as \\xXX, so no file can send raw bytes to the terminal (show's JSON\n"
    "then writes each backslash twice, as JSON does).\n";

using engine::Printable;

// A file operand that is a folder gets a message that says so, and where a save would be.
bool RefuseFolder(const std::string& file, std::ostream& err) {
    // With an error code instead of exceptions, a path that is missing or cannot be examined
    // answers false here, so the command goes on and its own file reading reports the problem.
    std::error_code ec;
    if (!std::filesystem::is_directory(file, ec)) return false;
    err << Printable(file) << ": is a directory, not a save file; the game's save in it is "
        << Printable((std::filesystem::path(file) / PlayerSaveFile::kFileName).string()) << "\n";
    return true;
}

// The fraction is padded to seven digits, so a fraction of 5 prints as .0000005. Only Utc gets the
// Z; a local time looks like an unspecified one here, which is why PrimitiveJson writes the kind
// beside this text.
std::string DateText(const nrbf::DateTime& d) {
    int y = 0, mo = 0, day = 0, h = 0, mi = 0, s = 0;
    std::int64_t fraction = 0;
    d.ToCivil(y, mo, day, h, mi, s, fraction);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld%s", y, mo, day, h, mi, s,
                  static_cast<long long>(fraction), d.kind == nrbf::DateTime::Utc ? "Z" : "");
    return text;
}

std::string_view KindName(std::uint8_t kind) {
    switch (kind) {
        case 0: return "Unspecified";
        case 1: return "Utc";
        case 2: return "Local";
        default: return "LocalAmbiguous";
    }
}

// Encodes one code point as UTF-8: the lead byte carries the top bits and the length, and each
// following byte carries six more bits under 0x80. U+20AC takes the three-byte branch: 0xE0 | 2 =
// E2, 0x80 | 0x02 = 82, 0x80 | 0x2C = AC. Nothing is validated here; the caller passes the result
// through Printable.
std::string Utf8(char32_t c) {
    std::string s;
    auto put = [&s](char32_t bits) { s += static_cast<char>(bits & 0xFF); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
    return s;
}

// Values that JSON has no type for become small objects whose key names the type, so a char cannot
// be mistaken for a string. A decimal stays text, which keeps its digits from being rounded to a
// double. The rest become plain JSON values.
json PrimitiveJson(const nrbf::Primitive& p) {
    return std::visit(
        [](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, char32_t>) {
                return {{"char", Printable(Utf8(v))}};
            } else if constexpr (std::is_same_v<T, nrbf::Decimal>) {
                return {{"decimal", Printable(v.text)}};
            } else if constexpr (std::is_same_v<T, nrbf::TimeSpan>) {
                return {{"timeSpanTicks", v.ticks}};
            } else if constexpr (std::is_same_v<T, nrbf::DateTime>) {
                // The raw ticks go out beside the readable date, so the stored number can be seen
                // without converting back.
                return {{"dateTime", DateText(v)}, {"kind", KindName(v.kind)}, {"ticks", v.ticks}};
            } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int8_t>) {
                return static_cast<int>(v);
            } else {
                return v;
            }
        },
        p);
}

// The text for a member's or element's declared type. Only a non-system class has a library id to
// show, as in "Class Name (library 2)".
std::string TypeText(const nrbf::TypeInfo& t) {
    switch (t.binaryType) {
        case nrbf::BinaryType::Primitive: return std::string(nrbf::PrimitiveTypeName(t.primitive));
        case nrbf::BinaryType::String: return "String";
        case nrbf::BinaryType::Object: return "Object";
        case nrbf::BinaryType::SystemClass: return "SystemClass " + Printable(t.className);
        case nrbf::BinaryType::Class:
            return "Class " + Printable(t.className) + " (library " + std::to_string(t.libraryId) + ")";
        case nrbf::BinaryType::ObjectArray: return "Object[]";
        case nrbf::BinaryType::StringArray: return "String[]";
        case nrbf::BinaryType::PrimitiveArray: return std::string(nrbf::PrimitiveTypeName(t.primitive)) + "[]";
    }
    return "?";
}

// Writes one slot of a class or array. Objects and references give only an id, to be looked up in
// the document's flat objects list, so this never recurses into the graph. A null `declared` means
// that the class record carried no member types.
json ValueJson(const nrbf::Value& v, const nrbf::TypeInfo* declared) {
    switch (v.kind) {
        case nrbf::Value::Kind::Null: return nullptr;
        case nrbf::Value::Kind::Object: return {{"object", v.id}};
        case nrbf::Value::Kind::Reference: return {{"ref", v.id}};
        case nrbf::Value::Kind::PrimitiveValue:
            break;
    }
    json value = PrimitiveJson(v.primitive);
    // The slot's declared type already tells what the number is, so it prints bare. The integer 5
    // in a primitive member prints as 5, but in an Object slot, or with no declared type, it
    // prints as an object with "boxed" naming the type and "value" holding 5.
    if (declared && declared->binaryType == nrbf::BinaryType::Primitive) return value;
    // A boxed value in an untyped slot names its own type.
    return {{"boxed", nrbf::PrimitiveTypeName(nrbf::PrimitiveTypeOf(v.primitive))}, {"value", value}};
}

std::string_view ArrayKindName(nrbf::ArrayKind k) {
    switch (k) {
        case nrbf::ArrayKind::Single: return "Single";
        case nrbf::ArrayKind::Jagged: return "Jagged";
        case nrbf::ArrayKind::Rectangular: return "Rectangular";
        case nrbf::ArrayKind::SingleOffset: return "SingleOffset";
        case nrbf::ArrayKind::JaggedOffset: return "JaggedOffset";
        case nrbf::ArrayKind::RectangularOffset: return "RectangularOffset";
    }
    return "?";
}

// Flat: every object once, by id, so deep graphs print without recursion.
json GraphJson(const nrbf::ReadResult& read) {
    const nrbf::Graph& g = read.graph;
    // json is the ordered variant here, so the keys print in the order they are assigned below.
    json doc;
    doc["header"] = {{"rootId", g.rootId}, {"headerId", g.headerId}, {"version", std::to_string(g.majorVersion) + "." + std::to_string(g.minorVersion)}};
    doc["records"] = read.records;
    doc["trailingBytes"] = read.trailingBytes;
    json libraries = json::array();
    for (const nrbf::Library& l : g.libraries()) libraries.push_back({{"id", l.id}, {"name", Printable(l.name)}});
    doc["libraries"] = std::move(libraries);
    json objects = json::array();
    for (const nrbf::Object& o : g.objects()) {
        json entry = {{"id", o.id}};
        switch (o.kind) {
            case nrbf::ObjectKind::String:
                entry["kind"] = "string";
                entry["value"] = Printable(o.text);
                break;
            case nrbf::ObjectKind::Class: {
                // The layout's memberNames, and memberTypes when it is typed, run parallel to
                // o.values; the loop below indexes them with the same i.
                const nrbf::ClassLayout& layout = *g.LayoutOf(o);
                entry["kind"] = "class";
                entry["class"] = Printable(layout.name);
                // System classes print null because they belong to no library record of the file.
                entry["library"] = layout.system ? json(nullptr) : json(Printable(g.LibraryName(o)));
                json members = json::array();
                for (std::size_t i = 0; i < o.values.size(); ++i) {
                    // An untyped layout has no memberTypes to index, so the type prints as null
                    // and ValueJson labels any primitive as boxed.
                    const nrbf::TypeInfo* type = layout.typed ? &layout.memberTypes[i] : nullptr;
                    members.push_back({{"name", Printable(layout.memberNames[i])},
                                       {"type", type ? json(TypeText(*type)) : json(nullptr)},
                                       {"value", ValueJson(o.values[i], type)}});
                }
                entry["members"] = std::move(members);
                break;
            }
            case nrbf::ObjectKind::Array: {
                entry["kind"] = "array";
                entry["record"] = nrbf::RecordTypeName(static_cast<std::uint8_t>(o.arrayRecord));
                entry["arrayKind"] = ArrayKindName(o.arrayKind);
                entry["lengths"] = o.lengths;
                if (!o.lowerBounds.empty()) entry["lowerBounds"] = o.lowerBounds;
                entry["elementType"] = TypeText(o.elementType);
                json elements = json::array();
                // All elements share the array's one element type, so an Object[] labels each
                // primitive as boxed, while a primitive array prints bare numbers.
                for (const nrbf::Value& v : o.values) elements.push_back(ValueJson(v, &o.elementType));
                entry["elements"] = std::move(elements);
                break;
            }
        }
        objects.push_back(std::move(entry));
    }
    doc["objects"] = std::move(objects);
    return doc;
}

// Needs only a readable object graph, so it also works on a file that check rejects. Nothing
// reaches out until the whole graph has been read; failures go to err with the byte offset where
// reading stopped.
int Show(const std::string& file, std::ostream& out, std::ostream& err) {
    if (RefuseFolder(file, err)) return 1;
    const platform::FileBytes read = platform::ReadFileBytes(file, kMaxShowBytes);
    if (read.status != platform::FileBytes::Status::Ok) {
        err << Printable(read.error) << "\n";
        return 1;
    }
    nrbf::ReadOptions options;
    // Bytes after the end of the graph are not an error for show; their count appears as
    // trailingBytes in the document.
    options.allowTrailingBytes = true;
    const nrbf::ReadResult graph = nrbf::Read(read.bytes, options);
    if (!graph.ok()) {
        err << Printable(file) << ": " << nrbf::ReadErrorName(graph.error) << ": " << Printable(graph.reason)
            << " (at byte " << graph.offset << ")\n";
        return 1;
    }
    // Every string in the document went through Printable, so the dump holds no raw control bytes.
    out << GraphJson(graph).dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}

// The verdict is this command's result, so even "not a player save" goes to out; the exit code of
// 1 tells the two answers apart.
int Check(const std::string& file, std::ostream& out, std::ostream& err) {
    if (RefuseFolder(file, err)) return 1;
    const PlayerSaveFile::LoadResult result = PlayerSaveFile(file).Load();
    if (!result.ok()) {
        out << Printable(file) << ": not a player save: " << PlayerSaveFile::StatusName(result.status) << ": "
            << Printable(result.reason) << "\n";
        return 1;
    }
    out << Printable(file) << ": a player save (library " << Printable(result.libraryName) << ")\n";
    // A load can succeed and still leave a reason, which is passed on as a note without changing
    // the exit code.
    if (!result.reason.empty()) out << "note: " << Printable(result.reason) << "\n";
    return 0;
}

// Parses into long long first and then checks T's range, so "300" for a uint8_t is refused instead
// of wrapping to 44. The whole text must be consumed: "12x", an empty string, a leading space and
// a leading "+" all fail. On failure `out` keeps its old value.
template <class T>
bool ParseInteger(const std::string& text, T& out) {
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < std::numeric_limits<T>::min() ||
        v > std::numeric_limits<T>::max()) {
        return false;
    }
    out = static_cast<T>(v);
    return true;
}

// Matches exactly, so "True" and "yes" are refused, and `out` is left alone on failure.
bool ParseBool(const std::string& text, bool& out) {
    if (text == "true" || text == "1") {
        out = true;
    } else if (text == "false" || text == "0") {
        out = false;
    } else {
        return false;
    }
    return true;
}

// The date must have all seven parts, including the time. The separator is read as any character
// and checked afterwards, since sscanf has no simple way to accept either "T" or a space. Whether
// the numbers form a real date is left to FromCivil, whose answer is returned.
bool ParseDate(const std::string& text, nrbf::DateTime& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &s, &consumed) != 7 ||
        (sep != 'T' && sep != ' ')) {
        return false;
    }
    // sscanf does not count %n among its conversions, so 7 still means a full match, and
    // `consumed` marks where the seconds ended. Only "Z" may follow: a fraction such as ".5" is
    // refused, so a date copied from show must be cut back to whole seconds.
    const std::string rest = text.substr(static_cast<std::size_t>(consumed));
    if (!rest.empty() && rest != "Z") return false;
    // A Z makes the date Utc and its absence makes it Unspecified; a local kind cannot be entered.
    return nrbf::DateTime::FromCivil(y, mo, d, h, mi, s, out, rest == "Z" ? nrbf::DateTime::Utc : nrbf::DateTime::Unspecified);
}

// Parses one member's value from its text: empty on success, else what the member takes.
std::string ParseMember(const std::string& text, std::int32_t& out) {
    return ParseInteger(text, out) ? std::string() : "takes a 32-bit integer";
}
std::string ParseMember(const std::string& text, std::uint8_t& out) {
    return ParseInteger(text, out) ? std::string() : "takes 0 to 255";
}
std::string ParseMember(const std::string& text, bool& out) {
    return ParseBool(text, out) ? std::string() : "takes true or false";
}
// Any text is taken, even an empty one; for the selected skin, Unplayable does the narrowing
// later.
std::string ParseMember(const std::string& text, std::string& out) {
    out = text;
    return {};
}
std::string ParseMember(const std::string& text, nrbf::DateTime& out) {
    return ParseDate(text, out) ? std::string() : "takes a date YYYY-MM-DDTHH:MM:SS[Z]";
}
// The skin list is edited one skin at a time (FIELD.SKIN), never as a whole.
std::string ParseMember(const std::string&, PurchasedSkinList&) { return "is set one skin at a time: _purchasedSkinList_.SKIN true or false"; }

// Answers an empty string on success, else what is wrong.
std::string SetField(PlayerData& d, const std::string& field, const std::string& value) {
// Expands to one `if` per PlayerData member, comparing the field with the member's name and
// returning on a match. The member's C++ type picks the ParseMember overload, so a new member of
// another type needs its own overload before this compiles. For _playerCoins_ and "abc" the answer
// is "_playerCoins_ takes a 32-bit integer".
#define SAVETOOL_SET_MEMBER(Type, Member, StoreField)                      \
    if (field == #Member) {                                                \
        const std::string problem = ParseMember(value, d.Member);          \
        return problem.empty() ? problem : field + " " + problem;          \
    }
    PLAYER_DATA_MEMBERS(SAVETOOL_SET_MEMBER)
#undef SAVETOOL_SET_MEMBER
    const std::string prefix = "_purchasedSkinList_.";
    // The size test demands at least one character after the dot, so the bare prefix falls through
    // to the "no PlayerData member" answer.
    if (field.starts_with(prefix) && field.size() > prefix.size()) {
        bool owned = false;
        if (!ParseBool(value, owned)) return field + " takes true or false";
        const std::string skin = field.substr(prefix.size());
        // Updates the existing entry in place, which keeps the list's order and avoids adding the
        // same skin twice.
        for (auto& [key, ownedNow] : d._purchasedSkinList_) {
            if (key == skin) {
                ownedNow = owned;
                return {};
            }
        }
        // A skin not yet listed is appended even when the value is false, so it is then recorded
        // explicitly as not owned.
        d._purchasedSkinList_.emplace_back(skin, owned);
        return {};
    }
    return "no PlayerData member " + field;
}

// Compares the full name, case included, with the game's own skin table.
bool KnownSkin(std::string_view skin) {
    return std::any_of(kStartingSkinTable.begin(), kStartingSkinTable.end(),
                       [skin](const StartingSkin& known) { return known.name == skin; });
}

std::string SkinNames() {
    std::string names;
    for (const StartingSkin& skin : kStartingSkinTable) names += (names.empty() ? "" : ", ") + std::string(skin.name);
    return names;
}

// Why the game could not hold the edited record, or empty. The game itself never writes such values:
// balances are kept at 0 or above, scores start at 0, and the bird is drawn from one of its skins.
std::string Unplayable(const PlayerData& d, const std::string& field) {
    // Only the member being edited is judged. An odd value that the file already held elsewhere
    // does not block an unrelated edit, and that includes one written earlier with --force.
    if (field == "_playerCoins_" && d._playerCoins_ < 0) return "the game never lets the coin balance go below 0";
    if (field == "_highScore_" && d._highScore_ < 0) return "scores start at 0 and only grow";
    if (field == "_selectedSkin_" && d._selectedSkin_.empty()) return "the bird needs a skin to be drawn with";
    // The empty name was answered one line above, so this message always has a name to show.
    if (field == "_selectedSkin_" && !KnownSkin(d._selectedSkin_)) {
        return Printable(d._selectedSkin_) + " is not one of the game's skins (" + SkinNames() + ")";
    }
    const std::string prefix = "_purchasedSkinList_.";
    // SetField has already accepted the field, so at least one character follows the prefix. The
    // value plays no part: setting an unknown skin to false is refused as well.
    if (field.starts_with(prefix) && !KnownSkin(std::string_view(field).substr(prefix.size()))) {
        return Printable(field.substr(prefix.size())) + " is not one of the game's skins (" + SkinNames() + ")";
    }
    return {};
}

// What the options before the command mean for Set. `library` is a pointer so that "not given"
// (null, keep the file's own name) differs from a name that was given, even an empty one. It is
// not owned and must outlive the call.
struct SetOptions {
    bool force = false;
    const std::string* library = nullptr;
};

// The file is written only in the last step, so each earlier return leaves it as it was. Exit code
// 1 means that the file did not load or could not be saved; 2 means that the field or value was
// refused.
int Set(const std::string& file, const std::string& field, const std::string& value, const SetOptions& options,
        std::ostream& out, std::ostream& err) {
    if (RefuseFolder(file, err)) return 1;
    const PlayerSaveFile save(file);
    PlayerSaveFile::LoadResult loaded = save.Load();
    if (!loaded.ok()) {
        err << Printable(file) << ": not edited, it does not load as a player save: "
            << PlayerSaveFile::StatusName(loaded.status) << ": " << Printable(loaded.reason) << "\n";
        return 1;
    }
    // Comes before the --force check, so force cannot push through an unknown field or text that
    // does not parse; there would be no value to write.
    if (const std::string problem = SetField(loaded.data, field, value); !problem.empty()) {
        err << Printable(problem) << "\n";
        return 2;
    }
    if (const std::string why = Unplayable(loaded.data, field); !why.empty() && !options.force) {
        // `why` is printed as it is because Unplayable has already escaped the names in it; a
        // second Printable would double their backslashes.
        err << Printable(file) << ": not edited, " << Printable(field) << " = " << Printable(value) << " is refused: " << why
            << "; --force writes it anyway\n";
        return 2;
    }
    // Writes the whole record, not just the changed member. Unless --library was given, the
    // library name read at load is handed back so that the file keeps it.
    const PlayerSaveFile::SaveResult saved =
        save.Save(loaded.data, options.library ? *options.library : loaded.libraryName);
    if (!saved.ok) {
        err << Printable(file) << ": not saved, the previous file is unchanged: " << Printable(saved.reason) << "\n";
        return 1;
    }
    out << Printable(file) << ": " << Printable(field) << " = " << Printable(value) << "\n";
    return 0;
}

}  // namespace

// Parses the options, then dispatches on both the command word and the exact operand count;
// anything that does not fit ends in the usage text and 2.
int RunSaveTool(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args;
    // Lives in this function because options.library points to it until Set returns.
    std::string library;
    SetOptions options;
    // Options come before the command; after it everything is an operand, so a value may begin
    // with a dash (a negative number).
    std::size_t i = 0;
    for (; i < argsIn.size() && argsIn[i].starts_with("-"); ++i) {
        const std::string& option = argsIn[i];
        if (option == "--help" || option == "-h") {
            // Ends at once, so whatever follows --help is not looked at, while a bad option before
            // it has already been reported.
            out << kUsage;
            return 0;
        }
        if (option == "--force") {
            options.force = true;
        } else if (option == "--library") {
            if (i + 1 == argsIn.size()) {
                err << "flapstrike-save: --library needs a NAME\n" << kUsage;
                return 2;
            }
            // Takes the next argument whatever it looks like, so NAME may begin with a dash, and
            // steps past it so that the loop does not read it as an option.
            library = argsIn[++i];
            options.library = &library;
        } else {
            err << "flapstrike-save: unknown option " << Printable(option) << "\n" << kUsage;
            return 2;
        }
    }
    // i now stands at the command, or at the end if there were only options; args is then empty
    // and the usage text follows.
    args.assign(argsIn.begin() + static_cast<std::ptrdiff_t>(i), argsIn.end());
    if (args.size() == 2 && args[0] == "show") return Show(args[1], out, err);
    if (args.size() == 2 && args[0] == "check") return Check(args[1], out, err);
    // Only set receives the options; show and check accept them on the command line but run the
    // same with or without them.
    if (args.size() == 4 && args[0] == "set") return Set(args[1], args[2], args[3], options, out, err);
    err << kUsage;
    return 2;
}
