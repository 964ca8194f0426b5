#pragma once
// Tuning values that can change without a new build. Lookups answer at once from what the service holds,
// with the caller's default for any key it does not hold (or holds with another type).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

class RemoteConfig {
public:
    virtual ~RemoteConfig() = default;
    virtual int GetInt(std::string_view key, int fallback) const = 0;
    virtual float GetFloat(std::string_view key, float fallback) const = 0;
    virtual bool GetBool(std::string_view key, bool fallback) const = 0;
    // Finishes background work on the main thread; call once per frame.
    virtual void Poll() {}
};

// The typed values a configuration holds, and the one set of rules for answering a lookup from them.
class RemoteValues {
public:
    using Value = std::variant<std::int64_t, double, bool>;

    void Set(std::string key, Value value) { values_[std::move(key)] = value; }
    void Clear() { values_.clear(); }
    bool Empty() const { return values_.empty(); }
    std::size_t Size() const { return values_.size(); }
    const std::map<std::string, Value, std::less<>>& All() const { return values_; }

    // An int lookup takes whole numbers within int range (40 and 40.0); a float lookup takes any
    // number; a bool lookup takes only true and false. Anything else answers the fallback.
    int GetInt(std::string_view key, int fallback) const;
    float GetFloat(std::string_view key, float fallback) const;
    bool GetBool(std::string_view key, bool fallback) const;

private:
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace platform
