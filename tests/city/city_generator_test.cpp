// The city generator on small pieces built in code: road layouts, the least-used building
// choice, line and corner fills with their stretching, downtown, the exit and its satellite.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "city/city_generator.h"
#include "city/run_time_sample.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"

namespace Gridwell {
namespace {

using qm::GameObject;
using qm::Transform;
using qm::Vector3;

// The fixture gives the tests a world with physics, a log capture and one generator. Templates
// from Template, Piece and Block go into the generator's piece lists, while lot groups from
// LiveGroup stand in the scene, where a building pass finds them without being handed them. A test
// fills the lists first, then calls GenerateCity or GenerateAllBuildings, and reads the result
// back from the children, scales and names of the transforms. Destruction is deferred, so loops
// that reuse the generator destroy their group and call EndFrame before the next pass. The fixed
// random seed keeps choices repeatable; tests of random layouts reseed for each round.
class CityGeneratorTest : public ::testing::Test {
 protected:
  CityGeneratorTest() {
    world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
    qm::Random::InitState(7);
    GameObject* host = GameObject::Create("Generator");
    gen = host->AddComponent<CityGenerator>();
  }

  GameObject* Template(const std::string& name, Transform* parent = nullptr) {
    return world.CreateObject(name, world.templateStore(), parent);
  }
  // A building piece: a measuring box of width x height x depth at its root.
  GameObject* Piece(const std::string& name, float w, float d, float h = 10) {
    GameObject* go = Template(name);
    go->AddComponent<qm::MeshFilter>()->primitive = "box";
    go->AddComponent<qm::MeshRenderer>();
    // The scale is the measured size of a box piece, so tests can read a building's final width
    // straight from localScale().x. Note the argument order: width, depth, height go in, but the
    // scale takes width, height, depth.
    go->transform()->SetLocalScale({w, h, d});
    return go;
  }
  // A road block with one lot group holding the given lots.
  GameObject* Block(const std::string& name, const std::string& group = "", std::vector<std::string> lots = {}) {
    GameObject* b = Template(name);
    if (!group.empty()) {
      GameObject* g = Template(group, b->transform());
      for (const std::string& lot : lots) Template(lot, g->transform());
    }
    return b;
  }
  // Lives in the scene: a lot group with lots, ready for a building pass.
  Transform* LiveGroup(const std::string& group, std::vector<std::string> lots, Vector3 at = {}) {
    GameObject* g = GameObject::Create(group);
    g->transform()->SetPosition(at);
    for (const std::string& lot : lots) GameObject::Create(lot, g->transform());
    return g->transform();
  }
  // Returns a copy, so the list a test holds keeps its contents when the generator later adds or
  // removes children.
  std::vector<Transform*> Children(Transform* t) { return t->children(); }
  // Steps the world by 0.02 s, which also lets pending destructions take effect; child counts
  // taken after a rebuild depend on this.
  void EndFrame() { world.Step(0.02); }

  qm::World world;
  qm::LogCapture log;
  CityGenerator* gen = nullptr;
};

// A lot's length in metres is its object name, so "36" is a 36 m line. Text that is no number must
// read as 0, and a trailing point as in "7." is accepted.
TEST(LotNumbers, NamesReadAsNumbers) {
  struct Case {
    const char* name;
    float value;
  } cases[] = {{"96.5", 96.5f}, {"36", 36.0f}, {"12.25", 12.25f}, {"7.", 7.0f}, {"0.05", 0.05f},
               {"", 0.0f},      {"abc", 0.0f}, {"-4.5", -4.5f}};
  for (const Case& c : cases) EXPECT_NEAR(CityGenerator::ParseLotNumber(c.name), c.value, 1e-5f) << c.name;
}

TEST_F(CityGeneratorTest, SizesOutsideOneToFourBuildNothingAndKeepTheCity) {
  gen->largeBlocks = {Block("B1"), Block("B2")};
  gen->miniBorder = {Block("Border")};
  gen->GenerateCity(1, false, false);
  GameObject* city = gen->cityRoot();
  ASSERT_TRUE(city);
  for (int size : {0, 5}) {
    gen->GenerateCity(size, false, false);
    // The frame runs before the checks so that a destruction queued by the refused call would have
    // taken effect by then.
    EndFrame();
    EXPECT_EQ(gen->cityRoot(), city);
    EXPECT_FALSE(city->destroyPending());
    EXPECT_EQ(city->transform()->childCount(), 2);  // block and border
  }
}

TEST_F(CityGeneratorTest, EachSizeCoversItsOutlineInEveryLayout) {
  // Six different blocks are the least that work: size 4 covers 1200 x 900 m, which is six blocks
  // of 600 x 300 m when the big one is not used, and no name may repeat.
  gen->largeBlocks = {Block("B1"), Block("B2"), Block("B3"), Block("B4"), Block("B5"), Block("B6")};
  gen->bigLargeBlocks = {Block("Big")};
  struct Outline {
    int size;
    float x0, x1, z0, z1, radius;
  } outlines[] = {{1, -300, 300, -150, 150, 150},
                  {2, -300, 300, -150, 450, 200},
                  {3, -600, 600, -150, 450, 300},
                  {4, -600, 600, -150, 750, 350}};
  for (const Outline& o : outlines)
    for (int seed = 0; seed < 12; ++seed) {
      qm::Random::InitState(static_cast<std::uint64_t>(seed));
      gen->GenerateCity(o.size, false, false);
      float area = 0;
      float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
      std::vector<std::string> names;
      // No border lists are filled in this test, so every child of the root is a road block and
      // may be counted into the area.
      for (Transform* b : gen->cityRoot()->transform()->children()) {
        const Vector3 p = b->localPosition();
        // A quarter turn swaps the half extents: a plain block reaches 300 m along x and 150 m
        // along z, a turned one 150 m and 300 m.
        const bool turned = std::fabs(b->localEulerAngles().y - 90) < 0.1f;
        const bool big = b->gameObject()->name().rfind("Big", 0) == 0;
        const float hw = (big ? 600.0f : 300.0f), hd = 150.0f;
        const float ex = turned ? hd : hw, ez = turned ? hw : hd;
        x0 = std::min(x0, p.x - ex), x1 = std::max(x1, p.x + ex);
        z0 = std::min(z0, p.z - ez), z1 = std::max(z1, p.z + ez);
        // ex and ez are half extents, hence the factor 4. For size 3 the sum must be 1200 x 600 =
        // 720000, which four plain blocks give, or the big one and two plain ones.
        area += 4 * ex * ez;
        names.push_back(b->gameObject()->name());
      }
      EXPECT_FLOAT_EQ(x0, o.x0) << o.size << " seed " << seed;
      EXPECT_FLOAT_EQ(x1, o.x1) << o.size << " seed " << seed;
      EXPECT_FLOAT_EQ(z0, o.z0) << o.size << " seed " << seed;
      EXPECT_FLOAT_EQ(z1, o.z1) << o.size << " seed " << seed;
      // Blocks neither overlap nor leave holes: their areas add up to the outline's.
      EXPECT_FLOAT_EQ(area, (o.x1 - o.x0) * (o.z1 - o.z0)) << o.size << " seed " << seed;
      // Sorting puts equal names side by side, which is what adjacent_find needs to see a repeat.
      std::sort(names.begin(), names.end());
      EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a block repeated";
      EXPECT_FLOAT_EQ(gen->downTownRadius(), o.radius);
      EndFrame();
    }
}

TEST_F(CityGeneratorTest, ExitBuildsHighwayAndSatelliteOrSaysWhyNot) {
  // Two blocks are needed even for size 1: one for the city itself and a different one for the
  // satellite.
  gen->largeBlocks = {Block("B1"), Block("B2")};
  GameObject* exitBorder = Block("ExitBorder");
  GameObject* marker = Template("ExitCity", exitBorder->transform());
  // The marker sits beyond the block's edge at z = -150 and is turned to face -z, so the highway
  // and the satellite must lie far out on the negative z side.
  marker->transform()->SetLocalPosition({0, 0, -316});
  marker->transform()->SetLocalEulerAngles({0, 180, 0});
  gen->miniBorderWithExitOfCity = {exitBorder};
  gen->miniBorder = {Block("Border")};
  // Each highway list gets a piece, so the test holds whichever shapes the generator picks.
  for (auto* set : {&gen->forward400, &gen->forwardLeft400, &gen->forwardRight400, &gen->left300, &gen->right300})
    set->push_back(Block("Highway"));

  gen->GenerateCity(1, true, false);
  // Main block, exit border, satellite block and its border turned to face the highway, three
  // highway pieces.
  std::vector<Transform*> parts = gen->cityRoot()->transform()->children();
  ASSERT_EQ(parts.size(), 7u);
  int highway = 0;
  for (Transform* t : parts) highway += t->gameObject()->name().rfind("Highway", 0) == 0;
  EXPECT_EQ(highway, 3);
  // The index relies on the order of creation: block, exit border, satellite block, satellite
  // border, then the highway.
  Transform* satellite = parts[2];
  EXPECT_NE(satellite->gameObject()->name(), parts[0]->gameObject()->name()) << "the satellite block repeats";
  EXPECT_LT(satellite->position().z, -1000.0f);
  EXPECT_NEAR(parts[3]->eulerAngles().y, 180.0f, 0.01f);
  EXPECT_EQ(parts[3]->position(), satellite->position());

  // Without the marker: the border stays, nothing else is added.
  EndFrame();
  // Renaming the marker in the template is enough, since the next city is built from a fresh copy
  // of it. The log is cleared so that the warning can only come from the second run.
  marker->SetName("NoExit");
  log.Clear();
  gen->GenerateCity(1, true, false);
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "ExitCity gameobject not found"));
  EXPECT_EQ(gen->cityRoot()->transform()->childCount(), 2);
}

TEST_F(CityGeneratorTest, LineFillSpreadsTheGapOverItsBuildings) {
  gen->BB = {Piece("Twelve", 12, 10)};
  Transform* group = LiveGroup("Marcador", {"40"});
  gen->GenerateAllBuildings(false, 100);
  std::vector<Transform*> placed = Children(group->GetChild(0));
  ASSERT_EQ(placed.size(), 3u);
  // Three 12 m pieces cover 36 of 40 m. The 4 m left are shared out by a factor of 40 / 36, so
  // each building becomes 13.33 m wide and their centres lie at 6.67, 20 and 33.33 m.
  const float factor = 4.0f / 36.0f + 1;
  float z = 0;
  for (Transform* b : placed) {
    // Buildings in a line are turned by 90 degrees, so their local x, the width, runs along the
    // lot's z axis. That is why x is stretched while z advances.
    EXPECT_NEAR(b->localScale().x, 12 * factor, 1e-4f);
    EXPECT_NEAR(b->localPosition().z, z + 12 * factor / 2, 1e-4f);
    EXPECT_NEAR(b->localEulerAngles().y, 90, 0.01f);
    z += 12 * factor;
  }
  EXPECT_NEAR(z, 40, 1e-4f);
  EXPECT_EQ(gen->buildingCount(), 3);
  EXPECT_TRUE(log.Contains("3 buildings were created"));
}

TEST_F(CityGeneratorTest, ALineTakesAPieceThatOvershootsItsLengthByFourMetresAtMost) {
  // A 20 m line of one piece width: a second piece fits while the two end within 4 m past
  // the line's end (then both are squeezed), else the first is stretched over the line alone;
  // and no piece is added once the line is filled to within 6 m of its end.
  const struct {
    float width;
    // Two 12 m pieces end at 24 m, exactly 4 m over, and are kept; two of 12.1 m would end at 24.2
    // m, so one is stretched to 20. Two of 8 m reach 16 m, and with only 4 m left no third is
    // tried, though it would end at 24. Two of 6.5 m leave 7 m, so a third goes in.
    std::size_t count;
  } cases[] = {{12, 2}, {12.1f, 1}, {11.9f, 2}, {8, 2}, {6.5f, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    gen->BB = {Piece("Piece", c.width, 10)};
    Transform* group = LiveGroup("Marcador", {"20"});
    gen->GenerateAllBuildings(false, 100);
    const std::vector<Transform*> placed = Children(group->GetChild(0));
    ASSERT_EQ(placed.size(), c.count);
    float total = 0;
    for (Transform* b : placed) total += b->localScale().x;
    EXPECT_NEAR(total, 20, 1e-3f) << "the line is filled exactly";
    // Without this the old group would still be in the scene and be filled again by the next pass.
    qm::Destroy(group->gameObject());
    EndFrame();
  }
}

TEST_F(CityGeneratorTest, ACornerTakesPiecesUpTo36Point3MetresWide) {
  // 36 m corners; a piece a little wider is squeezed in, a wider one leaves the corner empty.
  const struct {
    float width;
    bool built;
  } cases[] = {{36.3f, true}, {36.0f, true}, {36.4f, false}, {40.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // Only the width varies. The depth of 30 m is close enough to 36 to be stretched, so no extra
    // line is added and a filled corner has exactly one child.
    gen->EB = {Piece("Corner", c.width, 30)};
    Transform* group = LiveGroup("Marcador", {"E"});
    gen->GenerateAllBuildings(false, 100);
    Transform* lot = group->GetChild(0);
    ASSERT_EQ(lot->childCount(), c.built ? 1 : 0);
    if (c.built) {
      EXPECT_NEAR(lot->GetChild(0)->localScale().x, 36, 1e-3f) << "stretched or squeezed to the corner";
    }
    qm::Destroy(group->gameObject());
    EndFrame();
  }
}

TEST_F(CityGeneratorTest, CornerFillStretchesOrAddsLines) {
  // A 30 x 30 piece fills its corner alone; a 20 x 20 one gets a 16 m line behind and beside.
  struct Case {
    float size;
    std::size_t children;
  } cases[] = {{30, 1}, {20, 3}};
  for (const Case& c : cases) {
    gen->EB = {Piece("Corner", c.size, c.size)};
    gen->BB = {Piece("Eight", 8, 8)};
    Transform* group = LiveGroup("Marcador", {"E"});
    gen->GenerateAllBuildings(false, 100);
    Transform* lot = group->GetChild(0);
    ASSERT_EQ(lot->childCount(), static_cast<int>(c.children)) << c.size;
    Transform* corner = lot->GetChild(0);
    // The offset is half the piece's own size before any stretching: -15 for the 30 m piece and
    // -10 for the 20 m one.
    EXPECT_NEAR(corner->localPosition().x, -c.size / 2, 1e-4f);
    if (c.size == 30) {
      EXPECT_NEAR(corner->localScale().x, 36, 1e-3f);
      EXPECT_NEAR(corner->localScale().z, 36, 1e-3f);
    } else {
      Transform* behind = lot->GetChild(1);
      Transform* beside = lot->GetChild(2);
      // The line lots are named by the length they must fill, 36 - 20 = 16 m, so the ordinary line
      // fill can read it from the name.
      EXPECT_EQ(behind->gameObject()->name(), "16");
      EXPECT_EQ(beside->gameObject()->name(), "16");
      EXPECT_EQ(behind->localPosition(), (Vector3{0, 0, -36}));
      EXPECT_EQ(beside->localPosition(), (Vector3{-20, 0, 0}));
      EXPECT_NEAR(beside->localEulerAngles().y, 270, 0.01f);
      EXPECT_EQ(behind->childCount(), 2);  // two 8 m pieces fill 16 m exactly
      // With lines filling the rest, the corner piece keeps its own size.
      EXPECT_NEAR(corner->localScale().x, 20, 1e-4f);
    }
    qm::Destroy(group->gameObject());
    EndFrame();
  }
}

TEST_F(CityGeneratorTest, CollidersOnlyCornersRejectPiecesWithoutCornerCollider) {
  GameObject* plain = Piece("Plain", 30, 30);
  GameObject* marked = Piece("Marked", 30, 30);
  Template("Base-Corner-03-Collider", marked->transform());
  gen->EB = {plain, marked};
  // Three lots make the test stricter: the least-used choice would favour the unused plain piece
  // after the first lot, yet the marked one must be taken again each time.
  Transform* group = LiveGroup("Marcador", {"EL", "EL", "EL"});
  gen->GenerateAllBuildings(false, 100);
  EndFrame();
  for (Transform* lot : group->children()) {
    ASSERT_EQ(lot->childCount(), 1);
    EXPECT_EQ(lot->GetChild(0)->gameObject()->name(), "Marked(Clone)");
  }
}

TEST_F(CityGeneratorTest, RebuildingRemovesThePreviousBuildings) {
  gen->BB = {Piece("Ten", 10, 10)};
  // A 72 m piece spans two 36 m corners, so a lot can hold either this one building or four corner
  // lots.
  gen->BK = {Piece("Block", 72, 72)};
  gen->EB = {Piece("Corner", 30, 30)};
  Transform* lines = LiveGroup("Marcador", {"50"});
  Transform* blocks = LiveGroup("Blocks", {"Lot", "Lot", "Lot", "Lot"});
  gen->GenerateAllBuildings(false, 100);
  EndFrame();
  gen->GenerateAllBuildings(false, 100);
  EndFrame();
  // 50 m hold five 10 m pieces. Ten children here would mean that the second pass built on top of
  // the first.
  EXPECT_EQ(lines->GetChild(0)->childCount(), 5);
  for (Transform* lot : blocks->children()) {
    // A whole-lot building, or four corner lots of one corner building each.
    const int n = lot->childCount();
    EXPECT_TRUE(n == 1 || n == 4) << n;
  }
}

TEST_F(CityGeneratorTest, PiecesWithoutMeshAreReportedAndSkipped) {
  GameObject* hollow = Template("Hollow");
  gen->BB = {hollow, Piece("Ten", 10, 10)};
  Transform* group = LiveGroup("Marcador", {"20"});
  gen->GenerateAllBuildings(false, 100);
  EXPECT_TRUE(log.Contains(qm::LogLevel::Error, "Error:  Hollow does not have a mesh renderer at the root."));
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "Error: BB: 0"));
  ASSERT_EQ(group->GetChild(0)->childCount(), 2);
  for (Transform* b : group->GetChild(0)->children()) EXPECT_EQ(b->gameObject()->name(), "Ten(Clone)");
}

TEST_F(CityGeneratorTest, DowntownRadiusFollowsTheDowntownSize) {
  gen->BB = {Piece("Low", 10, 10)};
  gen->BC = {Piece("Tall", 10, 10)};
  // With a single group at the origin the centre is the origin, so the distances below can be used
  // directly as x positions.
  LiveGroup("Marcador", {"10"}, {0, 0, 0});  // the only group: the centre
  struct Case {
    float size, inside, outside;  // distances from the centre (base radius 300)
  } cases[] = {{40, 149, 151}, {100, 299, 301}, {300, 599, 601}};
  for (const Case& c : cases) {
    gen->GenerateAllBuildings(true, c.size);
    EXPECT_TRUE(gen->IsDownTown({c.inside, 0, 0})) << c.size;
    EXPECT_FALSE(gen->IsDownTown({c.outside, 0, 0})) << c.size;
    EndFrame();
  }
  // With downtown switched off even the centre point does not count, so no radius is left over
  // from the last pass.
  gen->GenerateAllBuildings(false, 100);
  EXPECT_FALSE(gen->IsDownTown({0, 0, 0}));
}

TEST_F(CityGeneratorTest, LeastUsedChoiceSpreadsPieces) {
  gen->BB = {Piece("A", 10, 10), Piece("B", 10, 10), Piece("C", 10, 10), Piece("D", 10, 10)};
  Transform* group = LiveGroup("Marcador", {"80"});
  gen->GenerateAllBuildings(false, 100);
  std::vector<int> uses(4, 0);
  // The first letter of the clone's name is the index into uses, so the pieces must be named from
  // A to D.
  for (Transform* b : group->GetChild(0)->children()) ++uses[static_cast<std::size_t>(b->gameObject()->name()[0] - 'A')];
  for (int u : uses) EXPECT_EQ(u, 2);  // eight buildings, each piece twice
}

TEST_F(CityGeneratorTest, DoubleLotsHoldBackToBackBuildingsOrARing) {
  gen->DC = {Piece("Deep", 72, 40)};
  gen->MB = {Piece("Middle", 10, 10)};
  gen->EB = {Piece("Corner", 30, 30)};
  gen->BB = {Piece("Ten", 10, 10)};
  int backToBack = 0, ring = 0;
  // The generator picks between the two forms at random, so ten seeds are tried and each form must
  // turn up at least once.
  for (int seed = 0; seed < 10; ++seed) {
    qm::Random::InitState(static_cast<std::uint64_t>(seed));
    Transform* group = LiveGroup("Double", {"120"});
    gen->GenerateAllBuildings(false, 100);
    Transform* lot = group->GetChild(0);
    // A ring is recognised by its first child, a nested lot group named Marcador; in the other
    // form the first child is a building.
    if (lot->GetChild(0)->gameObject()->name() == "Marcador") {
      ++ring;
      EXPECT_EQ(lot->GetChild(0)->childCount(), 6);  // four corners, two lines
    } else {
      ++backToBack;
      ASSERT_EQ(lot->childCount(), 3);
      EXPECT_EQ(lot->GetChild(1)->localPosition(), (Vector3{0, 0, -120}));
      Transform* middle = lot->GetChild(2);
      // Two buildings 40 m deep stand at either end of the 120 m lot, which leaves 120 - 80 = 40 m
      // between them, filled by four 10 m middle pieces.
      EXPECT_EQ(middle->gameObject()->name(), "40");
      EXPECT_EQ(middle->childCount(), 4);
      for (Transform* b : middle->children()) EXPECT_EQ(b->gameObject()->name(), "building");
    }
    qm::Destroy(group->gameObject());
    EndFrame();
  }
  EXPECT_GT(ring, 0);
  EXPECT_GT(backToBack, 0);
}

TEST_F(CityGeneratorTest, RunTimeSampleDrivesTheGenerator) {
  gen->largeBlocks = {Block("B1", "Marcador", {"30"})};
  gen->miniBorder = {Block("Border")};
  gen->BB = {Piece("Ten", 10, 10)};
  GameObject* cars = GameObject::Create("CarContainer");
  GameObject* ui = GameObject::Create("Sample");
  auto* sample = ui->AddComponent<RunTimeSample>();
  sample->cg = gen->gameObject();
  // Awake is called by hand after cg is set, so that it runs with the generator already assigned.
  sample->Awake();
  sample->GenerateCityAtRuntime(1);
  // The old cars are only marked for destruction at this point; no frame has run yet, so the
  // pointer can still be read.
  EXPECT_TRUE(cars->destroyPending());
  sample->WithDownTownArea(false);
  sample->GenerateBuildings();
  // The block's 30 m lot takes three 10 m pieces, which shows that the buildings went into the
  // city made at run time.
  EXPECT_EQ(gen->buildingCount(), 3);
  sample->AddTrafficSystem();
  EXPECT_TRUE(log.Contains(qm::LogLevel::Error, "Traffic System prefab not found in Hierarchy"));
}

}  // namespace
}  // namespace Gridwell
