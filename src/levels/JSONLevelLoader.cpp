// Level building from a level document.
#include "levels/JSONLevelLoader.h"

#include <algorithm>
#include <cmath>

#include "ai/Bot.h"
#include "battle/BattlePrefabs.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "levels/LevelJsonCategory.h"
#include "platform/Colliders.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "services/Tuning.h"
#include "services/tuning/GoldenTowerConfig.h"
#include "services/tuning/BuildingSkinsConfig.h"


namespace lf {

// Picks a level text, parses it into a layout and instantiates what the layout lists.
// GenerateLevel runs the steps in an order that matters: the buildings come first, because the
// tower search tests its reach against them and the bots' steps name them by id. With bots to
// create, the work ends in a coroutine one frame later, which sends the built notice; without them
// the notice goes out at once. The templates must be filled before any of this, which is what
// UseClassicTemplates does from the battle prefabs.
void JSONLevelLoader::UseClassicTemplates() {
    _neutralBuilding = BattlePrefabs::BuildingTemplate(BuildingType::REGULAR);
    _attackBuilding = BattlePrefabs::BuildingTemplate(BuildingType::ATTACK);
    _defenceBuilding = BattlePrefabs::BuildingTemplate(BuildingType::DEFENSE);
    _attackDefenceBuilding = BattlePrefabs::BuildingTemplate(BuildingType::ATTACK_AND_DEFENSE);
    _goldenBuilding = BattlePrefabs::BuildingTemplate(BuildingType::GOLDEN);
    _obstacle = BattlePrefabs::ObstacleTemplate();
}

void JSONLevelLoader::Start() {
    // The flag guards this call only. A GenerateLevel called earlier by hand makes Start do
    // nothing, while a second call by hand would build everything again.
    if (!_generated) GenerateLevel();
}

bool JSONLevelLoader::GenerateLevel() {
    // Set before any step can fail, so Start does not retry a load that has already reported its
    // error.
    _generated = true;
    // 1. The text: today's challenge in a daily challenge, else the request's document.
    std::string text;
    std::string name = request.levelName;
    if (request.context.mode == EGameMode::DAILY_CHALLENGE && request.dailyChallengeLevel) {
        LevelRequest::LevelText daily = request.dailyChallengeLevel();
        // An empty daily text leaves both text and name to the request. A daily text without a
        // name is used, but reported under the request's name.
        if (!daily.text.empty()) {
            text = std::move(daily.text);
            if (!daily.name.empty()) name = std::move(daily.name);
        }
    }
    if (text.empty()) text = request.levelData;
    if (name.empty()) name = "level";
    if (text.empty()) {
        _error = name + ": there is no level document to load";
        Log::Error(_error);
        return false;
    }

    // 2. Parse and check it; a broken document builds nothing.
    std::optional<LevelLayout> layout = LevelLayout::Parse(text, name, &_error);
    if (!layout) {
        Log::Error(_error);
        return false;
    }
    if (LevelManager* lm = LevelManager::Instance()) lm->SetIsLevelVariation(layout->isVariationPossible);

    // 3. Buildings, obstacles and the golden tower now; the bots one frame later, once every building
    // has registered with the level so that their steps' ids resolve.
    GenerateBuildings(*layout);
    GenerateObstacles(*layout);
    GenerateGoldenTower(*layout);
    // The layout is moved away here, so a new step that reads it belongs above this line.
    if (request.createBots && !layout->bots.empty())
        StartRoutine(IGenerateBotsNextFrame(std::move(*layout)));
    else if (LevelManager* lm = LevelManager::Instance())
        lm->NotifyLevelBuilt();
    // True as soon as the buildings, obstacles and tower are done; bots may still be a frame away,
    // so code that needs them waits for NotifyLevelBuilt.
    _loaded = true;
    return true;
}

const Prefab& JSONLevelLoader::GetBuildingClassicSkin(BuildingType type) {
    switch (type) {
        case BuildingType::DEFENSE:
            return _defenceBuilding;
        case BuildingType::ATTACK:
            return _attackBuilding;
        case BuildingType::ATTACK_AND_DEFENSE:
            return _attackDefenceBuilding;
        case BuildingType::GOLDEN:
            Log::Error("Creating Golden Tower from the map file is not supported yet");
            return _neutralBuilding;
        default:
            return _neutralBuilding;
    }
}

const Prefab& JSONLevelLoader::GetBuildingSkin(BuildingType type, BuildingTeam team) {
    const auto& skins = RemoteConfigLoader::Get<BuildingSkinsConfig>();
    // Only blue and neutral buildings can take a skin, each under a switch of its own; the other
    // teams get the classic template.
    const bool skinned = (skins.IsEnabled && team == BuildingTeam::BLUE) ||
                         (team == BuildingTeam::NONE && skins.SkinOnNeutralBuildings);
    // The provider may be unset, return null or return an empty prefab; in each case the classic
    // template is used.
    if (skinned && request.buildingSkin)
        if (const Prefab* p = request.buildingSkin(type); p && *p) return *p;
    return GetBuildingClassicSkin(type);
}

void JSONLevelLoader::GenerateBuildings(const LevelLayout& layout) {
    // Owned buildings are collected apart because the replay shuffle leaves the neutral ones
    // alone.
    std::vector<Building*> owned;
    for (size_t i = 0; i < layout.buildings.size(); ++i) {
        const SerializableEditorBuilding& entry = layout.buildings[i];
        const BuildingTeam team = entry.Team();
        const Prefab& tmpl = GetBuildingSkin(entry.Type(), team);
        // Classic templates are recognised by address, so the skin lookups must return references
        // to the members themselves; an equal copy would count as a skin and take the entry's
        // type.
        const bool classic = &tmpl == &_neutralBuilding || &tmpl == &_attackBuilding ||
                             &tmpl == &_defenceBuilding || &tmpl == &_attackDefenceBuilding;
        GameObject* go = Instantiate(tmpl, layout.buildings_pos[i], Quaternion(1, 0, 0, 0));
        Building* b = go ? go->GetComponent<Building>() : nullptr;
        if (!b) {
            Log::Errorf("{}: the template '{}' for buildings[{}] makes no building", request.levelName, tmpl.name, i);
            if (go) GameObject::Destroy(go);
            // A failed entry is skipped and the rest still load, so an index into _buildings need
            // not match the document's index.
            continue;
        }
        // A classic template keeps its own kind (a GOLDEN entry therefore becomes neutral); a skin's
        // template takes the entry's.
        const BuildingType type = classic ? b->buildingType : entry.Type();
        b->Setup(team, type, entry.startScore, entry.maxScore, entry.id, entry.isMystery, entry.isFlying);
        b->Init();
        _buildings.push_back(b);
        if (team != BuildingTeam::NONE) owned.push_back(b);
    }
    if (layout.isVariationPossible) {
        const std::optional<int> count = request.catalogueLevelCount;
        // Levels beyond the catalogue's length are replays: with 100 levels, level 100 keeps its
        // owners and level 101 is shuffled. Without a known count nothing is shuffled.
        if (count && request.context.levelProgress > *count) SwitchAllBuildings(owned);
    }
}

JSONLevelLoader::SwitchedBuildingData JSONLevelLoader::DataOf(const Building* b) {
    return {b->team, b->startingScore, b->maxScore, b->id, b->isMysteryBuilding, b->isFlyingBuilding};
}

void JSONLevelLoader::SwitchBuilding(Building* a, Building* b) {
    // Both snapshots are taken first, because the first Setup overwrites the data that the second
    // one has to hand over.
    const SwitchedBuildingData da = DataOf(a);
    const SwitchedBuildingData db = DataOf(b);
    // Each building keeps its place and its buildingType; team, scores, id and flags change hands.
    // As the id travels with the rest, a step that names an id then means the building at the
    // other place.
    a->Setup(db.Team, a->buildingType, db.StartingScore, db.MaxScore, db.Id, db.IsMystery, db.IsFlying);
    b->Setup(da.Team, b->buildingType, da.StartingScore, da.MaxScore, da.Id, da.IsMystery, da.IsFlying);
    a->Init();
    b->Init();
}

void JSONLevelLoader::SwitchAllBuildings(std::vector<Building*> list) {
    // A single building has no partner. An empty list passes this test but yields zero pairs
    // below.
    if (list.size() == 1) return;
    Building* firstBlue = nullptr;
    for (Building* b : list)
        if (b->team == BuildingTeam::BLUE) {
            firstBlue = b;
            break;
        }
    // Five buildings make two pairs and one stays as it was. Both members of a pair leave the
    // list, so no building is swapped twice.
    const int pairs = static_cast<int>(std::floor(static_cast<double>(list.size()) * 0.5));
    for (int k = 0; k < pairs && list.size() >= 2; ++k) {
        // The player's first building always takes part while it has not been swapped yet.
        auto blueAt = std::find(list.begin(), list.end(), firstBlue);
        // The first blue building leaves the list with the first pair, so from the second pair on
        // this partner is drawn at random too.
        size_t first = firstBlue && blueAt != list.end()
                           ? static_cast<size_t>(blueAt - list.begin())
                           : static_cast<size_t>(Random::Range(0, static_cast<int>(list.size())));
        Building* a = list[first];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(first));
        // Drawn after the first partner was erased, so a building cannot be paired with itself.
        // The partner may belong to the same team.
        const size_t second = static_cast<size_t>(Random::Range(0, static_cast<int>(list.size())));
        Building* b = list[second];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(second));
        SwitchBuilding(a, b);
    }
}

void JSONLevelLoader::GenerateObstacles(const LevelLayout& layout) {
    // Rotations and scales are read at the position's index, so both lists must be at least as
    // long as the list of positions.
    for (size_t i = 0; i < layout.obstacles_pos.size(); ++i) {
        const Vector3& r = layout.obstacles_rot[i];
        GameObject* go = Instantiate(_obstacle, layout.obstacles_pos[i], EulerDegrees(r.x, r.y, r.z));
        if (!go) continue;
        go->transform().SetLocalScale(layout.obstacles_scale[i]);
        // Walls are static colliders: they take their scaled shape now, not at the next enable.
        std::vector<Collider*> colliders;
        go->GetComponentsInChildren(colliders, true);
        // The scale was set after Instantiate, so each collider found under the obstacle has to be
        // refreshed here.
        for (Collider* c : colliders) c->Refresh();
        _obstacles.push_back(go);
    }
}

const std::vector<Vector3>& JSONLevelLoader::GoldenTowerCandidates() {
    // Built once, on the first call. Five spots on the row z = -9, nine pairs along the sides at x
    // = -7.5 and 7.5, and seven on the row z = 12 make 5 + 18 + 7 = 30. The order counts, because
    // the first spot that fits wins.
    static const std::vector<Vector3> candidates = [] {
        std::vector<Vector3> c;
        for (float x : {-5.0f, -2.5f, 0.0f, 2.5f, 5.0f}) c.emplace_back(x, 0, -9);
        for (float z : {-9.0f, -6.5f, -4.0f, -1.5f, 1.0f, 3.5f, 6.0f, 8.5f, 11.0f}) {
            c.emplace_back(-7.5f, 0, z);
            c.emplace_back(7.5f, 0, z);
        }
        for (float x : {-7.5f, -5.0f, -2.5f, 0.0f, 2.5f, 5.0f, 7.5f}) c.emplace_back(x, 0, 12);
        return c;
    }();
    return candidates;
}

void JSONLevelLoader::GenerateGoldenTower(const LevelLayout& layout) {
    const auto& cfg = RemoteConfigLoader::Get<GoldenTowerConfig>();
    if (!cfg.IsEnabled) return;
    const int level = request.context.levelProgress;
    if (std::find(cfg.ExcludedLevels.begin(), cfg.ExcludedLevels.end(), level) != cfg.ExcludedLevels.end())
        return;

    // 1. Every building now in the scene (those of this document and any the scene already had).
    std::vector<Building*> all = GameObject::FindObjectsOfType<Building>();

    // 3. The tower: it turns itself BLUE when it starts.
    GameObject* go = Instantiate(_goldenBuilding, GoldenTowerCandidates().front(), Quaternion(1, 0, 0, 0));
    Building* tower = go ? go->GetComponent<Building>() : nullptr;
    // A template that makes no building costs the level its tower only; loading goes on.
    if (!tower) {
        if (go) GameObject::Destroy(go);
        return;
    }
    tower->Setup(BuildingTeam::NONE, BuildingType::GOLDEN, 50, 50, 999, false, false);
    tower->Init();

    // 4. The first spot at least 5 away from every building of the document that reaches a building.
    bool placed = false;
    // The tower already exists and is moved from spot to spot, because CanReachBuilding is asked
    // of the tower itself.
    for (const Vector3& spot : GoldenTowerCandidates()) {
        bool tooClose = false;
        for (const Vector3& p : layout.buildings_pos) {
            const float dx = p.x - spot.x, dy = p.y - spot.y, dz = p.z - spot.z;
            // Squared distances are compared with 5 * 5. Offsets of 3 and 4 give exactly 25 and
            // the spot is allowed; 3 and 3.9 give 24.21 and it is rejected.
            if (dx * dx + dy * dy + dz * dz < 25.0f) {
                tooClose = true;
                break;
            }
        }
        if (tooClose) continue;
        go->transform().SetPosition(spot);
        // The reach rays below must see the tower (and the buildings made this frame) where they stand.
        Physics::SyncTransforms();
        // One reachable building is enough. Unlike the distance test, which uses the document's
        // positions, this asks the buildings found in the scene.
        const bool reaches = std::any_of(
            all.begin(), all.end(), [&](Building* b) { return b != tower && tower->CanReachBuilding(b); });
        if (reaches) {
            placed = true;
            break;
        }
    }
    // 5. No spot: no golden tower in this level.
    if (!placed) {
        GameObject::Destroy(go);
        return;
    }
    // Set for a placed tower only, so GoldenTower() stays null when the feature is off, the level
    // is excluded or no spot fits.
    _goldenTower = tower;
}

// The layout is taken by value so that it lives in the coroutine's frame; a reference to
// GenerateLevel's local would dangle after the wait.
Routine JSONLevelLoader::IGenerateBotsNextFrame(LevelLayout layout) {
    co_await NextFrame();
    GenerateBots(layout);
    if (LevelManager* lm = LevelManager::Instance()) lm->NotifyLevelBuilt();
}

void JSONLevelLoader::GenerateBots(const LevelLayout& layout) {
    for (const LevelBotData& entry : layout.bots) {
        GameObject* go = GameObject::Create(Bot::ObjectNameForTeam(entry.Team()));
        Bot* bot = go->AddComponent<Bot>();
        // The bot gets its team and its entry before Init runs; keep the two in this order.
        bot->Configure(entry.Team(), entry);
        go->SetName(Bot::ObjectNameForTeam(entry.Team()));
        bot->Init();
        _bots.push_back(bot);
    }
}

}  // namespace lf
