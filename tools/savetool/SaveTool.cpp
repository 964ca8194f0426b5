#include "tools/savetool/SaveTool.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <variant>

#include "game/data/PlayerSaveFile.h"
#include "game/data/nrbf/Reader.h"

namespace {

using json = nlohmann::ordered_json;

constexpr std::size_t kMaxShowBytes = 64u << 20;

const char* kUsage =
    "usage: flapstrike-save show FILE\n"
    "       flapstrike-save check FILE\n"
    "       flapstrike-save [--library NAME] set FILE FIELD VALUE\n"
    "FIELD is a PlayerData member (_playerCoins_, _language, ...) or _purchasedSkinList_.SKIN;\n"
    "dates are YYYY-MM-DDTHH:MM:SS, with a trailing Z for UTC.\n";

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

std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

json PrimitiveJson(const nrbf::Primitive& p) {
    return std::visit(
        [](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, char32_t>) {
                return {{"char", Utf8(v)}};
            } else if constexpr (std::is_same_v<T, nrbf::Decimal>) {
                return {{"decimal", v.text}};
            } else if constexpr (std::is_same_v<T, nrbf::TimeSpan>) {
                return {{"timeSpanTicks", v.ticks}};
            } else if constexpr (std::is_same_v<T, nrbf::DateTime>) {
                return {{"dateTime", DateText(v)}, {"kind", KindName(v.kind)}, {"ticks", v.ticks}};
            } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int8_t>) {
                return static_cast<int>(v);
            } else {
                return v;
            }
        },
        p);
}

std::string TypeText(const nrbf::TypeInfo& t) {
    switch (t.binaryType) {
        case nrbf::BinaryType::Primitive: return std::string(nrbf::PrimitiveTypeName(t.primitive));
        case nrbf::BinaryType::String: return "String";
        case nrbf::BinaryType::Object: return "Object";
        case nrbf::BinaryType::SystemClass: return "SystemClass " + t.className;
        case nrbf::BinaryType::Class: return "Class " + t.className + " (library " + std::to_string(t.libraryId) + ")";
        case nrbf::BinaryType::ObjectArray: return "Object[]";
        case nrbf::BinaryType::StringArray: return "String[]";
        case nrbf::BinaryType::PrimitiveArray: return std::string(nrbf::PrimitiveTypeName(t.primitive)) + "[]";
    }
    return "?";
}

json ValueJson(const nrbf::Value& v, const nrbf::TypeInfo* declared) {
    switch (v.kind) {
        case nrbf::Value::Kind::Null: return nullptr;
        case nrbf::Value::Kind::Object: return {{"object", v.id}};
        case nrbf::Value::Kind::Reference: return {{"ref", v.id}};
        case nrbf::Value::Kind::PrimitiveValue:
            break;
    }
    json value = PrimitiveJson(v.primitive);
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
    json doc;
    doc["header"] = {{"rootId", g.rootId}, {"headerId", g.headerId}, {"version", std::to_string(g.majorVersion) + "." + std::to_string(g.minorVersion)}};
    doc["records"] = read.records;
    doc["trailingBytes"] = read.trailingBytes;
    json libraries = json::array();
    for (const nrbf::Library& l : g.libraries()) libraries.push_back({{"id", l.id}, {"name", l.name}});
    doc["libraries"] = std::move(libraries);
    json objects = json::array();
    for (const nrbf::Object& o : g.objects()) {
        json entry = {{"id", o.id}};
        switch (o.kind) {
            case nrbf::ObjectKind::String:
                entry["kind"] = "string";
                entry["value"] = o.text;
                break;
            case nrbf::ObjectKind::Class: {
                const nrbf::ClassLayout& layout = *g.LayoutOf(o);
                entry["kind"] = "class";
                entry["class"] = layout.name;
                entry["library"] = layout.system ? json(nullptr) : json(std::string(g.LibraryName(o)));
                json members = json::array();
                for (std::size_t i = 0; i < o.values.size(); ++i) {
                    const nrbf::TypeInfo* type = layout.typed ? &layout.memberTypes[i] : nullptr;
                    members.push_back({{"name", layout.memberNames[i]},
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

int Show(const std::string& file, std::ostream& out, std::ostream& err) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err << file << ": cannot open\n";
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (bytes.size() > kMaxShowBytes) {
            err << file << ": larger than " << kMaxShowBytes << " bytes\n";
            return 1;
        }
    }
    nrbf::ReadOptions options;
    options.allowTrailingBytes = true;
    const nrbf::ReadResult read = nrbf::Read(bytes, options);
    if (!read.ok()) {
        err << file << ": " << nrbf::ReadErrorName(read.error) << ": " << read.reason << " (at byte " << read.offset << ")\n";
        return 1;
    }
    out << GraphJson(read).dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    return 0;
}

int Check(const std::string& file, std::ostream& out) {
    const PlayerSaveFile::LoadResult result = PlayerSaveFile(file).Load();
    if (!result.ok()) {
        out << file << ": not a player save: " << PlayerSaveFile::StatusName(result.status) << ": " << result.reason << "\n";
        return 1;
    }
    out << file << ": a player save (library " << result.libraryName << ")\n";
    if (!result.reason.empty()) out << "note: " << result.reason << "\n";
    return 0;
}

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

bool ParseDate(const std::string& text, nrbf::DateTime& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &s, &consumed) != 7 ||
        (sep != 'T' && sep != ' ')) {
        return false;
    }
    const std::string rest = text.substr(static_cast<std::size_t>(consumed));
    if (!rest.empty() && rest != "Z") return false;
    return nrbf::DateTime::FromCivil(y, mo, d, h, mi, s, out, rest == "Z" ? nrbf::DateTime::Utc : nrbf::DateTime::Unspecified);
}

// Answers an empty string on success, else what is wrong.
std::string SetField(PlayerData& d, const std::string& field, const std::string& value) {
    auto integer = [&](std::int32_t& target) {
        return ParseInteger(value, target) ? std::string() : field + " takes a 32-bit integer";
    };
    auto flag = [&](bool& target) { return ParseBool(value, target) ? std::string() : field + " takes true or false"; };
    if (field == "_highScore_") return integer(d._highScore_);
    if (field == "_deathCounter_") return integer(d._deathCounter_);
    if (field == "_playerCoins_") return integer(d._playerCoins_);
    if (field == "_increaseAdRateCounter_") {
        return ParseInteger(value, d._increaseAdRateCounter_) ? std::string() : field + " takes 0 to 255";
    }
    if (field == "_hasTutPlayed_") return flag(d._hasTutPlayed_);
    if (field == "_isSFXMuted_") return flag(d._isSFXMuted_);
    if (field == "_isMusicMuted_") return flag(d._isMusicMuted_);
    if (field == "_hasSeenConsentForm_") return flag(d._hasSeenConsentForm_);
    if (field == "_userPrivacyConsent_") return flag(d._userPrivacyConsent_);
    if (field == "_hasRequestedReview_") return flag(d._hasRequestedReview_);
    if (field == "_selectedSkin_") {
        d._selectedSkin_ = value;
        return {};
    }
    if (field == "_language") {
        d._language = value;
        return {};
    }
    if (field == "_roundsPlayed") return integer(d._roundsPlayed);
    if (field == "_gamesSinceDoubleCoins") return integer(d._gamesSinceDoubleCoins);
    if (field == "_lastDailyRewardClaim") {
        return ParseDate(value, d._lastDailyRewardClaim) ? std::string() : field + " takes a date YYYY-MM-DDTHH:MM:SS[Z]";
    }
    if (field == "_dailyRewardClaims") return integer(d._dailyRewardClaims);
    const std::string prefix = "_purchasedSkinList_.";
    if (field.starts_with(prefix) && field.size() > prefix.size()) {
        bool owned = false;
        if (!ParseBool(value, owned)) return field + " takes true or false";
        const std::string skin = field.substr(prefix.size());
        for (auto& [key, ownedNow] : d._purchasedSkinList_) {
            if (key == skin) {
                ownedNow = owned;
                return {};
            }
        }
        d._purchasedSkinList_.emplace_back(skin, owned);
        return {};
    }
    return "no PlayerData member " + field;
}

int Set(const std::string& file, const std::string& field, const std::string& value, const std::string* library,
        std::ostream& out, std::ostream& err) {
    const PlayerSaveFile save(file);
    PlayerSaveFile::LoadResult loaded = save.Load();
    if (!loaded.ok()) {
        err << file << ": not edited, it does not load as a player save: " << PlayerSaveFile::StatusName(loaded.status)
            << ": " << loaded.reason << "\n";
        return 1;
    }
    if (const std::string problem = SetField(loaded.data, field, value); !problem.empty()) {
        err << problem << "\n";
        return 2;
    }
    const PlayerSaveFile::SaveResult saved = save.Save(loaded.data, library ? *library : loaded.libraryName);
    if (!saved.ok) {
        err << file << ": not saved, the previous file is unchanged: " << saved.reason << "\n";
        return 1;
    }
    out << file << ": " << field << " = " << value << "\n";
    return 0;
}

}  // namespace

int RunSaveTool(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = argsIn;
    std::string library;
    bool hasLibrary = false;
    if (args.size() >= 2 && args[0] == "--library") {
        library = args[1];
        hasLibrary = true;
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() == 2 && args[0] == "show") return Show(args[1], out, err);
    if (args.size() == 2 && args[0] == "check") return Check(args[1], out);
    if (args.size() == 4 && args[0] == "set") return Set(args[1], args[2], args[3], hasLibrary ? &library : nullptr, out, err);
    err << kUsage;
    return 2;
}
