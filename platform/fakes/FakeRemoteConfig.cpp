/*
 * Notes the key and requested type of each lookup, then lets RemoteValues answer by its usual
 * rules. Recording comes first and does not depend on the outcome, so lookups that end in the
 * fallback are listed too.
 */
#include "platform/fakes/FakeRemoteConfig.h"

namespace platform {

int FakeRemoteConfig::GetInt(std::string_view key, int fallback) const {
    lookups_.push_back({std::string(key), LookupType::Int});
    return values_.GetInt(key, fallback);
}

float FakeRemoteConfig::GetFloat(std::string_view key, float fallback) const {
    lookups_.push_back({std::string(key), LookupType::Float});
    return values_.GetFloat(key, fallback);
}

bool FakeRemoteConfig::GetBool(std::string_view key, bool fallback) const {
    lookups_.push_back({std::string(key), LookupType::Bool});
    return values_.GetBool(key, fallback);
}

}  // namespace platform
