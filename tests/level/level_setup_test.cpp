// Setting up the driving scene: the play mode's group, the stored level with its start, and
// the chosen car from the templates of a resource folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "game/keys.h"
#include "level/hazards.h"
#include "level/level_setup.h"
#include "level_fixture.h"
#include "platform/core/reflect.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor::testing {
namespace {

using Game::InstantiateCar;
using Game::LevelsSetup;
using Game::ModeSetter;

// Each test puts values in the store or files in a content folder, wires components by hand, lets
// them start, then reads what was switched on, moved, spawned or logged. The world, store and log
// are inherited from LevelWorld. Order matters throughout: the store is filled and the fields are
// set before the component under test becomes active, because it reads them as it starts.
// LevelsSetup hands its result to InstantiateCar through spawnTransform, so the level tests check
// that field and spawn no car, while the car tests set it themselves and check the car.
class SetupTest : public LevelWorld {};

TEST_F(SetupTest, TheStoredModeSwitchesOnItsGroupOnly) {
  const struct { const char* stored; int active; } cases[] = {
      {nullptr, 1},      // absent: career
      {"Night", 3},
      {"Online", 2},
      {"City", 0},
      {"levels", 0},     // wrong case: free driving
      {"Garage", 0},     // a scene, not a mode
  };
  // Each case builds its own groups and setter, since the mode is applied once, on activation.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(absent)");
    if (c.stored)
      store.SetString("CurrentScene", c.stored);
    else
      store.DeleteKey("CurrentScene");
    // The order here is what the active column counts in: 0 free driving, 1 career, 2 online, 3
    // night. A stored "Night" therefore expects groups[3] on and the other three off.
    std::vector<qm::GameObject*> groups;
    for (const char* name : {"FreeDriveGroup", "CareerGroup", "OnlineGroup", "NightGroup"})
      groups.push_back(qm::GameObject::Create(name));
    qm::GameObject* host = qm::GameObject::Create("ModeSetter");
    // An inactive host holds Awake back until the four lists are filled; added to an active one,
    // the setter would run with empty lists.
    host->SetActive(false);
    auto* setter = host->AddComponent<ModeSetter>();
    setter->_freemodeAssets = {groups[0]};
    setter->_levelsAssets = {groups[1]};
    setter->_onlineAssets = {groups[2]};
    setter->_nightAssets = {groups[3]};
    host->SetActive(true);  // Awake applies the mode
    for (int i = 0; i < 4; ++i) EXPECT_EQ(groups[static_cast<std::size_t>(i)]->activeSelf(), i == c.active) << i;
    // Removed at once, so the next case does not start with this one's groups and setter still in
    // the world.
    for (qm::GameObject* g : groups) world.DestroyImmediate(g);
    world.DestroyImmediate(host);
  }
}

class LevelsSetupTest : public LevelWorld {
 protected:
  // `count` levels under a LevelsSetup, inactive, each with a start marker; and a spawner.
  void Build(int count) {
    spawner = qm::GameObject::Create("CarSpawner")->AddComponent<InstantiateCar>();
    spawner->SetEnabled(false);  // no car templates here
    defaultSpawn = qm::GameObject::Create("DefaultSpawn")->transform();
    // A known starting value: tests that expect the start to stay put compare against
    // defaultSpawn.
    spawner->spawnTransform = defaultSpawn;
    host = qm::GameObject::Create("Levels");
    // Kept inactive so that each test decides when the level is chosen, after the store and the
    // levels are ready.
    host->SetActive(false);
    for (int i = 0; i < count; ++i) {
      qm::GameObject* level = qm::GameObject::Create("Level" + std::to_string(i + 1), host->transform());
      level->SetActive(false);
      // Start must stay the first child, as the tests look it up with GetChild(0). The markers lie
      // 10 apart along z, so index 2 starts at z = 20.
      qm::GameObject::Create("Start", level->transform())->transform()->SetPosition({0, 0, 10.0f * static_cast<float>(i)});
      qm::GameObject::Create("Referee", level->transform());
    }
    setup = host->AddComponent<LevelsSetup>();  // finds the spawner by type
  }
  // Counts from zero while the object names count from one: Level(2) is the object named "Level3".
  qm::GameObject* Level(int i) const { return host->transform()->GetChild(i)->gameObject(); }

  InstantiateCar* spawner = nullptr;
  qm::Transform* defaultSpawn = nullptr;
  qm::GameObject* host = nullptr;
  LevelsSetup* setup = nullptr;
};

TEST_F(LevelsSetupTest, TheStoredLevelIsSwitchedOnAndTheCarStartsAtItsStart) {
  store.SetInt("LevelID", 2);
  Build(4);
  host->SetActive(true);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Level(i)->activeSelf(), i == 2) << i;
  EXPECT_EQ(spawner->spawnTransform.get(), Level(2)->transform()->GetChild(0));
}

TEST_F(LevelsSetupTest, AnIndexOutsideTheCareerIsResetForGoodAndLevelZeroPlays) {
  // With ten levels the valid indices are 0 to 9, so 10 is the first one too high, 12 lies further
  // out and -1 is below the range.
  for (int stored : {12, 10, -1}) {
    SCOPED_TRACE(stored);
    store.SetInt("LevelID", stored);
    Build(10);
    host->SetActive(true);
    EXPECT_EQ(store.GetInt("LevelID"), 0);
    EXPECT_TRUE(Level(0)->activeSelf());
    EXPECT_FALSE(Level(9)->activeSelf());
    EXPECT_EQ(spawner->spawnTransform.get(), Level(0)->transform()->GetChild(0));
    // Build makes a new spawner on each pass and LevelsSetup finds its spawner by type, so one
    // left over from the last pass could be found instead.
    for (qm::GameObject* root : world.RootObjects(world.activeScene())) world.DestroyImmediate(root);
  }
}

TEST_F(LevelsSetupTest, ALevelTheContainerDoesNotHaveLeavesTheSpawnPoint) {
  // Two limits are told apart here: 3 is a valid career index, but this container only has indices
  // 0 and 1. No level is switched on and the stored value stays.
  store.SetInt("LevelID", 3);
  Build(2);
  host->SetActive(true);
  EXPECT_FALSE(Level(0)->activeSelf());
  EXPECT_FALSE(Level(1)->activeSelf());
  EXPECT_EQ(spawner->spawnTransform.get(), defaultSpawn);
  EXPECT_EQ(store.GetInt("LevelID"), 3) << "within the career's ten: kept";
}

TEST_F(LevelsSetupTest, ASpawnPointInTheActiveGroupMovesTheStart) {
  // Only the spawner and its default start are needed. The level host is never activated, so a
  // change of spawnTransform can only come from the spawn point.
  Build(1);
  qm::GameObject* group = qm::GameObject::Create("NightGroup");
  group->SetActive(false);
  qm::GameObject* point = qm::GameObject::Create("CitySpawn", group->transform());
  point->AddComponent<Game::SpawnPoint>();
  EXPECT_EQ(spawner->spawnTransform.get(), defaultSpawn) << "an inactive group's point does nothing";
  group->SetActive(true);
  EXPECT_EQ(spawner->spawnTransform.get(), point->transform());
}

// Car templates in a content folder of the test's own.
class InstantiateCarTest : public LevelWorld {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-level-cars-XXXXXX").string();
    // mkdtemp replaces the X characters in the string's own buffer, so root may only be copied
    // from pattern after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    // Read before it is replaced, so that TearDown can put it back for the tests that follow in
    // the same process.
    previousRoot = qm::Assets::ContentRoot();
    qm::Assets::SetContentRoot(root);
    Write("A");
    Write("C");
    // Car 0 is owned from the start through its Starter unlock. Car 1 has a price and counts as
    // owned only when BoughtCar1 is 1.
    WriteCatalogue(R"({"Index": 0, "Template": {"asset": "Prefabs/Cars/A"}, "Name": "A", "Unlock": "Starter"},)"
                   R"({"Index": 1, "Template": {"asset": "Prefabs/Cars/C"}, "Name": "C", "Price": 10})");
  }
  // Takes the car entries as comma-separated JSON objects without the surrounding brackets.
  // Opening the stream truncates the file, so a test can call this again to replace the catalogue
  // SetUp wrote.
  void WriteCatalogue(const std::string& cars) {
    std::filesystem::create_directories(root + "/Prefabs/Catalogue");
    std::ofstream(root + "/Prefabs/Catalogue/Cars.json")
        << R"({"prefab": "Cars", "objects": [{"id": "root", "components": [{"type": "CarCatalogue", "fields": {"_cars": [)"
        << cars << "]}}]}]}";
  }
  void TearDown() override {
    qm::Assets::SetContentRoot(previousRoot);
    // With an error code, remove_all reports a failure there instead of throwing out of the
    // teardown.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // Gravity is off so that the car does not fall during the frame Spawned runs before it compares
  // the position exactly.
  void Write(const std::string& name) {
    std::filesystem::create_directories(root + "/Prefabs/Cars");
    std::ofstream(root + "/Prefabs/Cars/" + name + ".json")
        << R"({"prefab": ")" << name << R"(", "objects": [{"id": "root", "name": ")" << name
        << R"(", "tag": "Player", "components": [{"type": "Rigidbody", "fields": {"useGravity": false}})"
        << R"(, {"type": "VehicleController2017"})" << "]}]}";
  }
  // Runs one frame of a new spawner and returns its car's name, or "(none)". The car is read from
  // that spawner and not searched for by name, so cars left by earlier cases do not confuse the
  // result.
  std::string Spawned() {
    auto* spawnAt = qm::GameObject::Create("Spawn")->transform();
    spawnAt->SetPositionAndRotation({5, 0.5f, -7}, qm::Quaternion::Euler(0, 90, 0));
    auto* spawner = qm::GameObject::Create("CarSpawner")->AddComponent<InstantiateCar>();
    spawner->spawnTransform = spawnAt;
    Frame();
    qm::GameObject* car = spawner->spawnedCar();
    if (!car) return "(none)";
    EXPECT_EQ(car->transform()->position(), qm::Vector3(5, 0.5f, -7));
    // The angle comes back through a quaternion, so it gets a tolerance where the position is
    // compared exactly.
    EXPECT_NEAR(car->transform()->eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_NE(car->GetComponent<Game::DeathZoneCollision>(), nullptr) << "every car reports death zones";
    return car->name();
  }

  // Counts over the whole log, which keeps the entries of earlier cases, so callers compare the
  // count before and after a spawn.
  int CarIndexWarnings() const {
    int n = 0;
    for (const auto& e : log.entries())
      if (e.level == qm::LogLevel::Warning && e.text.find("CarIndex") != std::string::npos) ++n;
    return n;
  }

  std::string root, previousRoot;
};

// Only an owned car is driven: a stored choice of a car not owned (or not in the list) falls
// back to the last owned car the player chose, else to the first car, and says so.
TEST_F(InstantiateCarTest, TheStoredCarIndexSpawnsOnlyAnOwnedCarAmongTheTemplates) {
  const struct {
    int stored;       // -100: key absent
    int bought1;      // "BoughtCar1"; -100: absent
    int lastOwned;    // "LastOwnedCar"; -100: absent
    const char* want;
    bool warns;
  } cases[] = {
      {-100, -100, -100, "A(Clone)", false},
      {0, -100, -100, "A(Clone)", false},
      {1, 1, -100, "C(Clone)", false},
      {1, -100, -100, "A(Clone)", true},  // stepped onto, never bought
      {1, 2, -100, "A(Clone)", true},     // only exactly 1 owns
      {2, 1, 1, "C(Clone)", true},        // beyond the two cars: the last owned choice
      {-1, -100, 1, "A(Clone)", true},    // that last choice is not owned (any more): car 0
      {-1, -100, 7, "A(Clone)", true},    // nor in the list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stored << " " << c.bought1 << " " << c.lastOwned);
    // -100 marks an absent key because -1 is itself one of the stored values under test.
    auto put = [&](const char* key, int v) { v == -100 ? store.DeleteKey(key) : store.SetInt(key, v); };
    put("CarIndex", c.stored);
    put("BoughtCar1", c.bought1);
    put("LastOwnedCar", c.lastOwned);
    const int warnings = CarIndexWarnings();
    EXPECT_EQ(Spawned(), c.want);
    EXPECT_EQ(CarIndexWarnings() - warnings, c.warns ? 1 : 0);
  }
  // Two cars make 0 and 1 the valid indices. This message comes from the row with 2 stored and car
  // 1 bought and last owned; the next one from a row with 1 stored and car 1 not bought.
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "stored CarIndex 2 is outside the 2 cars; driving car 1"));
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "stored CarIndex 1 is a car that is not owned; driving car 0"));
}

// A broken catalogue is refused with what is wrong, and no car is guessed.
TEST_F(InstantiateCarTest, ABrokenCatalogueSpawnsNothingAndSaysWhy) {
  // The second entry has three faults at once: a wrong Index, no Template and an empty Name. Each
  // must be logged, so checking may not stop at the first.
  WriteCatalogue(R"({"Index": 0, "Template": {"asset": "Prefabs/Cars/A"}, "Name": "A", "Unlock": "Starter"},)"
                 R"({"Index": 5, "Name": ""})");
  // Car 0 is valid and owned, yet it does not spawn either: one bad entry refuses the whole
  // catalogue.
  EXPECT_EQ(Spawned(), "(none)");
  EXPECT_TRUE(log.Contains(qm::LogLevel::Error, "car 1: Index is 5, its position is 1"));
  EXPECT_TRUE(log.Contains(qm::LogLevel::Error, "car 1: no Template"));
  EXPECT_TRUE(log.Contains(qm::LogLevel::Error, "car 1: no Name"));
  EXPECT_TRUE(log.Contains(qm::LogLevel::Error, "InstantiateCar: no car catalogue"));
}

}  // namespace
}  // namespace Quillmoor::testing
