#include "battle/MaterialsManager.h"

#include "platform/Log.h"

namespace lf {

MaterialsManager* MaterialsManager::Instance() {
    return s_instance.Get();
}

void MaterialsManager::Awake() {
    if (!s_instance) s_instance = this;
    BuildMaps();
}

void MaterialsManager::OnDestroy() {
    if (s_instance.Get() == this) s_instance.Reset();
}

void MaterialsManager::BuildMaps() {
    buildingsMap.clear();
    linesMap.clear();
    for (const auto& fit : buildings) buildingsMap[fit.team] = fit;
    for (const auto& fit : lines) linesMap[fit.team] = fit;
}

const MaterialsManager::BuildingMaterialFit& MaterialsManager::GetBuildingFit(BuildingTeam team) const {
    static const BuildingMaterialFit empty{};
    auto it = buildingsMap.find(team);
    if (it != buildingsMap.end()) return it->second;
    Log::Errorf("MaterialsManager: no building materials for team {}", static_cast<int>(team));
    return empty;
}

const MaterialsManager::MaterialFit& MaterialsManager::GetLineFit(BuildingTeam team) const {
    static const MaterialFit empty{};
    auto it = linesMap.find(team);
    if (it != linesMap.end()) return it->second;
    Log::Errorf("MaterialsManager: no line material for team {}", static_cast<int>(team));
    return empty;
}

void MaterialsManager::SetDefaultTeamMaterials() {
    struct TeamColors {
        BuildingTeam team;
        const char* name;
        Color light, dark, selector;
    };
    static const TeamColors kTeams[] = {
        {BuildingTeam::NONE, "none", {0.78f, 0.78f, 0.76f}, {0.45f, 0.45f, 0.44f}, {0.9f, 0.9f, 0.9f}},
        {BuildingTeam::BLUE, "blue", {0.25f, 0.55f, 0.95f}, {0.12f, 0.28f, 0.6f}, {0.45f, 0.75f, 1.0f}},
        {BuildingTeam::RED, "red", {0.92f, 0.28f, 0.25f}, {0.55f, 0.12f, 0.1f}, {1.0f, 0.5f, 0.45f}},
        {BuildingTeam::GREEN, "green", {0.35f, 0.8f, 0.35f}, {0.15f, 0.45f, 0.15f}, {0.6f, 1.0f, 0.6f}},
        {BuildingTeam::YELLOW, "yellow", {0.98f, 0.82f, 0.2f}, {0.6f, 0.45f, 0.05f}, {1.0f, 0.92f, 0.5f}},
    };
    buildings.clear();
    lines.clear();
    for (const auto& t : kTeams) {
        buildings.push_back({t.team, MakeMaterial(std::string("building_light_") + t.name, t.light),
                             MakeMaterial(std::string("building_dark_") + t.name, t.dark), t.selector});
        lines.push_back({t.team, MakeMaterial(std::string("line_") + t.name, t.light)});
    }
    goldenTowerWindow = MakeMaterial("golden_window", {1.0f, 0.85f, 0.3f});
    BuildMaps();
}

}  // namespace lf
