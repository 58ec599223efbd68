// Special buildings: the golden boost's whole cycle, the ice, mystery and wings attachments, coins on
// buildings and on the coin line with their pick-up by units, capture triggers, the spinner and the
// emoji picks.
#include <algorithm>
#include <vector>

#include "BattleFixture.h"
#include "battle/BuildingAttachment.h"
#include "battle/BuildingCapturedTrigger.h"
#include "battle/BuildingConnectionLine.h"
#include "battle/Coin.h"
#include "battle/EmojiData.h"
#include "battle/MaterialsManager.h"
#include "battle/Rotator.h"
#include "modes/BattleModeManager.h"
#include "platform/Haptics.h"
#include "platform/Presentation.h"

namespace lf {
namespace {

// Shared stage for the special-building tests. It builds on the common battle fixture, whose Add,
// Unit and SetScore it uses, and the parameterized suites further down derive from it to get the
// same helpers.
class SpecialBuildingsTest : public BattleFixture {
protected:
    // A neutral golden building; the first 50 is its starting score. It belongs to nobody until a
    // test links it to a player building.
    Building* Golden(Vector3 pos = {0, 0, 0}) {
        return sandbox->AddBuilding(pos, BuildingTeam::NONE, BuildingType::GOLDEN, 50, 50, 999);
    }
    // Replaces the whole golden tower config, so every field not set here falls back to its
    // default. Call it before the tower is added, as the tests do.
    static void EnableGoldenTower(float duration = 5) {
        GoldenTowerConfig c;
        c.IsEnabled = true;
        c.BoostDuration = duration;
        RemoteConfigLoader::Set(c);
    }
    // A game flow object that only keeps balances (its own flow does not run).
    static GameManager* MakeGameFlow() {
        // The starting balance is not assumed to be 0: tests read Coins() right after this call
        // and compare differences.
        GameManager* gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
        gm->SetEnabled(false);
        gm->autoContinue = false;
        return gm;
    }
    // Takes `b` with one unit of `team` sent from `from` (the score is first brought to 0).
    void CaptureWith(Building* b, BuildingTeam team, Building* from) {
        // The score must be 0 first, because a unit that arrives on a building with 1 point only
        // takes that point away and leaves the owner as it was.
        SetScore(b, 0);
        // The arrival is called directly instead of letting the unit walk, so the capture is
        // complete when this returns and no game time has passed.
        b->OnAvatarArrived(Unit(team, BuildingType::REGULAR, from, b));
    }
    static int CountPulses(HapticPulse p) {
        // Pulses can be counted only while NullHaptics is the active backend. With another one the
        // cast gives null and the result is -1, which cannot be mistaken for a real count.
        const auto* null = dynamic_cast<const NullHaptics*>(&Haptics::Backend());
        if (!null) return -1;
        return static_cast<int>(std::count(null->Pulses().begin(), null->Pulses().end(), p));
    }
    // Compares axis by axis, so a failure shows which coordinate is off; eps bounds each axis, not
    // the distance between the points.
    static void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
        EXPECT_NEAR(a.x, b.x, eps);
        EXPECT_NEAR(a.y, b.y, eps);
        EXPECT_NEAR(a.z, b.z, eps);
    }
};

// ---- golden tower -----------------------------------------------------------------------------------

TEST_F(SpecialBuildingsTest, GoldenBoostShowsItselfWhileItRuns) {
    EnableGoldenTower();
    Building* golden = Golden();
    // blue and blue2 lie in different directions from the tower, so that their beams can be told
    // apart by where they point.
    Building* blue = Add({6, 0, 0}, BuildingTeam::BLUE, 20);
    Building* blue2 = Add({0, 0, 6}, BuildingTeam::BLUE, 20);
    Building* red = Add({-6, 0, 0}, BuildingTeam::RED, 20);
    Play();
    // With no backend given, the recording NullHaptics takes over, which CountPulses relies on.
    Haptics::SetBackend(nullptr);
    Haptics::SetEnabled(true);  // a switch other tests may have left off
    ASSERT_TRUE(golden->AttemptConnectTo(blue));
    Step(1);
    // Buildings update before the clock runs: the first frame still reads 5 s left, then 4.98 s.
    EXPECT_EQ(golden->_goldenTowerTimerText->text, "6s");
    Step(1);
    // The label fits whole seconds plus one: exactly 5 s reads 6s, while 4.98 s reads 5s. Rounding
    // up would give 5s for both, so the two frames have to be checked separately.
    EXPECT_EQ(golden->_goldenTowerTimerText->text, "5s");

    // Every player building, the tower included, carries the boost effect; others do not.
    for (Building* b : {golden, blue, blue2}) EXPECT_TRUE(b->_goldenTowerActiveBoostFX) << b->id;
    EXPECT_FALSE(red->_goldenTowerActiveBoostFX);
    // One beam per player building, 6 above the tower, stretched toward its building.
    ASSERT_EQ(golden->_goldenTowerLineFx.size(), 3u);
    // Three beams belong to golden, blue and blue2; red gets none. They are children of the tower,
    // which stands at the origin, so a world height of 6 is also the height above it.
    for (const auto& beam : golden->_goldenTowerLineFx) {
        ASSERT_TRUE(beam);
        EXPECT_NEAR(beam->transform().position().y, 6, 1e-4f);
        EXPECT_EQ(beam->transform().parent(), &golden->transform());
    }
    // A beam is stretched along its z axis to the distance it has to cover, here from (0, 6, 0) to
    // (6, 0, 0): the square root of 72, about 8.49. blue2 is equally far away, so length alone
    // does not tell whose beam it is; the direction counts below do.
    const float toBlue = glm::length(blue->position() - Vector3(0, 6, 0));
    const bool stretched = std::any_of(
        golden->_goldenTowerLineFx.begin(), golden->_goldenTowerLineFx.end(),
        [&](const Ref<GameObject>& b) { return std::fabs(b->transform().localScale().z - toBlue) < 1e-3f; });
    EXPECT_TRUE(stretched);
    // Toward a building the beam's forward axis points at it; the tower's own beam points down into it.
    int down = 0, atBlue = 0;
    // Each comparison adds 0 or 1. A dot product above 0.999 allows under 3 degrees of error,
    // while the directions to blue and blue2 have a dot product of 0.5, so the beam to blue2
    // cannot count as the one to blue.
    for (const auto& beam : golden->_goldenTowerLineFx) {
        const Vector3 f = beam->transform().forward();
        down += f.y < -0.999f;
        atBlue += glm::dot(f, glm::normalize(blue->position() - Vector3(0, 6, 0))) > 0.999f;
    }
    EXPECT_EQ(down, 1);
    EXPECT_EQ(atBlue, 1);

    // 0.25 s is exactly 15 frames, and the pulse needs more than that, hence the 16. Two seconds
    // are 120 frames, 120 / 16 = 7.5, so 7 or 8 pulses pass.
    Run(2.0f);
    EXPECT_EQ(golden->_goldenTowerTimerText->text, "3s");  // 2.95 s left
    // A soft pulse each time more than 0.25 s went by: every 16 frames at 60 frames a second.
    EXPECT_NEAR(CountPulses(HapticPulse::Soft), 2.0f * 60 / 16, 1.0f);

    // Brings the total to a little over 5.1 s, past the default duration of 5 s.
    Run(3.1f);
    EXPECT_FALSE(level()->IsGoldenTowerBoostActive());
    for (Building* b : {golden, blue, blue2}) EXPECT_FALSE(b->_goldenTowerActiveBoostFX) << b->id;
    Step(1);  // the beams go at the end of the frame
    for (const auto& beam : golden->_goldenTowerLineFx) EXPECT_FALSE(beam);
    EXPECT_TRUE(golden->_goldenTowerLineFx.empty());
    // The count is taken after the boost has ended and compared again a second later. Pulses still
    // running would add three or four in that time.
    const int pulses = CountPulses(HapticPulse::Soft);
    Run(1.0f);
    EXPECT_EQ(CountPulses(HapticPulse::Soft), pulses);  // no pulses without a boost
}

TEST_F(SpecialBuildingsTest, AfterABoostTheTowerIsFreeAndTheNextLinkStartsANewOne) {
    EnableGoldenTower(2);
    Building* golden = Golden();
    Building* blue = Add({6, 0, 0}, BuildingTeam::BLUE, 20);
    Building* blue2 = Add({0, 0, 6}, BuildingTeam::BLUE, 20);
    // Nothing is done with this building; it keeps an opponent in the level, so that the battle
    // goes on while the boost runs out.
    Add({-6, 0, 0}, BuildingTeam::RED, 20);
    Play();
    int started = 0, ended = 0;
    // The handlers count into locals by reference, so both counters have to live as long as
    // anything can still raise these events.
    level()->GoldenBoostStarted.Add([&] { ++started; });
    level()->GoldenBoostEnded.Add([&] { ++ended; });

    ASSERT_TRUE(blue->AttemptConnectTo(golden));  // made from the tower
    // The link was asked for from blue, yet it is stored on the tower and leads to blue. The
    // direction matters because the tower's own links are what the end of the boost removes.
    ASSERT_TRUE(golden->IsConnectedTo(blue));
    Run(1.0f);
    // Linking again during the boost neither restarts nor extends it.
    ASSERT_TRUE(golden->AttemptDisconnectFrom(blue));
    ASSERT_TRUE(blue2->AttemptConnectTo(golden));
    // The tower remembers the latest building it was linked to, while the clock keeps its old
    // value: 2 s minus the 1 s already run. The tolerance of 0.03 s is just under two frames.
    EXPECT_EQ(golden->_goldenTowerConnectedBuilding.Get(), blue2);
    EXPECT_NEAR(level()->GoldenTowerBoostTimeLeft(), 1.0f, 0.03f);
    EXPECT_EQ(started, 1);

    // 1.0 + 1.1 = 2.1 s, just past the 2 s duration. The end of the boost also cuts the link, so
    // the tower can be linked again below.
    Run(1.1f);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(golden->ConnectionCount(), 0);
    EXPECT_FALSE(golden->_goldenTowerConnectedBuilding);
    EXPECT_FALSE(golden->_goldenTowerTimerText->enabled());

    ASSERT_TRUE(golden->AttemptConnectTo(blue));
    // No frame runs between the new link and these checks, so the event, the full 2 s, the timer
    // label and the window material must all be set inside AttemptConnectTo.
    EXPECT_EQ(started, 2);
    EXPECT_FLOAT_EQ(level()->GoldenTowerBoostTimeLeft(), 2.0f);
    EXPECT_TRUE(golden->_goldenTowerTimerText->enabled());
    EXPECT_EQ(blue->windows[0]->sharedMaterial, MaterialsManager::Instance()->goldenTowerWindow);
}

// The growth factor is the configured rate with a floor of 1: 2 doubles the growth, while 0.5 and
// -3 both leave it at normal speed.
TEST_F(SpecialBuildingsTest, BoostGrowthFollowsTheSpawnRateButNeverSlowsDown) {
    struct Case {
        float spawnRate;
        float factor;
    };
    for (const Case c : {Case{2, 2}, Case{0.5f, 1}, Case{-3, 1}}) {
        GoldenTowerConfig cfg;
        cfg.IsEnabled = true;
        cfg.BoostSpawnRate = c.spawnRate;
        // Long enough that the boost cannot end during the measurement.
        cfg.BoostDuration = 100;
        RemoteConfigLoader::Set(cfg);
        Building* golden = Golden();
        Building* blue = Add({6, 0, 0}, BuildingTeam::BLUE, 20);
        Building* red = Add({-6, 0, 0}, BuildingTeam::RED, 20);
        Play();
        ASSERT_TRUE(golden->AttemptConnectTo(blue));
        // Both counters start from 0 after the link is made, so growth gathered earlier does not
        // enter the result.
        blue->scoreGrowth = red->scoreGrowth = 0;
        Step(30);  // half a second at 0.7 points a second
        // A full point moves from scoreGrowth into the score, so both are added up. 30 frames at
        // 0.7 a second give 0.35, or 0.70 with a factor of 2. red shows that the boost leaves the
        // other side at the normal rate.
        EXPECT_NEAR(blue->scoreGrowth + (blue->_score - 20), 0.35f * c.factor, 0.02f) << c.spawnRate;
        EXPECT_NEAR(red->scoreGrowth, 0.35f, 0.01f) << c.spawnRate;
        // Each case needs a fresh world: the old sandbox goes before the engine is reset, and the
        // new one is built after that. The building pointers of this round must not be used past
        // this point.
        sandbox.reset();
        Engine::Reset();
        sandbox = std::make_unique<BattleSandbox>();
    }
}

// ---- freezing ---------------------------------------------------------------------------------------

TEST_F(SpecialBuildingsTest, IceShowsWhileAnyOriginHoldsAndFollowsTheBuilding) {
    Building* b = Add({0, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    EXPECT_FALSE(b->iceEffect);
    // Two origins hold the building at once, so that releasing one of them later can be told apart
    // from a full thaw.
    b->SetFreeze(true, Building::FreezeOrigin::POWER_UP);
    b->SetFreeze(true, Building::FreezeOrigin::ICE_TORNADO);
    BuildingAttachmentIce* ice = b->iceEffect.Get();
    ASSERT_TRUE(ice);
    ParticleEffect* particle = ice->particle.Get();
    ASSERT_TRUE(particle);
    // The effect hangs on the building at unit scale, at the roof; the block is as tall as the collider.
    EXPECT_EQ(particle->transform().parent(), &b->transform());
    // The ice block is stretched to the building's height. A particle effect hanging below the
    // block would inherit that stretch, which is why its parent is the building and its world
    // scale is checked.
    ExpectNear(particle->transform().lossyScale(), Vector3(1));
    ExpectNear(particle->transform().position(), b->RoofRestPosition());
    EXPECT_NEAR(ice->transform().localScale().y, b->boxCol->size.y, 1e-4f);
    EXPECT_TRUE(ice->gameObject().activeSelf());
    EXPECT_TRUE(particle->isPlaying());

    // No frame runs between the height change and the checks, so RefreshHeight itself has to
    // resize the ice and move the effect.
    SetScore(b, 40);
    b->RefreshHeight(false);
    EXPECT_NEAR(ice->transform().localScale().y, b->boxCol->size.y, 1e-4f);
    ExpectNear(particle->transform().position(), b->RoofRestPosition());

    b->SetFreeze(false, Building::FreezeOrigin::POWER_UP);  // the tornado still holds it
    EXPECT_TRUE(b->Frozen());
    EXPECT_TRUE(ice->gameObject().activeSelf());
    EXPECT_TRUE(particle->isPlaying());

    // The tornado still holds the building here, so this call has to clear every origin, not just
    // one. The ice is switched off rather than destroyed, which lets the next freeze reuse the
    // same object.
    b->UnFreeze();
    EXPECT_FALSE(b->Frozen());
    EXPECT_FALSE(ice->gameObject().activeSelf());
    EXPECT_FALSE(particle->isPlaying());

    b->SetFreeze(true, Building::FreezeOrigin::ICE_TORNADO);  // the same ice comes back
    EXPECT_EQ(b->iceEffect.Get(), ice);
    EXPECT_TRUE(ice->gameObject().activeSelf());
}

TEST_F(SpecialBuildingsTest, FrozenBuildingStillTakesUnitsAndCanBeCaptured) {
    Building* src = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    // With 1 point, the first unit brings the score to 0 and the building stays red; the second
    // unit finds it empty and captures it.
    Building* frozen = Add({6, 0, 0}, BuildingTeam::RED, 1);
    Add({0, 0, 6}, BuildingTeam::RED, 20);  // keeps the level going
    Begin();
    frozen->SetFreeze(true, Building::FreezeOrigin::ICE_TORNADO);
    frozen->OnAvatarArrived(Unit(BuildingTeam::BLUE, BuildingType::REGULAR, src, frozen));
    EXPECT_EQ(frozen->Score(), 0);
    frozen->OnAvatarArrived(Unit(BuildingTeam::BLUE, BuildingType::REGULAR, src, frozen));
    EXPECT_EQ(frozen->team, BuildingTeam::BLUE);
    EXPECT_TRUE(frozen->Frozen());  // the tornado's ice is not the player's to melt
}

// ---- mystery and flying -----------------------------------------------------------------------------

TEST_F(SpecialBuildingsTest, MysteryVeilGrowsWithTheScoreAndGoesOnCapture) {
    Building* src = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    // The last two arguments are the mystery and flying flags; 18 is the starting score, which
    // sets the height of the veil below.
    Building* m =
        sandbox->AddBuilding({6, 0, 0}, BuildingTeam::RED, BuildingType::REGULAR, 18, 65, -1, true, false);
    Add({0, 0, 6}, BuildingTeam::RED, 20);
    Begin();
    BuildingAttachmentMystery* veil = m->mysteryEffect.Get();
    ASSERT_TRUE(veil);
    // The question mark takes the place of the score, and the link display and the top are hidden
    // as well, so the building does not give its strength away.
    EXPECT_EQ(m->ui->Text(), "<size=150%>?");
    EXPECT_FALSE(m->ui->connectionsContainer->activeSelf());
    EXPECT_FALSE(m->top->enabled());
    const BoxCollider& box = *m->boxCol;
    EXPECT_NEAR(veil->transform().localScale().y, box.size.y + 0.5f, 1e-4f);
    // The veil is lifted in proportion to the score up to 45: at 18 points by 0.5 * 18 / 45 = 0.2.
    EXPECT_NEAR(veil->transform().localPosition().y, box.center.y + 0.5f * 18 / 45, 1e-4f);

    SetScore(m, 60);  // above 45: raised by the full 0.5
    m->RefreshHeight(false);
    EXPECT_NEAR(veil->transform().localScale().y, m->boxCol->size.y + 0.5f, 1e-4f);
    EXPECT_NEAR(veil->transform().localPosition().y, m->boxCol->center.y + 0.5f, 1e-4f);

    CaptureWith(m, BuildingTeam::BLUE, src);
    // The reference to the veil is cleared during the capture, but its object only goes at the end
    // of the frame, so a step is needed before the children are searched. The search includes
    // inactive objects, so a veil that was merely hidden would be found.
    EXPECT_FALSE(m->IsMystery());
    EXPECT_FALSE(m->mysteryEffect);
    EXPECT_TRUE(m->ui->connectionsContainer->activeSelf());
    EXPECT_EQ(m->ui->Text(), std::to_string(m->Score()));
    Step(1);
    std::vector<BuildingAttachmentMystery*> left;
    m->gameObject().GetComponentsInChildren(left, true);
    EXPECT_TRUE(left.empty());
    // Taken back by the other side, it stays revealed.
    CaptureWith(m, BuildingTeam::RED, src);
    EXPECT_EQ(m->ui->Text(), std::to_string(m->Score()));
}

TEST_F(SpecialBuildingsTest, WingsRideHalfwayUpTheTower) {
    Building* f =
        sandbox->AddBuilding({0, 0, 0}, BuildingTeam::BLUE, BuildingType::REGULAR, 12, 65, -1, false, true);
    Building* ground = Add({6, 0, 0}, BuildingTeam::BLUE, 12);
    Begin();
    ASSERT_TRUE(f->wings);
    EXPECT_FALSE(ground->wings);
    // Gives the wings time to settle at their place before it is measured.
    Run(0.3f);
    // Halfway between foot and roof, plus 0.5. As a lambda it reads the roof anew on each call, so
    // it also holds after the building has grown.
    const auto expected = [&] {
        return (f->position() + f->RoofRestPosition()) * 0.5f + Vector3(0, 0.5f, 0);
    };
    ExpectNear(f->wings->transform().position(), expected());
    const float low = f->wings->transform().position().y;
    SetScore(f, 40);
    f->RefreshHeight(false);
    Run(0.3f);
    ExpectNear(f->wings->transform().position(), expected());
    // The midpoint moves half as far as the roof, so a rise of more than 1 means the roof went up
    // by more than 2.
    EXPECT_GT(f->wings->transform().position().y, low + 1.0f);
}

TEST_F(SpecialBuildingsTest, FlyingBuildingsUnitsFlyAndItsLinksArch) {
    Building* f =
        sandbox->AddBuilding({0, 0, 0}, BuildingTeam::BLUE, BuildingType::REGULAR, 20, 65, -1, false, true);
    Building* target = Add({10, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    ASSERT_TRUE(f->AttemptConnectTo(target));
    EXPECT_EQ(f->GetLineTo(target)->lr->positionCount(), 10);  // a full arch
    // The unit is of the REGULAR type like those elsewhere; it flies because of the building it
    // comes from.
    Avatar* u = Unit(BuildingTeam::BLUE, BuildingType::REGULAR, f, target);
    Run(0.3f);
    EXPECT_TRUE(u->flying);
    EXPECT_NEAR(u->position().y, Avatar::kFlyHeight, 1e-3f);
    EXPECT_TRUE(u->HasWing());
}

// ---- coins ------------------------------------------------------------------------------------------

TEST_F(SpecialBuildingsTest, NeutralBuildingsCarryACoinThatOnlyThePlayerCollects) {
    RemoteConfigSettings settings;
    // Set before the battle begins, so that the neutral buildings start with their coins.
    settings.coinsOnLevels = true;
    RemoteConfigLoader::Set(settings);
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({0, 0, 8}, BuildingTeam::RED, 20);
    Building* n1 = Add({8, 0, 0}, BuildingTeam::NONE, 0);
    Building* n2 = Add({8, 0, 8}, BuildingTeam::NONE, 0);
    Begin();
    GameManager* gm = MakeGameFlow();
    const int before = gm->Coins();
    std::vector<const Coin*> collected;
    level()->CoinCollected.Add([&](Coin* c) { collected.push_back(c); });

    EXPECT_FALSE(blue->hasCoinToGive);
    // Every building here has a coin object; on one that starts with an owner it is merely
    // inactive.
    EXPECT_FALSE(blue->coin->gameObject().activeSelf());
    for (Building* n : {n1, n2}) {
        EXPECT_TRUE(n->hasCoinToGive);
        EXPECT_TRUE(n->coin->gameObject().activeSelf());
    }

    // The first capture uses up the coin whoever makes it. Taken by red, it disappears without
    // counting as collected, and retaking the building later pays nothing.
    CaptureWith(n2, BuildingTeam::RED, red);  // lost for the player
    EXPECT_FALSE(n2->hasCoinToGive);
    EXPECT_FALSE(n2->coin->gameObject().activeSelf());
    EXPECT_FALSE(n2->coin->Collected());
    EXPECT_EQ(gm->Coins(), before);
    EXPECT_TRUE(collected.empty());
    CaptureWith(n2, BuildingTeam::BLUE, blue);  // and it does not come back
    EXPECT_EQ(gm->Coins(), before);

    // Kept because the building lets go of its coin once the animation is over. The balance and
    // the event are due at the capture itself, before the coin has moved.
    Coin* coin = n1->coin.Get();
    CaptureWith(n1, BuildingTeam::BLUE, blue);
    EXPECT_FALSE(n1->hasCoinToGive);
    EXPECT_TRUE(coin->Collected());
    EXPECT_EQ(gm->Coins(), before + 1);
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_EQ(collected[0], coin);
    Run(1.3f);  // rises, waits, shrinks, goes
    EXPECT_FALSE(n1->coin);
}

// How far apart the two buildings stand and how many coins should lie between them: the distance
// less 2 at each end, rounded to whole steps, plus one.
struct CoinLineCase {
    float distance;
    int coins;
};

class CoinLineTest : public SpecialBuildingsTest, public ::testing::WithParamInterface<CoinLineCase> {};

TEST_P(CoinLineTest, CoinsOneApartKeepingTwoFromEachBuilding) {
    const CoinLineCase c = GetParam();
    Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Add({c.distance, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    std::vector<Coin*> coins = level()->AddCoinLine();
    // Has to stop the test on a mismatch, since front() and back() below need at least one coin.
    ASSERT_EQ(static_cast<int>(coins.size()), c.coins);
    EXPECT_EQ(level()->CoinsToCollect(), c.coins);
    std::vector<float> xs;
    for (Coin* coin : coins) {
        const Vector3 p = coin->transform().position();
        EXPECT_NEAR(p.y, 0.5f, 1e-5f);
        EXPECT_NEAR(p.z, 0, 1e-5f);
        xs.push_back(p.x);
        EXPECT_NEAR(coin->transform().localScale().x, 0, 1e-5f);  // grows in
    }
    // Sorted so that the check does not depend on the order in which the coins are returned.
    std::sort(xs.begin(), xs.end());
    // At 10 apart the outer coins are at 2 and 8. At 4 apart both limits give 2, the middle. At
    // 7.4 apart they are at 2 and 5.4, so the gaps average 3.4 / 3, about 1.13, because the ends
    // stay fixed and the spacing gives way.
    EXPECT_NEAR(xs.front(), std::min(2.0f, c.distance * 0.5f), 1e-4f);
    EXPECT_NEAR(xs.back(), std::max(c.distance - 2.0f, c.distance * 0.5f), 1e-4f);
    Run(0.35f);
    for (Coin* coin : coins) EXPECT_NEAR(coin->transform().localScale().x, 1, 1e-4f);
}

// 10 apart: 6 between the ends, 7 coins; 4 apart: both ends meet in the middle, one coin; 7.4 apart:
// 3.4 between the ends rounds to 3 steps.
INSTANTIATE_TEST_SUITE_P(Distances, CoinLineTest,
                         ::testing::Values(CoinLineCase{10, 7}, CoinLineCase{4, 1}, CoinLineCase{7.4f, 4}));

TEST_F(SpecialBuildingsTest, NoCoinLineWithoutABuildingInReach) {
    Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Add({10, 0, 0}, BuildingTeam::RED, 20);
    // Stands halfway on the straight path between the only two buildings, so neither reaches the
    // other and no line can be laid. The result is an empty list and nothing left to collect.
    sandbox->AddObstacle({5, 0, 0}, {1, 3, 6});
    Begin();
    EXPECT_TRUE(level()->AddCoinLine().empty());
    EXPECT_EQ(level()->CoinsToCollect(), 0);
}

TEST_F(SpecialBuildingsTest, PlayersUnitsPickUpLineCoinsOthersWalkThrough) {
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({10, 0, 0}, BuildingTeam::RED, 20);
    Begin();
    GameManager* gm = MakeGameFlow();
    const int before = gm->Coins();
    level()->context.isTutorial = true;
    EXPECT_TRUE(level()->AddCoinLine().empty());  // no coins on tutorial levels
    level()->context.isTutorial = false;

    // Before there are coins a player's unit stays out of the physics world.
    Avatar* early = Unit(BuildingTeam::BLUE, BuildingType::REGULAR, blue, red);
    EXPECT_FALSE(early->CollectsCoins());
    // Must go before the coins are laid: units already on their way are given colliders at that
    // moment, and this one would pick up coins meant for blueUnit.
    early->Kill();
    std::vector<Coin*> coins = level()->AddCoinLine();
    ASSERT_EQ(coins.size(), 7u);
    // The plain pointers become invalid once the coins are destroyed; these references turn false
    // instead and can be tested at the end.
    const std::vector<Ref<Coin>> refs(coins.begin(), coins.end());
    Run(0.35f);

    Avatar* redUnit = Unit(BuildingTeam::RED, BuildingType::REGULAR, red, blue);
    EXPECT_FALSE(redUnit->CollectsCoins());
    redUnit->SetCollectsCoins(true);  // even touching a coin, another team's unit leaves it
    // Units cover 5 a second, as the 3.75 in 0.75 s below shows, so 2.2 s are enough to pass the
    // whole line of 10.
    Run(2.2f);
    EXPECT_EQ(gm->Coins(), before);
    EXPECT_EQ(level()->CoinsToCollect(), 7);

    Avatar* blueUnit = Unit(BuildingTeam::BLUE, BuildingType::REGULAR, blue, red);
    EXPECT_TRUE(blueUnit->CollectsCoins());
    Run(0.75f);  // 3.75 along: the coins at 2, 3 and 4 are within reach (0.45 + 0.25), 5 is not
    EXPECT_EQ(gm->Coins() - before, 3);
    // Ends up as the last collected coin in list order; any of the three will do for the checks
    // that follow.
    Coin* first = nullptr;
    for (Coin* c : coins)
        if (c->Collected()) first = c;
    ASSERT_TRUE(first);
    // Without its collider the coin cannot be picked up a second time while it flies off. The spin
    // is raised to 1000 degrees a second about its own x axis.
    EXPECT_FALSE(first->col->enabled());
    ExpectNear(first->rot->rotation, Vector3(1000, 0, 0));
    EXPECT_GT(first->transform().position().y, 0.6f);  // on its way up
    // Another 6 along brings the unit to about 9.75, past the last coin at 8.
    Run(1.2f);
    EXPECT_EQ(gm->Coins() - before, 7);
    EXPECT_EQ(level()->CoinsToCollect(), 0);
    EXPECT_FALSE(blueUnit->CollectsCoins());  // nothing left to pick up
    Run(1.3f);
    for (const Ref<Coin>& c : refs) EXPECT_FALSE(c);  // every one flew off and went
    // With every coin taken, new player units go without a collider again.
    EXPECT_FALSE(Unit(BuildingTeam::BLUE, BuildingType::REGULAR, blue, red)->CollectsCoins());
}

TEST_F(SpecialBuildingsTest, UnitsAlreadyOnTheirWayGetCollidersWhenCoinsAppear) {
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({14, 0, 0}, BuildingTeam::RED, 20);
    Add({0, 0, -10}, BuildingTeam::RED, 20);
    Begin();
    // Both units exist before there are any coins. No frame runs after AddCoinLine, so that call
    // itself has to go through the units under way and pick out the player's.
    Avatar* u = Unit(BuildingTeam::BLUE, BuildingType::REGULAR, blue, red);
    Avatar* r = Unit(BuildingTeam::RED, BuildingType::REGULAR, red, blue);
    EXPECT_FALSE(u->CollectsCoins());
    ASSERT_FALSE(level()->AddCoinLine().empty());
    EXPECT_TRUE(u->CollectsCoins());
    EXPECT_FALSE(r->CollectsCoins());
}

TEST_F(SpecialBuildingsTest, RotatorTurnsAboutTheObjectsOwnAxes) {
    GameObject* go = GameObject::Create("Spinner");
    go->transform().SetLocalRotation(EulerDegrees(90, 0, 0));  // own y now lies along world z
    auto* rot = go->AddComponent<Rotator>();
    // In degrees per second: one second turns the object by 90.
    rot->rotation = {0, 90, 0};
    Run(1.0f);
    // Multiplying the turn on the right applies it about the object's own axes; the reverse order
    // would turn it about the parent's y axis.
    const Quaternion expected = EulerDegrees(90, 0, 0) * EulerDegrees(0, 90, 0);
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_NEAR(std::fabs(glm::dot(go->transform().localRotation(), expected)), 1.0f, 1e-3f);
}

// ---- capture triggers -------------------------------------------------------------------------------

struct TriggerCase {
    // Values below 1 still allow one firing: 0 and -2 both expect a single event.
    int triggerCount;
    int fires;  // out of four captures
};

class CaptureTriggerTest : public SpecialBuildingsTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(CaptureTriggerTest, FiresItsCountAndAtLeastOnce) {
    const TriggerCase c = GetParam();
    Building* blue = Add({0, 0, 0}, BuildingTeam::BLUE, 20);
    Building* red = Add({0, 0, 8}, BuildingTeam::RED, 20);
    Building* target = Add({8, 0, 0}, BuildingTeam::NONE, 0);
    auto* trigger = GameObject::Create("Trigger")->AddComponent<BuildingCapturedTrigger>();
    // The building and count are set before the battle begins, which is when the trigger starts to
    // listen.
    trigger->buildingToBeCaptured = target;
    trigger->triggerCount = c.triggerCount;
    std::vector<const Building*> seen;
    trigger->captureEvent.push_back([&](Building* b) { seen.push_back(b); });
    Begin();
    ASSERT_TRUE(trigger->Listening());

    int cleared = 0;
    for (int i = 0; i < 4; ++i) {
        // Has to be refilled in each round; otherwise a cache left empty by an earlier firing
        // would be counted as cleared again.
        blue->GetBuildingsInReach();  // fills the cache
        // The sides take turns, so each of the four arrivals really changes the owner: blue, red,
        // blue, red.
        const bool byBlue = i % 2 == 0;
        CaptureWith(target, byBlue ? BuildingTeam::BLUE : BuildingTeam::RED, byBlue ? blue : red);
        cleared += !blue->buildingsInRange.has_value();
    }
    EXPECT_EQ(static_cast<int>(seen.size()), c.fires);
    // Equal counts also show that a capture without a firing leaves the cache alone: with a count
    // of 3, the fourth capture clears nothing.
    EXPECT_EQ(cleared, c.fires);  // every firing drops the reach caches
    for (const Building* b : seen) EXPECT_EQ(b, target);
    EXPECT_FALSE(trigger->Listening());
}

INSTANTIATE_TEST_SUITE_P(Counts, CaptureTriggerTest,
                         ::testing::Values(TriggerCase{0, 1}, TriggerCase{1, 1}, TriggerCase{3, 3},
                                           TriggerCase{-2, 1}));

// With no building assigned there is nothing to subscribe to, so the trigger stays idle instead of
// failing when the battle begins.
TEST_F(SpecialBuildingsTest, TriggerWithoutBuildingDoesNothing) {
    auto* trigger = GameObject::Create("Trigger")->AddComponent<BuildingCapturedTrigger>();
    int fired = 0;
    trigger->captureEvent.push_back([&](Building*) { ++fired; });
    Begin();
    EXPECT_FALSE(trigger->Listening());
    EXPECT_EQ(fired, 0);
}

// ---- emoji ------------------------------------------------------------------------------------------

struct ReactionCase {
    const char* name;
    EGameMode mode;
    BuildingTeam victimTeam;
    bool reactions;
};

class ReactionTest : public SpecialBuildingsTest, public ::testing::WithParamInterface<ReactionCase> {};

// About a third of the captures taken from another team show a face in battle mode: half of them a sad
// one on the captured building, half a happy one on the building whose unit took it.
TEST_P(ReactionTest, BattleModeCapturesSometimesShowAFace) {
    const ReactionCase c = GetParam();
    constexpr int kPairs = 90;
    std::vector<Building*> victims, attackers;
    for (int i = 0; i < kPairs; ++i) {
        // Rows of 15 pairs, 4 apart, with each victim 4 behind its attacker. Pair 17 is in column
        // 2 of row 1: attacker at (8, 0, 8), victim at (8, 0, 12).
        const float x = static_cast<float>(i % 15) * 4, z = static_cast<float>(i / 15) * 8;
        attackers.push_back(Add({x, 0, z}, BuildingTeam::BLUE, 20));
        victims.push_back(Add({x, 0, z + 4}, c.victimTeam, 20));
    }
    Add({-20, 0, -20}, BuildingTeam::RED, 20);  // keeps the level going
    Begin();
    level()->context.mode = c.mode;
    // Created in every case, campaign included, so the mode alone decides whether faces appear.
    GameObject::Create("BattleModeManager")->AddComponent<BattleModeManager>();

    int sad = 0, happy = 0;
    for (int i = 0; i < kPairs; ++i) {
        // Each pair is used once and no frame runs in between, so a face seen here comes from this
        // capture and has not yet been hidden again.
        CaptureWith(victims[i], BuildingTeam::BLUE, attackers[i]);
        sad += victims[i]->_reactionEmojiSprite->enabled();
        happy += attackers[i]->_reactionEmojiSprite->enabled();
        if (victims[i]->_reactionEmojiSprite->enabled()) {
            EXPECT_EQ(victims[i]->_reactionEmojiSprite->sprite, "emoji_sad");
        }
        if (attackers[i]->_reactionEmojiSprite->enabled()) {
            EXPECT_EQ(attackers[i]->_reactionEmojiSprite->sprite, "emoji_happy");
        }
    }
    if (!c.reactions) {
        EXPECT_EQ(sad + happy, 0) << c.name;
        return;
    }
    // The faces are drawn at random, so the limits are wide: 0.34 * 90 = 30.6 expected in all, 16
    // to 45 accepted, and at least 5 of each kind.
    EXPECT_GT(sad, 4) << c.name;
    EXPECT_GT(happy, 4) << c.name;
    EXPECT_NEAR(sad + happy, 0.34 * kPairs, 15) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ReactionTest,
    ::testing::Values(ReactionCase{"battle, from RED", EGameMode::BATTLE, BuildingTeam::RED, true},
                      ReactionCase{"battle, neutral taken", EGameMode::BATTLE, BuildingTeam::NONE, false},
                      ReactionCase{"campaign", EGameMode::CAMPAIGN, BuildingTeam::RED, false}));

TEST(EmojiDataTest, PicksEveryFaceAndNothingFromAnEmptyList) {
    // A fixed seed makes the 200 draws the same on every run, so the check that each face turns up
    // cannot fail by chance now and then.
    Random::InitState(3);
    EmojiData d = EmojiData::Default();
    std::vector<std::string> happy, sad;
    for (int i = 0; i < 200; ++i) {
        happy.push_back(d.GetRandomHappyFace());
        sad.push_back(d.GetRandomSadFace());
    }
    for (const std::string& f : d._happyFaces)
        EXPECT_NE(std::find(happy.begin(), happy.end(), f), happy.end());
    for (const std::string& f : d._sadFaces) EXPECT_NE(std::find(sad.begin(), sad.end(), f), sad.end());
    // The other direction: nothing may be drawn that is not in the list.
    for (const std::string& f : happy)
        EXPECT_NE(std::find(d._happyFaces.begin(), d._happyFaces.end(), f), d._happyFaces.end());
    // Unlike Default(), a plainly constructed object has no faces; picking must then return an
    // empty string instead of indexing into an empty list.
    EmojiData empty;
    EXPECT_EQ(empty.GetRandomHappyFace(), "");
    EXPECT_EQ(empty.GetRandomSadFace(), "");
}

}  // namespace
}  // namespace lf
