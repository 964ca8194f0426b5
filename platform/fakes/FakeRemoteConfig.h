/*
 * Test values go into a RemoteValues, so lookups follow the same type and range rules as any other
 * configuration built on it. Values and the lookup record are separate: clearing one leaves the
 * other as it was.
 */
#pragma once
// Remote configuration for tests: holds what the test sets and records every lookup in order.
#include <string>
#include <vector>

#include "platform/RemoteConfig.h"

namespace platform {

class FakeRemoteConfig final : public RemoteConfig {
public:
    // The type the caller asked for, which may differ from the type stored under the key.
    enum class LookupType { Int, Float, Bool };
    struct Lookup {
        std::string key;
        LookupType type;
        bool operator==(const Lookup&) const = default;
    };

    void Set(std::string key, RemoteValues::Value value) { values_.Set(std::move(key), value); }
    // Takes 64 bits so a test can store a number outside int range and see GetInt() answer the
    // fallback.
    void SetInt(std::string key, std::int64_t value) { values_.Set(std::move(key), value); }
    void SetFloat(std::string key, double value) { values_.Set(std::move(key), value); }
    void SetBool(std::string key, bool value) { values_.Set(std::move(key), value); }
    void Clear() { values_.Clear(); }

    int GetInt(std::string_view key, int fallback) const override;
    float GetFloat(std::string_view key, float fallback) const override;
    bool GetBool(std::string_view key, bool fallback) const override;

    const std::vector<Lookup>& Lookups() const { return lookups_; }
    void ClearLookups() { lookups_.clear(); }

private:
    RemoteValues values_;
    // Mutable because the lookups are const in the interface yet still have to record themselves.
    mutable std::vector<Lookup> lookups_;
};

}  // namespace platform
