// The level's team materials: the light and dark building materials and the selector colour per team,
// and the link line material per team. One per scene; the first one created registers itself.
#pragma once

#include <map>
#include <vector>

#include "platform/Component.h"
#include "platform/Presentation.h"
#include "util/GameTypes.h"

namespace lf {

class MaterialsManager : public Component {
public:
    struct BuildingMaterialFit {
        BuildingTeam team = BuildingTeam::NONE;
        MaterialPtr lightMat;
        MaterialPtr darkMat;
        Color selectorColor = Color::White();
    };
    struct MaterialFit {
        BuildingTeam team = BuildingTeam::NONE;
        MaterialPtr mat;
    };

    // The registered manager of the current scene, or null.
    static MaterialsManager* Instance();

    MaterialPtr goldenTowerWindow;  // window material while the golden boost runs
    std::vector<BuildingMaterialFit> buildings;
    std::vector<MaterialFit> lines;

    // Look-ups by team; a missing team logs a configuration error and gives an empty fit.
    const BuildingMaterialFit& GetBuildingFit(BuildingTeam team) const;
    const MaterialFit& GetLineFit(BuildingTeam team) const;

    // Rebuilds the maps from the lists (done at creation; call again after editing the lists).
    void BuildMaps();
    // Fills the lists with the game's default team colours (used by the level templates), in the
    // scheme the settings chose (TeamPalette).
    void SetDefaultTeamMaterials();
    // Recolours the team materials in place to the current scheme (everything wearing them follows).
    void ApplyPalette();

    void Awake() override;
    void OnDestroy() override;

private:
    std::map<BuildingTeam, BuildingMaterialFit> buildingsMap;
    std::map<BuildingTeam, MaterialFit> linesMap;
    static inline Ref<MaterialsManager> s_instance;
};

}  // namespace lf
