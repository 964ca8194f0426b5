#pragma once
// The remote configuration of this build: answers from the copy the last launch downloaded (a cache file
// in the data directory) and downloads a newer copy in the background for the next launch, so values
// never change while the game runs.
#include <filesystem>
#include <string>

#include "platform/HttpClient.h"
#include "platform/RemoteConfig.h"

namespace platform {

class LocalRemoteConfig final : public RemoteConfig {
public:
    static constexpr const char* kCacheFileName = "remote-config.json";
    static constexpr const char* kServerPath = "/remote-config.json";

    // Reads the cache now. When `refreshUrl` is not empty (normally the build's server address plus
    // kServerPath) and `http` is given, starts downloading it.
    LocalRemoteConfig(std::filesystem::path dataDirectory, std::string refreshUrl, HttpClient* http);
    // A download that has already arrived is still written to the cache.
    ~LocalRemoteConfig() override;

    int GetInt(std::string_view key, int fallback) const override { return values_.GetInt(key, fallback); }
    float GetFloat(std::string_view key, float fallback) const override {
        return values_.GetFloat(key, fallback);
    }
    bool GetBool(std::string_view key, bool fallback) const override { return values_.GetBool(key, fallback); }

    // When the download has arrived: a JSON object replaces the cache file; anything else leaves it.
    void Poll() override;
    // A download was started and its outcome has not been handled by Poll() yet.
    bool IsRefreshPending() const { return refresh_.IsValid() && !handled_; }
    bool HasRefreshArrived() const { return refresh_.IsDone(); }

    const std::filesystem::path& CacheFile() const { return cacheFile_; }
    const RemoteValues& Values() const { return values_; }

private:
    void LoadCache();
    void FinishRefresh();

    std::filesystem::path cacheFile_;
    RemoteValues values_;
    HttpRequest refresh_;
    bool handled_ = false;
};

// Reads a JSON object of numbers and booleans; other entries are skipped. False when `text` is not a JSON
// object at all.
bool ParseRemoteValues(std::string_view text, RemoteValues& values, std::string& why);

}  // namespace platform
