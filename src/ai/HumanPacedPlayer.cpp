/*
 * Plays one side of a level through a single coroutine: Start launches ILoop, which ranks the
 * moves, picks one, waits out its gesture and hands it to Finish, so two moves never overlap. The
 * battle goes on during those waits, so level, buildings and ownership are looked at again after
 * them. Draws come from one generator in a fixed order, so a draw added, dropped or moved shifts
 * the later choices of a seeded run.
 */
#include "ai/HumanPacedPlayer.h"

#include <cmath>

#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/GameObject.h"
#include "platform/Time.h"

namespace lf {

namespace {

// Ground distance: height is left out, so offsets of 3 in x and 4 in z give 5 whatever the y
// values are.
float Distance(const Building* a, const Building* b) {
    const Vector3 d = a->position() - b->position();
    return std::sqrt(d.x * d.x + d.z * d.z);
}

// The human's generator must not replay the shared one's draws, which the bots use with the same seed.
constexpr int kSeedSalt = 0x48756d;

}  // namespace

// With these values a drag over 12 units takes 0.35 + 12 / 8 = 1.85 s, followed by a reaction of
// 1.2 to 2 s.
HumanPace HumanPace::Newcomer() {
    HumanPace p;
    p.firstLookMin = 3.0f, p.firstLookMax = 5.0f;
    p.reactionMin = 1.2f, p.reactionMax = 2.0f;
    p.dragSpeed = 8.0f;
    p.dragOverhead = 0.35f;
    p.swipeTime = 0.5f;
    p.secondBestChance = 0.3f;
    p.missChance = 0.1f;
    p.noCutSeconds = 20.0f;
    return p;
}

// The same 12 units take 0.15 + 12 / 16 = 0.9 s here.
HumanPace HumanPace::Regular() {
    HumanPace p;
    p.firstLookMin = 1.0f, p.firstLookMax = 2.0f;
    p.reactionMin = 0.45f, p.reactionMax = 0.85f;
    p.dragSpeed = 16.0f;
    p.dragOverhead = 0.15f;
    p.swipeTime = 0.25f;
    p.secondBestChance = 0.12f;
    p.missChance = 0.03f;
    p.noCutSeconds = 6.0f;
    return p;
}

void HumanPacedPlayer::Start() {
    StartRoutine(ILoop());
}

Routine HumanPacedPlayer::ILoop() {
    if (waitForPlayStart)
        co_await WaitUntil([] {
            LevelManager* level = LevelManager::Instance();
            return level && level->IsPlayStarted();
        });
    // Zero point of both noCutSeconds and firstMoveTime. The first look counts towards it: after a
    // look of 4 s a newcomer has 16 s without cuts left.
    startTime_ = Time::time();
    co_await Wait(rng_.Range(pace.firstLookMin, pace.firstLookMax));
    for (;;) {
        LevelManager* level = LevelManager::Instance();
        if (!level || level->GameFinished()) co_return;
        std::vector<AutoplayMove> moves = RankAutoplayMoves(team);
        if (Time::time() - startTime_ < pace.noCutSeconds)
            std::erase_if(moves, [](const AutoplayMove& m) { return m.kind == AutoplayMove::Kind::CUT; });
        if (!moves.empty()) {
            ++decisions;
            // With a single move the chance is not drawn at all, so the number of draws depends on
            // the list's length.
            const AutoplayMove& m =
                moves.size() > 1 && rng_.Value() < pace.secondBestChance ? moves[1] : moves[0];
            const AutoplayMove::Kind kind = m.kind;
            // Kept as Ref because a building may be gone when the gesture ends; both are tested
            // before Finish.
            Ref<Building> from = m.from, to = m.to;
            // The lower limit of 0.1 keeps a zero dragSpeed from dividing by zero.
            const float gesture =
                kind == AutoplayMove::Kind::LINK
                    ? pace.dragOverhead + Distance(m.from, m.to) / std::max(pace.dragSpeed, 0.1f)
                    : pace.swipeTime;
            co_await Wait(gesture);
            level = LevelManager::Instance();
            if (!level || level->GameFinished()) co_return;
            if (from && to) Finish(kind, from.Get(), to.Get());
        }
        // Also reached when no move was found, so an empty list is ranked again after a pause
        // instead of spinning.
        co_await Wait(rng_.Range(pace.reactionMin, pace.reactionMax));
    }
}

void HumanPacedPlayer::Finish(const AutoplayMove::Kind kind, Building* from, Building* to) {
    // The finger started on an own building; if that building changed hands meanwhile, nothing happens.
    if (from->team != team) return;
    const auto noteMove = [this] {
        if (firstMoveTime < 0) firstMoveTime = Time::time() - startTime_;
    };
    if (kind == AutoplayMove::Kind::CUT) {
        bool any = false;
        SwipeAcrossLink(team, from, to, &any);
        if (any) ++cutsMade, noteMove();
        return;
    }
    // Drawn after the drag's time has passed, so a miss costs the full gesture. Cuts have returned
    // above and cannot miss.
    if (rng_.Value() < pace.missChance) {
        ++missedDrags;
        return;
    }
    if (from->AttemptConnectTo(to)) {
        ++linksMade;
        noteMove();
    } else {
        ++linksRefused;
    }
}

// Compares with AutoplayModelName, so names are spelled in one place. An unknown name leaves `out`
// untouched.
bool ParseAutoplayModel(std::string_view name, AutoplayModel& out) {
    for (AutoplayModel m : {AutoplayModel::EXPERT, AutoplayModel::REGULAR, AutoplayModel::NEWCOMER})
        if (name == AutoplayModelName(m)) {
            out = m;
            return true;
        }
    return false;
}

const char* AutoplayModelName(AutoplayModel model) {
    switch (model) {
        case AutoplayModel::EXPERT:
            return "expert";
        case AutoplayModel::REGULAR:
            return "regular";
        case AutoplayModel::NEWCOMER:
            return "newcomer";
    }
    return "?";
}

Component* AddAutoplayPlayer(GameObject* object, AutoplayModel model, int seed) {
    if (model == AutoplayModel::EXPERT) return object->AddComponent<AutoplayPlayer>();
    HumanPacedPlayer* p = object->AddComponent<HumanPacedPlayer>();
    p->pace = model == AutoplayModel::NEWCOMER ? HumanPace::Newcomer() : HumanPace::Regular();
    // XOR with a constant keeps different seeds different.
    p->SetSeed(seed ^ kSeedSalt);
    return p;
}

// HumanPacedPlayer does not derive from AutoplayPlayer, so each type needs its own search.
bool HasAutoplayPlayer() {
    return GameObject::FindObjectOfType<AutoplayPlayer>() || GameObject::FindObjectOfType<HumanPacedPlayer>();
}

}  // namespace lf
