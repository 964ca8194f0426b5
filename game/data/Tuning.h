#pragma once
// The tuning values in force: those of the one RemoteSettingsManager, or, before it exists (a game
// scene started on its own, tests), the same lookups made on the spot.
class RemoteSettingsManager;

namespace tuning {
const RemoteSettingsManager& Current();
}
