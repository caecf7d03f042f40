// Traffic-light posts, the two intersection controllers and the driving-side selectors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "city/traffic_lights.h"
#include "city_world.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"

namespace Gridwell::Testing {
namespace {

using qm::GameObject;

class TrafficLightsTest : public CityWorld {
 protected:
  // A post with its six objects as children.
  TrafficLight* Post(const std::string& name) {
    GameObject* go = GameObject::Create(name);
    auto* t = go->AddComponent<TrafficLight>();
    auto child = [&](const char* n) { return qm::Ref<GameObject>(GameObject::Create(n, go->transform())); };
    t->Red = child("Red");
    t->Yellow = child("Yellow");
    t->Green = child("Green");
    t->Pedestrians = child("Pedestrians");
    t->StopCollider = child("StopCollider");
    t->StopPedestrianCollider = child("StopPedestrianCollider");
    return t;
  }
  // The six objects' active flags as text: R Y G P S s (upper case = active).
  static std::string Shown(const TrafficLight* t) {
    std::string out;
    const std::pair<const qm::Ref<GameObject>*, char> objs[] = {{&t->Red, 'r'}, {&t->Yellow, 'y'}, {&t->Green, 'g'},
                                                                 {&t->Pedestrians, 'p'}, {&t->StopCollider, 's'},
                                                                 {&t->StopPedestrianCollider, 'w'}};
    for (const auto& [obj, c] : objs) out += obj->get()->activeSelf() ? static_cast<char>(c - 32) : c;
    return out;
  }
};

TEST_F(TrafficLightsTest, SignalCodesSwitchLampsAndStopVolumes) {
  TrafficLight* post = Post("Post");
  const struct {
    const char* code;
    const char* shown;
  } cases[] = {{"1", "RygpSW"}, {"2", "rYgpSW"}, {"3", "ryGpsW"}, {"4", "rygPSw"}, {"", "rygpSW"}, {"13", "rygpSW"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    post->SetStatus(c.code);
    EXPECT_EQ(Shown(post), c.shown);
  }
}

// The states an intersection shows each second from the given start, N/S signal then E/W.
std::vector<std::string> Cycle(TrafficLights2* ctl, TrafficLight* ns, TrafficLight* ew, int start, int ticks) {
  ctl->StopRoutine("Tick");
  ctl->timer = 0;
  ctl->phase = 0;
  ctl->state = start;
  ctl->ApplyState(start);
  std::vector<std::string> shown;
  for (int i = 0; i < ticks; ++i) {
    ctl->Tick();
    shown.push_back(ns->status() + ew->status());
  }
  return shown;
}

// Runs of equal states: "13x17" for 13 shown 17 ticks.
std::vector<std::string> Runs(const std::vector<std::string>& s) {
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t j = i;
    while (j < s.size() && s[j] == s[i]) ++j;
    runs.push_back(s[i] + "x" + std::to_string(j - i));
    i = j;
  }
  return runs;
}

TEST_F(TrafficLightsTest, FourPostControllerCyclesWithMissingPostsSkipped) {
  // Only north and east posts: the controller still cycles.
  TrafficLight* n = Post("N");
  TrafficLight* e = Post("E");
  auto* ctl = GameObject::Create("Crossing")->AddComponent<TrafficLights2>();
  ctl->trafficLight_N = n;
  ctl->trafficLight_E = e;
  Frame();  // Start: a random state, applied
  EXPECT_TRUE(ctl->state == 13 || ctl->state == 31);
  // From 13 (the tick that leaves a phase counts in the new one): 13 17, 12 5, 44 7, 31 17,
  // 21 5, 44 7, then 13 again.
  const auto runs = Runs(Cycle(ctl, n, e, 13, 16 + 5 + 7 + 17 + 5 + 7 + 3));
  const std::vector<std::string> expected = {"13x16", "12x5", "44x7", "31x17", "21x5", "44x7", "13x3"};
  EXPECT_EQ(runs, expected);
  // State 13: red north/south with their car stop volume on, green east/west with theirs off.
  ctl->ApplyState(13);
  EXPECT_EQ(Shown(n), "RygpSW");
  EXPECT_EQ(Shown(e), "ryGpsW");
  // Pedestrian phase: no car lamp lit, every car stop volume on.
  ctl->ApplyState(44);
  EXPECT_EQ(Shown(n), "rygPSw");
  EXPECT_EQ(Shown(e), "rygPSw");
}

TEST_F(TrafficLightsTest, LightsHoldWhileTheGameIsPaused) {
  TrafficLight* n = Post("N");
  auto* ctl = GameObject::Create("Crossing")->AddComponent<TrafficLights2>();
  ctl->trafficLight_N = n;
  Frame();
  Run(5);  // past the random first delay: ticking
  const float timer = ctl->timer;
  const int state = ctl->state, phase = ctl->phase;
  qm::Time::SetTimeScale(0.0f);
  Run(60);
  EXPECT_EQ(ctl->timer, timer);
  EXPECT_EQ(ctl->state, state);
  EXPECT_EQ(ctl->phase, phase);
  qm::Time::SetTimeScale(1.0f);
  Run(60);  // a whole cycle is 58 s: it moved on
  EXPECT_NE(ctl->timer + 100.0f * static_cast<float>(ctl->phase), timer + 100.0f * static_cast<float>(phase));
}

TEST_F(TrafficLightsTest, OlderControllerSwitchesLampGroups) {
  auto* ctl = GameObject::Create("Crossing")->AddComponent<TrafficLights>();
  std::vector<qm::Ref<GameObject>*> groups = {&ctl->tState.t13, &ctl->tState.t31, &ctl->tState.t12, &ctl->tState.t21,
                                              &ctl->tState.t11, &ctl->tState.stop13, &ctl->tState.stop31};
  for (auto* g : groups) *g = GameObject::Create("Group");
  Frame();
  ctl->StopRoutine("Tick");
  ctl->timer = 0;
  ctl->phase = 0;
  ctl->ApplyState(13);
  std::vector<std::string> states;
  for (int i = 0; i < 16 + 3 + 7 + 16 + 3 + 7 + 1; ++i) {
    ctl->Tick();
    states.push_back(std::to_string(ctl->tState.status));
  }
  const std::vector<std::string> expected = {"13x15", "12x3", "41x7", "31x16", "21x3", "14x7", "13x2"};
  EXPECT_EQ(Runs(states), expected);
  // Which groups each state shows: lamps of the state, t11 for the pedestrian states, and the
  // stop volumes of the axes that must stop.
  const struct {
    int state;
    const char* on;  // t13 t31 t12 t21 t11 stop13 stop31
  } cases[] = {{13, "1000010"}, {31, "0100001"}, {12, "0010011"}, {21, "0001011"}, {41, "0000111"}, {14, "0000111"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    ctl->ApplyState(c.state);
    std::string on;
    for (auto* g : groups) on += g->get()->activeSelf() ? '1' : '0';
    EXPECT_EQ(on, c.on);
  }
}

TEST_F(TrafficLightsTest, DrivingSideSelectorsShowOneSet) {
  auto* sel = GameObject::Create("Selector")->AddComponent<TFShiftHand2>();
  TrafficLights2* sets[3];
  for (auto*& s : sets) s = GameObject::Create("Set")->AddComponent<TrafficLights2>();
  sel->rightHandObjects = sets[0];
  sel->leftHandObjects = sets[1];  // no Japanese set: skipped
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    sel->RightHand(mode);
    EXPECT_EQ(sets[0]->gameObject()->activeSelf(), mode == 0);
    EXPECT_EQ(sets[1]->gameObject()->activeSelf(), mode == 1);
    EXPECT_TRUE(sets[2]->gameObject()->activeSelf());
  }
  auto* old = GameObject::Create("OldSelector")->AddComponent<TFShiftHand>();
  GameObject* objs[3] = {GameObject::Create("R"), GameObject::Create("L"), GameObject::Create("J")};
  old->rightHandObjects = objs[0];
  old->leftHandObjects = objs[1];
  old->leftHandObjectsJapan = objs[2];
  old->rightHand(2);
  EXPECT_FALSE(objs[0]->activeSelf());
  EXPECT_FALSE(objs[1]->activeSelf());
  EXPECT_TRUE(objs[2]->activeSelf());
}

}  // namespace
}  // namespace Gridwell::Testing
