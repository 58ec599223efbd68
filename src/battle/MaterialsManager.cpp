/*
 * Keeps team materials in two forms: the public lists, which are filled and recoloured, and maps
 * by team copied from them, which the look-ups read. Awake, SetDefaultTeamMaterials and
 * ApplyPalette each finish with BuildMaps to bring the maps up to date. Lists and maps point to
 * the same materials, so a recolour shows through both, while the selector colour is a plain value
 * that each holds separately.
 */
#include "battle/MaterialsManager.h"

#include "battle/TeamPalette.h"
#include "platform/Log.h"

namespace lf {

MaterialsManager* MaterialsManager::Instance() {
    return s_instance.Get();
}

void MaterialsManager::Awake() {
    // A second manager leaves the registration alone but still builds maps of its own.
    if (!s_instance) s_instance = this;
    BuildMaps();
}

void MaterialsManager::OnDestroy() {
    // The check keeps a duplicate's destruction from unregistering the manager in use.
    if (s_instance.Get() == this) s_instance.Reset();
}

void MaterialsManager::BuildMaps() {
    buildingsMap.clear();
    linesMap.clear();
    // When a team is listed twice, the later entry wins.
    for (const auto& fit : buildings) buildingsMap[fit.team] = fit;
    for (const auto& fit : lines) linesMap[fit.team] = fit;
}

// The reference points into the map, so the next BuildMaps, which clears it, leaves it dangling.
// The empty fit has null materials.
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
    static const std::pair<BuildingTeam, const char*> kTeams[] = {{BuildingTeam::NONE, "none"},
                                                                  {BuildingTeam::BLUE, "blue"},
                                                                  {BuildingTeam::RED, "red"},
                                                                  {BuildingTeam::GREEN, "green"},
                                                                  {BuildingTeam::YELLOW, "yellow"}};
    buildings.clear();
    lines.clear();
    for (const auto& [team, name] : kTeams) {
        const TeamPalette::TeamColors& c = TeamPalette::Colors(team);
        buildings.push_back({team, MakeMaterial(std::string("building_light_") + name, c.light),
                             MakeMaterial(std::string("building_dark_") + name, c.dark), c.selector});
        lines.push_back({team, MakeMaterial(std::string("line_") + name, c.light)});
    }
    goldenTowerWindow = MakeMaterial("golden_window", {1.0f, 0.85f, 0.3f});
    BuildMaps();
}

void MaterialsManager::ApplyPalette() {
    for (BuildingMaterialFit& fit : buildings) {
        const TeamPalette::TeamColors& c = TeamPalette::Colors(fit.team);
        if (fit.lightMat) fit.lightMat->color = c.light;
        if (fit.darkMat) fit.darkMat->color = c.dark;
        // This changes only the list's copy; look-ups see it after the BuildMaps below.
        fit.selectorColor = c.selector;
    }
    for (MaterialFit& fit : lines)
        if (fit.mat) fit.mat->color = TeamPalette::Colors(fit.team).light;
    BuildMaps();
}

}  // namespace lf
