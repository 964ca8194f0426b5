/*
 * Turns a PlayerData record into the bytes of a .NET binary-serialised object graph and back, and
 * reads and writes those bytes at one path. Saving runs from Save through Encode, which has
 * BuildGraph lay out the objects, to the file write; loading runs from Load through Decode, where
 * RecordReader checks and copies the members out of the parsed graph. Both directions expand the
 * same PLAYER_DATA_MEMBERS list, so member names and types agree between them. Failures come back
 * as a status or flag with a reason text, and a load with an unexpected set of skins still
 * succeeds and lists the differences.
 */
#include "game/data/PlayerSaveFile.h"

#include <unordered_set>
#include <variant>

#include "platform/DataFiles.h"
#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"

namespace {

using nrbf::BinaryType;
using nrbf::PrimitiveType;
using nrbf::TypeInfo;
using nrbf::Value;

// The standard library's generic dictionary in its serialised form: the class names as the standard
// library records them, so other readers of the format take the map for what it is.
constexpr std::string_view kDictionaryClass =
    "System.Collections.Generic.Dictionary`2[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089],[System.Boolean, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";
constexpr std::string_view kComparerClass =
    "System.Collections.Generic.GenericEqualityComparer`1[[System.String, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
// The array member of the dictionary is typed with this name plus "[]", while the array's element
// type and the pair objects use it bare.
constexpr std::string_view kPairClass =
    "System.Collections.Generic.KeyValuePair`2[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089],[System.Boolean, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";

// Ids as the reference serializer hands them out: one counter for objects and libraries, assigned
// when an object is first met; value types (the key/value pairs) take the negated next number.
constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kLibraryId = 2;
// The record's reference members (the skin map, the strings) follow in member order, then the
// skin map's own objects.
constexpr std::int32_t kFirstMemberObjectId = 3;

// The dictionary stores its bucket count; a dictionary filled by adding keys one by one from empty
// grows 3, 7, 17, 37, ... (the runtime's prime table, doubling and taking the next prime).
std::int32_t DictionaryHashSize(std::size_t count) {
    // Must stay in ascending order, because getPrime returns the first entry that is large enough.
    // With the 14 starting skins the size goes 3, then 7 (first entry from 6 up), then 17 (first
    // from 14 up), and 17 is what the file records.
    static constexpr std::int32_t kPrimes[] = {
        3, 7, 11, 17, 23, 29, 37, 47, 59, 71, 89, 107, 131, 163, 197, 239, 293, 353, 431, 521, 631, 761, 919,
        1103, 1327, 1597, 1931, 2333, 2801, 3371, 4049, 4861, 5839, 7013, 8419, 10103, 12143, 14591, 17519,
        21023, 25229, 30293, 36353, 43627, 52361, 62851, 75431, 90523, 108631, 130363, 156437, 187751, 225307,
        270371, 324449, 389357, 467237, 560689, 672827, 807403, 968897, 1162687, 1395263, 1674319, 2009191,
        2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
    // Trial division by odd numbers up to the square root. The 64-bit type keeps d * d from
    // overflowing for candidates near the 32-bit limit.
    auto isPrime = [](std::int64_t n) {
        if (n % 2 == 0) return n == 2;
        for (std::int64_t d = 3; d * d <= n; d += 2) {
            if (n % d == 0) return false;
        }
        return true;
    };
    // Smallest table entry not below min, or past the end of the table the next odd prime found by
    // search.
    auto getPrime = [&](std::int64_t min) -> std::int64_t {
        for (const std::int32_t p : kPrimes) {
            if (p >= min) return p;
        }
        // Setting the low bit starts the search on an odd number, so a step of 2 skips the even
        // ones. Primes that are one more than a multiple of 101 are passed over too, which affects
        // the resulting size.
        for (std::int64_t i = min | 1; i < 0x7FFFFFFF; i += 2) {
            if (isPrime(i) && (i - 1) % 101 != 0) return i;
        }
        return min;
    };
    // An empty map has no buckets. SkinMap relies on this zero: it accepts a dictionary without
    // pairs only when the hash size is 0.
    if (count == 0) return 0;
    std::int64_t size = getPrime(0);
    while (size < static_cast<std::int64_t>(count) && size < 0x7FEFFFFD) size = getPrime(2 * size);
    // The loop works in 64 bits so that doubling cannot wrap; the file's field is a 32-bit
    // integer.
    return static_cast<std::int32_t>(size);
}

// The file's type of each kind of member.
TypeInfo FileType(const std::int32_t&) { return TypeInfo::Of(PrimitiveType::Int32); }
// Only the parameter's static type matters in these overloads; the value is never read. A member
// of a new type in PLAYER_DATA_MEMBERS needs an overload here and a matching Read in RecordReader.
TypeInfo FileType(const std::uint8_t&) { return TypeInfo::Of(PrimitiveType::Byte); }
TypeInfo FileType(const bool&) { return TypeInfo::Of(PrimitiveType::Boolean); }
TypeInfo FileType(const nrbf::DateTime&) { return TypeInfo::Of(PrimitiveType::DateTime); }
TypeInfo FileType(const std::string&) { return TypeInfo::Of(BinaryType::String); }
// The dictionary is declared as a system class, so its type carries no library id, unlike the
// PlayerData class itself.
TypeInfo FileType(const PurchasedSkinList&) { return TypeInfo::SystemClass(std::string(kDictionaryClass)); }

// The record's member values: primitives inline, the skin map and the strings as objects of their
// own with ids handed out in member order.
struct MemberValues {
    std::vector<Value> values;
    // Id and text of each string member, kept until the record has been added to the graph. The
    // pointers lead into the PlayerData being saved, which must outlive this object.
    std::vector<std::pair<std::int32_t, const std::string*>> strings;
    // Stays 0 until the skin map member is added; BuildGraph then uses it as the id of the
    // dictionary object.
    std::int32_t dictionaryId = 0;
    // Next unused object id. In the present member order the skin map takes 3, the selected skin 4
    // and the language 5, which leaves 6 for the first of the dictionary's own objects.
    std::int32_t nextId = kFirstMemberObjectId;

    template <class T>
    void Add(const T& primitive) {
        // Strings and the skin map never get here, since overload resolution prefers the
        // non-template functions below on an equal match.
        values.push_back(Value::Of(primitive));
    }
    void Add(const std::string& text) {
        strings.emplace_back(nextId, &text);
        values.push_back(Value::Inline(nextId++));
    }
    void Add(const PurchasedSkinList&) {
        // The map's contents are not needed yet: the record holds just a reference, and BuildGraph
        // fills in the object under this id later.
        dictionaryId = nextId++;
        values.push_back(Value::Ref(dictionaryId));
    }
};

// Adds the objects in the order record, strings, dictionary, comparer, pair array, then each pair
// followed by its key. The ids are worked out ahead, so an object can refer to one that is added
// after it.
nrbf::Graph BuildGraph(const PlayerData& d, std::string_view libraryName) {
    nrbf::Graph graph;
    graph.rootId = kRootId;
    graph.AddLibrary(kLibraryId, std::string(libraryName));

    nrbf::ClassLayout player;
    player.name = std::string(PlayerSaveFile::kClassName);
    player.libraryId = kLibraryId;
    MemberValues members;
// Name, type and value are appended together so the three lists stay index for index in step. The
// C++ member name becomes the name in the file, so renaming a member changes the format and Decode
// would report the old name's files as damaged.
#define PLAYER_SAVE_MEMBER(Type, Member, StoreField) \
    player.memberNames.emplace_back(#Member);        \
    player.memberTypes.push_back(FileType(d.Member)); \
    members.Add(d.Member);
    PLAYER_DATA_MEMBERS(PLAYER_SAVE_MEMBER)
#undef PLAYER_SAVE_MEMBER
    const std::size_t playerLayout = graph.AddLayout(std::move(player));
    // Moves out the value list alone; the string list and the id counter in members are still used
    // below.
    graph.AddClass(kRootId, playerLayout, std::move(members.values));
    for (const auto& [id, text] : members.strings) graph.AddString(id, *text);

    const std::int32_t comparerId = members.nextId;
    const std::int32_t pairArrayId = comparerId + 1;
    // Each pair takes two consecutive numbers, one for itself and one for its key. With the
    // comparer at 6 and the array at 7, the first pair is 8 with key 9, the second 10 with key 11,
    // and the last of 14 is 34 with key 35.
    const std::int32_t firstPairId = comparerId + 2;
    const TypeInfo int32 = TypeInfo::Of(PrimitiveType::Int32);
    const TypeInfo boolean = TypeInfo::Of(PrimitiveType::Boolean);
    const auto& skins = d._purchasedSkinList_;
    nrbf::ClassLayout dictionary;
    dictionary.name = std::string(kDictionaryClass);
    dictionary.system = true;
    // SkinMap looks these members up by the same names when loading.
    dictionary.memberNames = {"Version", "Comparer", "HashSize", "KeyValuePairs"};
    dictionary.memberTypes = {int32, TypeInfo::SystemClass(std::string(kComparerClass)), int32,
                              TypeInfo::SystemClass(std::string(kPairClass) + "[]")};
    // The version counts changes; a dictionary built by adding each key once has one per key.
    graph.AddClass(members.dictionaryId, graph.AddLayout(std::move(dictionary)),
                   {Value::Of(static_cast<std::int32_t>(skins.size())), Value::Ref(comparerId),
                    Value::Of(DictionaryHashSize(skins.size())), Value::Ref(pairArrayId)});

    nrbf::ClassLayout comparer;
    comparer.name = std::string(kComparerClass);
    comparer.system = true;
    // The comparer has no members of its own; on load just the presence of the dictionary's
    // Comparer member is checked.
    graph.AddClass(comparerId, graph.AddLayout(std::move(comparer)), {});

    nrbf::ClassLayout pair;
    pair.name = std::string(kPairClass);
    pair.system = true;
    pair.memberNames = {"key", "value"};
    pair.memberTypes = {TypeInfo::Of(BinaryType::String), boolean};
    const std::size_t pairLayout = graph.AddLayout(std::move(pair));

    std::vector<Value> elements;
    elements.reserve(skins.size());
    for (std::size_t i = 0; i < skins.size(); ++i) {
        // These negated ids must equal the ones given to the pairs in the loop below, or the array
        // would point at objects that do not exist.
        elements.push_back(Value::Inline(-static_cast<std::int32_t>(firstPairId + 2 * i)));
    }
    // One dimension, whose length is the number of skins. An empty map still gets its array, with
    // length 0, which loads again as an empty map.
    graph.AddArray(pairArrayId, nrbf::RecordType::BinaryArray, nrbf::ArrayKind::Single,
                   {static_cast<std::int32_t>(skins.size())}, {}, TypeInfo::SystemClass(std::string(kPairClass)),
                   std::move(elements));
    for (std::size_t i = 0; i < skins.size(); ++i) {
        const auto pairId = static_cast<std::int32_t>(firstPairId + 2 * i);
        // The layout is shared by all pairs, so the class name and member names are registered
        // once and not per skin.
        graph.AddClass(-pairId, pairLayout, {Value::Inline(pairId + 1), Value::Of(skins[i].second)});
        graph.AddString(pairId + 1, skins[i].first);
    }
    return graph;
}

using LoadStatus = PlayerSaveFile::LoadStatus;
using LoadResult = PlayerSaveFile::LoadResult;

// The result's data is left as a fresh record, so a caller has to look at the status before using
// it.
LoadResult Failed(LoadStatus status, std::string reason) {
    LoadResult result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

// Reads the members of a decoded PlayerData record; the first problem ends the load.
class RecordReader {
public:
    // Keeps references only: the graph and the record must outlive the reader. SkinMap makes
    // further readers over the same graph for the dictionary and its entries.
    RecordReader(const nrbf::Graph& graph, const nrbf::Object& record) : graph_(graph), record_(record) {}

    const std::string& problem() const { return problem_; }

    template <class T>
    bool Primitive(std::string_view name, PrimitiveType type, T& out) {
        const Value* value = Find(name);
        if (!value) return false;
        // Both the type declared in the class layout and the type of the stored value have to
        // match. Where the layout gives no declaration, the value's own type decides. On a
        // mismatch out keeps its former content.
        const TypeInfo* declared = graph_.MemberType(record_, name);
        if ((declared && (declared->binaryType != BinaryType::Primitive || declared->primitive != type)) ||
            !value->isPrimitive() || nrbf::PrimitiveTypeOf(value->primitive) != type) {
            return Problem("member " + std::string(name) + " is not of type " + std::string(nrbf::PrimitiveTypeName(type)));
        }
        // Throws if T is not the alternative held, so T and the type argument must be passed as a
        // matching pair, as the Read overloads do.
        out = std::get<T>(value->primitive);
        return true;
    }

    // One member of the record, read as its kind of member is stored.
    bool Read(std::string_view name, std::int32_t& out) { return Primitive(name, PrimitiveType::Int32, out); }
    // The overload is picked by the type of the destination, which lets the member list in Decode
    // call Read the same way for each member.
    bool Read(std::string_view name, std::uint8_t& out) { return Primitive(name, PrimitiveType::Byte, out); }
    bool Read(std::string_view name, bool& out) { return Primitive(name, PrimitiveType::Boolean, out); }
    bool Read(std::string_view name, nrbf::DateTime& out) { return Primitive(name, PrimitiveType::DateTime, out); }
    bool Read(std::string_view name, std::string& out) { return String(name, out); }
    bool Read(std::string_view name, PurchasedSkinList& out) { return SkinMap(name, out); }

    bool String(std::string_view name, std::string& out) {
        const Value* value = Find(name);
        if (!value) return false;
        // A null string reads as empty: C++ strings have no null, and the game treats both alike.
        if (value->isNull()) {
            out.clear();
            return true;
        }
        // Handles a string given by id as well as one stored in place, since both are resolved
        // through the graph before the kind is checked.
        const nrbf::Object* object = graph_.Resolve(*value);
        if (!object || object->kind != nrbf::ObjectKind::String) {
            return Problem("member " + std::string(name) + " is not a string");
        }
        out = object->text;
        return true;
    }

    // Rebuilds the list in file order, refusing null or repeated keys. An error part way leaves
    // the entries read so far in out; Decode discards them by returning a new failed result.
    bool SkinMap(std::string_view name, PurchasedSkinList& out) {
        const Value* value = Find(name);
        if (!value) return false;
        if (value->isNull()) return Problem("the skin map " + std::string(name) + " is null");
        const nrbf::Object* dictionary = graph_.Resolve(*value);
        const std::string_view className = dictionary ? graph_.ClassName(*dictionary) : std::string_view();
        // Compares the parts of the class name that give the type arguments and not the whole
        // name, so another assembly name or version after them is accepted. A value that resolves
        // to nothing has an empty name and fails here, which protects the dereference below.
        if (!className.starts_with("System.Collections.Generic.Dictionary`2[[System.String,") ||
            className.find("],[System.Boolean,") == std::string_view::npos) {
            return Problem("member " + std::string(name) + " is not a dictionary of strings to booleans");
        }
        RecordReader fields(graph_, *dictionary);
        std::int32_t version = 0;
        std::int32_t hashSize = 0;
        // The version is checked for type and then dropped, and the comparer need only be present.
        // The nested reader records its own first problem, which is passed on with a prefix saying
        // where it arose.
        if (!fields.Primitive("Version", PrimitiveType::Int32, version) ||
            !fields.Primitive("HashSize", PrimitiveType::Int32, hashSize) || !fields.Find("Comparer")) {
            return Problem("the skin map: " + fields.problem());
        }
        if (hashSize < 0) return Problem("the skin map has a negative hash size");
        out.clear();
        // Asks the graph directly and not through Find, because an absent member is legitimate
        // here and must not be recorded as a problem.
        const Value* pairsValue = graph_.Member(*dictionary, "KeyValuePairs");
        // The runtime leaves the pairs out of a dictionary that never held a key.
        if (!pairsValue || pairsValue->isNull()) {
            if (hashSize == 0) return true;
            return Problem("the skin map has no key/value pairs");
        }
        const nrbf::Object* pairs = graph_.Resolve(*pairsValue);
        if (!pairs || pairs->kind != nrbf::ObjectKind::Array || pairs->lengths.size() != 1) {
            return Problem("the skin map's pairs are not an array");
        }
        std::unordered_set<std::string_view> seen;
        out.reserve(pairs->values.size());
        for (const Value& element : pairs->values) {
            // An entry may be a stored pair or a reference to one; either way it must resolve to a
            // class object.
            const nrbf::Object* pair = graph_.Resolve(element);
            if (!pair || pair->kind != nrbf::ObjectKind::Class) return Problem("a skin map entry is not a key/value pair");
            RecordReader entry(graph_, *pair);
            std::string key;
            bool owned = false;
            const Value* keyValue = entry.Find("key");
            if (!keyValue) return Problem("a skin map entry: " + entry.problem());
            // Has to come before the String call, which would turn a null key into an empty one
            // and let it into the list as a skin name.
            if (keyValue->isNull()) return Problem("a skin map key is null");
            if (!entry.String("key", key) || !entry.Primitive("value", PrimitiveType::Boolean, owned)) {
                return Problem("a skin map entry: " + entry.problem());
            }
            out.emplace_back(std::move(key), owned);
            // Inserted after the key has moved into out, so that the view refers to the string
            // that stays there and not to the local one, which is gone at the end of the turn.
            if (!seen.insert(out.back().first).second) {
                return Problem("the skin map holds " + out.back().first + " twice");
            }
        }
        // `seen` views strings inside `out`; the reserve above keeps them in place.
        return true;
    }

    // A missing member is recorded as a problem as a side effect, so callers can simply return
    // false on null. A member that is present but null gives a non-null pointer, and callers test
    // isNull for that.
    const Value* Find(std::string_view name) {
        const Value* value = graph_.Member(record_, name);
        if (!value) Problem("member " + std::string(name) + " is missing");
        return value;
    }

private:
    bool Problem(std::string text) {
        // Keeps the first text, which is the cause; later messages from callers do not replace it.
        // Returning false lets a check report and fail in one statement.
        if (problem_.empty()) problem_ = std::move(text);
        return false;
    }

    const nrbf::Graph& graph_;
    const nrbf::Object& record_;
    std::string problem_;
};

}  // namespace

PlayerSaveFile::PlayerSaveFile(std::filesystem::path path) : PlayerSaveFile(std::move(path), Options{}) {}

PlayerSaveFile::PlayerSaveFile(std::filesystem::path path, Options options)
    : path_(std::move(path)), options_(std::move(options)) {}

// Names from the starting table without the owned flags, in table order.
std::vector<std::string> PlayerSaveFile::StartingSkinNames() {
    std::vector<std::string> names;
    for (const StartingSkin& skin : kStartingSkinTable) names.emplace_back(skin.name);
    return names;
}

std::string_view PlayerSaveFile::StatusName(LoadStatus status) {
    switch (status) {
        case LoadStatus::Loaded: return "loaded";
        case LoadStatus::NoFile: return "no file";
        case LoadStatus::Unreadable: return "unreadable";
        case LoadStatus::Truncated: return "truncated";
        case LoadStatus::Foreign: return "foreign";
        case LoadStatus::Damaged: return "damaged";
        case LoadStatus::NotPlayerData: return "not PlayerData";
    }
    // Reached only by a value outside the listed statuses.
    return "?";
}

// On failure out is emptied, so partial output cannot be taken for a save; on success error is
// left as it was.
bool PlayerSaveFile::Encode(const PlayerData& data, std::string_view libraryName, std::vector<std::uint8_t>& out,
                            std::string& error) {
    const nrbf::WriteResult written = nrbf::Write(BuildGraph(data, libraryName), out);
    if (!written.ok) {
        error = written.reason;
        out.clear();
    }
    return written.ok;
}

PlayerSaveFile::LoadResult PlayerSaveFile::Decode(std::span<const std::uint8_t> bytes,
                                                  const std::vector<std::string>& expectedSkins) {
    // Bounds on what a damaged file can make the reader build: 65536 records, 65536 elements and
    // 64 levels. A map of 14 skins needs only a few dozen objects.
    nrbf::ReadOptions options;
    options.maxRecords = 1u << 16;
    options.maxElements = 1u << 16;
    options.maxDepth = 64;
    // The graph is whole at the message end; what follows cannot change it.
    options.allowTrailingBytes = true;
    nrbf::ReadResult read = nrbf::Read(bytes, options);
    if (!read.ok()) {
        // Data in another format, data cut short and data broken inside get different statuses;
        // any other read error counts as damaged.
        const LoadStatus status = read.error == nrbf::ReadError::NotNrbf    ? LoadStatus::Foreign
                                  : read.error == nrbf::ReadError::Truncated ? LoadStatus::Truncated
                                                                             : LoadStatus::Damaged;
        return Failed(status, read.reason + " (at byte " + std::to_string(read.offset) + ")");
    }
    const nrbf::Graph& graph = read.graph;
    const nrbf::Object& root = *graph.Root();
    if (root.kind != nrbf::ObjectKind::Class) {
        return Failed(LoadStatus::NotPlayerData, root.kind == nrbf::ObjectKind::String ? "the root is a string"
                                                                                       : "the root is an array");
    }
    // Only the class name must match. The library name is not compared but handed back in the
    // result, so a caller can pass it to Save and keep it in the file.
    if (graph.ClassName(root) != kClassName) {
        return Failed(LoadStatus::NotPlayerData, "the root is class " + std::string(graph.ClassName(root)) +
                                                     (graph.LibraryName(root).empty() ? std::string()
                                                                                      : " of " + std::string(graph.LibraryName(root))));
    }

    LoadResult result;
    PlayerData& d = result.data;
    RecordReader r(graph, root);
// Expands to one chain of && calls, which stops at the first member that cannot be read. Members
// are found by name, so their order in the file does not matter, but each listed one must be
// there: adding a member to the list makes files written before it fail as damaged.
#define PLAYER_LOAD_MEMBER(Type, Member, StoreField) && r.Read(#Member, d.Member)
    const bool ok = true PLAYER_DATA_MEMBERS(PLAYER_LOAD_MEMBER);
#undef PLAYER_LOAD_MEMBER
    if (!ok) return Failed(LoadStatus::Damaged, "PlayerData " + r.problem());

    // From here on the load has succeeded. Differences in the skins and trailing bytes only fill
    // the lists and the reason, so a non-empty reason does not mean failure.
    result.status = LoadStatus::Loaded;
    result.libraryName = std::string(graph.LibraryName(root));
    // Both sets hold views, into the loaded list and into expectedSkins, neither of which changes
    // while they are in use.
    std::unordered_set<std::string_view> inFile;
    for (const auto& [key, owned] : d._purchasedSkinList_) inFile.insert(key);
    const std::unordered_set<std::string_view> expected(expectedSkins.begin(), expectedSkins.end());
    for (const std::string& name : expectedSkins) {
        if (!inFile.count(name)) result.missingSkins.push_back(name);
    }
    for (const auto& [key, owned] : d._purchasedSkinList_) {
        if (!expected.count(key)) result.extraSkins.push_back(key);
    }
    auto join = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
        return text;
    };
    // Notes are joined with "; " only where one came before. A file without KingBirdSpriteSheet
    // and with 4 bytes left over gives "the skin map lacks KingBirdSpriteSheet; 4 bytes after the
    // message end were ignored".
    if (!result.missingSkins.empty()) result.reason += "the skin map lacks " + join(result.missingSkins);
    if (!result.extraSkins.empty()) {
        result.reason += (result.reason.empty() ? "" : "; ") + std::string("the skin map adds ") + join(result.extraSkins);
    }
    if (read.trailingBytes != 0) {
        result.reason += (result.reason.empty() ? "" : "; ") + std::to_string(read.trailingBytes) +
                         " bytes after the message end were ignored";
    }
    return result;
}

// A missing file has its own status, so a first launch can be told apart from a save that exists
// but cannot be read.
PlayerSaveFile::LoadResult PlayerSaveFile::Load() const {
    platform::FileBytes file = platform::ReadFileBytes(path_, options_.maxFileBytes);
    switch (file.status) {
        case platform::FileBytes::Status::Missing: return Failed(LoadStatus::NoFile, "no file at " + path_.string());
        case platform::FileBytes::Status::Unreadable: return Failed(LoadStatus::Unreadable, std::move(file.error));
        // Counts as damaged without any decoding; the limit comes from the options.
        case platform::FileBytes::Status::TooLarge:
            return Failed(LoadStatus::Damaged, "the file is " + std::to_string(file.size) + " bytes, far more than a save");
        case platform::FileBytes::Status::Ok: break;
    }
    return Decode(file.bytes, options_.expectedSkins);
}

PlayerSaveFile::SaveResult PlayerSaveFile::Save(const PlayerData& data) const {
    return Save(data, options_.libraryName);
}

// Takes the library name for this one save in place of the one in the options.
PlayerSaveFile::SaveResult PlayerSaveFile::Save(const PlayerData& data, std::string_view libraryName) const {
    SaveResult result;
    std::vector<std::uint8_t> bytes;
    // The whole file is encoded in memory first, so a record that cannot be encoded leaves the
    // existing save untouched.
    if (!Encode(data, libraryName, bytes, result.reason)) return result;

    if (!platform::WriteFileAtomically(path_, bytes, result.reason)) return result;
    // Set only after both steps have succeeded; the early returns carry the reason from the step
    // that failed.
    result.ok = true;
    return result;
}
