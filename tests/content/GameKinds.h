#pragma once
// The game's own component kinds that the scene files place themselves (every other game
// component is added by code). The content check finds each on its object in the scene file; the
// kinds check makes sure the game registers it, so the scene loader never drops one.
#include <string_view>

namespace content {

struct PlacedKind {
    std::string_view scene;
    std::string_view object;  // first object of that name in the scene file
    std::string_view kind;
};

inline constexpr PlacedKind kPlacedGameKinds[] = {
    {"Title", "RemoteSettings", "RemoteSettingsManager"},
    {"Title", "Loader", "LoadingScript"},
    {"Game", "RemoteSettings", "RemoteSettingsManager"},
    {"Game", "DataController", "EntryD"},
    {"Game", "MusicPlayer", "MusicPlayer"},
    {"Game", "TranslationManager", "TranslationManager"},
    {"Game", "KillZoneBottom", "Barriers_"},
    {"Game", "KillZoneLeft", "Barriers_"},
    {"Game", "KillZoneRight", "Barriers_"},
    {"Game", "RightSide", "PlayerColliderScriptRight"},
    {"Game", "LeftSide", "PlayerColliderScriptLeft"},
    {"Game", "CloseDoubleCoinsButton", "CloseDoubleCoinsButtonScript"},
    {"Game", "Main Camera", "EntryC"},
    {"Game", "ComfortSettingsCanvas", "ComfortSettingsPage"},
    {"Game", "SoundCues", "SoundCues"},
};

// Kinds the scenes already place but the game has not written yet; the kinds check skips them and
// says so. Strike a kind off when it is registered (empty: every placed kind must be registered).
inline constexpr std::string_view kNotYetWritten[] = {""};

}  // namespace content
