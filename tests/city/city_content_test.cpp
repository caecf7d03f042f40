// The city's content as the generator uses it: every piece set of the free-driving group is
// filled and measurable, road blocks carry lot groups, and a whole size-4 city with its exit,
// highway and satellite is built from the real pieces.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "city/city_generator.h"
#include "platform/audio/register_types.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/core/reflect.h"
#include "platform/scene/scene_loader.h"

namespace Gridwell {
namespace {

class CityContentTest : public ::testing::Test {
 protected:
  CityContentTest() {
    qm::RegisterAudioTypes();
    qm::Assets::SetContentRoot(QM_CONTENT_DIR);
    world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
    qm::Random::InitState(3);
  }
  CityGenerator* LoadGroup(const std::string& file) {
    qm::PreparedScene prepared = qm::SceneLoader::Prepare(file, qm::SceneLoader::Kind::Prefab);
    EXPECT_TRUE(prepared.ok());
    qm::LoadResult r = prepared.Build(world.activeScene());
    EXPECT_TRUE(r.ok) << r.ErrorText();
    return r.ok ? world.FindObjectOfType<CityGenerator>() : nullptr;
  }
  int Count(qm::Transform* t, const std::string& name) {
    int n = t->gameObject()->name() == name;
    for (qm::Transform* c : t->children()) n += Count(c, name);
    return n;
  }
  qm::World world;
  qm::LogCapture log;
};

TEST_F(CityContentTest, FreeDriveCityIsBuiltFromTheRealPieces) {
  if (!world.activeScene()) world.SetActiveScene(world.CreateScene("City"));
  CityGenerator* gen = LoadGroup("Prefabs/Modes/FreeDrive.json");
  ASSERT_TRUE(gen);
  // Every building set has at least three measurable pieces.
  for (const auto* set : {&gen->BB, &gen->BC, &gen->BR, &gen->BBS, &gen->BCS, &gen->EB, &gen->EC, &gen->BK, &gen->SB,
                          &gen->DC, &gen->MB}) {
    EXPECT_GE(set->size(), 3u);
    for (const auto& piece : *set) {
      const qm::Vector3 size = CityGenerator::PieceSize(piece.get());
      EXPECT_GT(size.x, 0) << piece->name();
      EXPECT_GT(size.z, 0) << piece->name();
    }
  }
  EXPECT_GE(gen->largeBlocks.size(), 4u);
  std::set<std::string> groups;
  for (const auto& block : gen->largeBlocks)
    for (const char* group : {"Marcador", "Blocks", "SuperBlocks", "Double"})
      if (Count(block->transform(), group) > 0) groups.insert(group);
  EXPECT_EQ(groups.size(), 4u) << "every kind of lot group appears in the road blocks";
  for (const auto* set : {&gen->miniBorderWithExitOfCity, &gen->smallBorderWithExitOfCity,
                          &gen->mediumBorderWithExitOfCity, &gen->largeBorderWithExitOfCity}) {
    ASSERT_EQ(set->size(), 1u);
    EXPECT_EQ(Count((*set)[0]->transform(), "ExitCity"), 1);
  }

  // The group built its city when it woke: six or five blocks, the border, the satellite with
  // its border and three highway pieces.
  qm::GameObject* city = gen->cityRoot();
  ASSERT_TRUE(city);
  const int parts = city->transform()->childCount();
  EXPECT_TRUE(parts == 12 || parts == 11) << parts;
  EXPECT_GT(gen->buildingCount(), 300);
  EXPECT_TRUE(log.Contains("buildings were created"));
  EXPECT_FALSE(log.Contains(qm::LogLevel::Error, "Error"));
  EXPECT_FALSE(log.Contains(qm::LogLevel::Warning, "Error:"));
  // Streets carry lanes, crossings carry lights, streets carry lamps with their night glow.
  EXPECT_GT(Count(city->transform(), "Lanes"), 50);
  EXPECT_GT(Count(city->transform(), "Junction"), 4);
  EXPECT_GT(Count(city->transform(), "_LightV"), 100);
}

}  // namespace
}  // namespace Gridwell
