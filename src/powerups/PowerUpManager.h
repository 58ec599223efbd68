// The power-ups of one level: unlocking what is due when play starts, using a power-up by tap (every
// eligible building at once) or by dragging it onto one building, and resetting a cooldown with a
// rewarded video. The power bar on screen and the simulator's power actions both go through here.
//
// One lives on the level's power-up object (PowerUpsFeature makes it for every level).
#pragma once

#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Object.h"
#include "powerups/PowerUpData.h"
#include "util/SingletonMB.h"

namespace lf {

class Building;

// A use of a power-up: the buildings it was played on, in registry order.
struct PowerUseReport {
    PowerUpType type = PowerUpType::UNKNOWN;
    std::string powerId;
    bool byDrag = false;
    std::vector<int> buildingIds;
};

enum class PowerUseResult {
    Used,
    Locked,       // not unlocked by the tuning at the current level (or power-ups are off)
    CoolingDown,  // the cooldown runs: the video reset was offered instead
    NoTarget,     // no building may take it (nothing is used)
    DragOff,      // a drop while the tuning takes taps instead of drags
    TapOff,       // a tap while the tuning takes drags instead of taps
    NotPlaying,   // no level in play
    NotEligible,  // dropped on a building it may not be played on (or on none)
    Unknown,      // no such power-up in the registry
};
const char* PowerUseResultName(PowerUseResult result);

class PowerUpManager : public SingletonMB<PowerUpManager> {
public:
    static constexpr const char* kTypeName = "PowerUpManager";

    // Every use, every refused use, and every power-up unlocked at a play start (static: the
    // simulator and the screens listen across levels).
    static inline Event<const PowerUseReport&> PowerUsed;
    static inline Event<PowerUpType, PowerUseResult> PowerRefused;
    static inline Event<const std::vector<PowerUpData*>&> PowerUnlocked;
    // A cooldown was reset by a rewarded video (the power-up, whether the video was watched).
    static inline Event<const PowerUpData&, bool> TimerReset;

    // Play start: unlocks what is due at the level's campaign progress. The tutorials of the power-ups
    // are not shown while power-ups are on (the tutorial screen refuses them), so none is requested.
    void OnLevelStarted();
    // Power-ups newly unlocked by the last play start.
    const std::vector<PowerUpData*>& UnlockedAtStart() const { return _unlockedAtStart; }

    // ---- use ---------------------------------------------------------------------------------------
    // A tap on the power-up's button: strikes every eligible building, or offers the video reset while
    // it cools down.
    PowerUseResult Tap(PowerUpType type);
    // Dragging: allowed while drag use is on (UseClickInsteadOfDragDrop off) and the power-up is ready.
    static bool CanDrag();
    static bool CanUse(const PowerUpData& data);
    // Begin: every building shows whether it may take the power-up.
    bool BeginDrag(PowerUpType type);
    // The finger is over this building (or none): an eligible one becomes the target and is marked.
    void DragOver(Building* building);
    // Lifted over this building (or none): plays the power-up on it when eligible. Every mark is cleared.
    PowerUseResult EndDrag(Building* building);
    // The drag stopped without a drop (the handler went away).
    void CancelDrag();
    Building* DragTarget() const { return _dragTarget.Get(); }
    // A drop in one call, as the simulator's power action with a building does it.
    PowerUseResult Drop(PowerUpType type, Building* building);

    // Shows a rewarded video; on success the cooldown ends. "power_bought" is sent either way.
    void OfferVideoReset(const PowerUpData& data);

    // Tests and the simulator between runs.
    static void ResetListeners();

    void OnDestroySpecific() override;

private:
    void Use(const PowerUpData& data, std::vector<Building*> struck, bool byDrag);
    void ClearMarks();
    PowerUseResult Refuse(PowerUpType type, PowerUseResult why);

    std::vector<PowerUpData*> _unlockedAtStart;
    PowerUpData* _dragging = nullptr;
    Ref<Building> _dragTarget;
};

}  // namespace lf
