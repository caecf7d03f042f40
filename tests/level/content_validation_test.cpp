// The level checker's check of what the scenes must give their components: every shipped scene
// gives all of it, and a scene that leaves a required reference out is named, object and
// field, when it activates.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game_world.h"
#include "level/checkpoints.h"
#include "level/displays.h"
#include "platform/core/gameobject.h"
#include "platform/core/validation.h"
#include "platform/scene/content_path.h"
#include "platform/scene/scene_manager.h"
#include "test_folder.h"

namespace Quillmoor::Testing {
namespace {

// These cases run the scene validator and compare its problem list, first over the shipped content
// and then over scenes broken on purpose. The shipped scenes must yield an empty list. A broken
// one is checked twice: by calling the validator directly, and through the error log when the
// scene is started from a file.
class ContentValidationTest : public GameWorldTest {};

TEST_F(ContentValidationTest, EveryShippedSceneGivesItsComponentsWhatTheyNeed) {
  Start("fill=0");
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QM_CONTENT_DIR) / "scenes")) {
    if (entry.path().extension() != ".json") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    StartScene(name);
    const std::vector<std::string> problems = qm::ValidateScene(world, world.activeScene(), "scenes/" + name + ".json");
    // The message is built only when the expectation fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
}

TEST_F(ContentValidationTest, EachMissingReferenceIsNamedByFileObjectComponentAndField) {
  Start("fill=0");
  qm::GameObject* hud = qm::GameObject::Create("Hud");
  qm::GameObject* clock = qm::GameObject::Create("Clock", hud->transform());
  clock->SetActive(false);  // inactive objects are checked too
  clock->AddComponent<Timer>();
  auto* chain = qm::GameObject::Create("Gates")->AddComponent<CheckpointManager>();
  // Entries count from zero: the gate is entry 0 and the null is entry 1, the number the report
  // must give.
  chain->checkpoints = {qm::GameObject::Create("Gate1"), nullptr};
  const std::vector<std::string> problems = qm::ValidateScene(world, world.activeScene(), "scenes/Probe.json");
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "scenes/Probe.json: object 'Hud/Clock' (Timer): field 'timerLabel': nothing set (the component needs it)",
                          "scenes/Probe.json: object 'Gates' (CheckpointManager): field 'checkpoints': entry 1 is empty",
                      }));
}

TEST_F(ContentValidationTest, ASceneMissingAReferenceSaysSoWhenItActivates) {
  Start("fill=0");
  qm::test::OwnFolder folder("qm-validate");
  const std::filesystem::path content = folder.path();
  std::filesystem::create_directories(content / "scenes");
  // The temporary stream closes at the end of this statement, so the scene is complete on disk
  // before StartScene reads it.
  std::ofstream(content / "scenes" / "Probe.json")
      << R"({"scene": "Probe", "objects": [{"id": "clock", "name": "Clock", "components": [{"type": "Timer"}]}]})";
  qm::Assets::SetContentRoot(content.string());
  StartScene("Probe");
  EXPECT_TRUE(log.Contains(qm::LogLevel::Error, "scenes/Probe.json: object 'Clock' (Timer): field 'timerLabel': nothing set"));
  EXPECT_NE(qm::GameObject::Find("Clock"), nullptr) << "told, not refused";
  // The content root is static state that outlasts this case, so it goes back to the real folder.
  // The checks above are EXPECTs, which do not return early, so a failed one still reaches this
  // line.
  qm::Assets::SetContentRoot(QM_CONTENT_DIR);
}

}  // namespace
}  // namespace Quillmoor::Testing
