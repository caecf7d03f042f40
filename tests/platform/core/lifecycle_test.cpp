/*
 * Pins down the order in which components are awoken, started, updated, disabled and destroyed, by
 * comparing the lines a Probe logs with an exact list. Each test builds objects in a world,
 * advances it with Step, and clears the journal so that only the calls under test remain. Calls
 * that happen at once are checked before the next Step, deferred ones after it. Lookups, cloning,
 * scene unloading and application pause are tested on the same world machinery.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/registration.h"
#include "probe.h"

namespace qm::test {
namespace {

using Lines = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
 protected:
  // The journal is reached through static calls and outlives a fixture, so lines from an earlier
  // test would otherwise show up in this one's exact comparisons.
  void SetUp() override { Journal::Clear(); }
  Probe* MakeProbe(const std::string& label, Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(label, parent);
    Probe* p = go->AddComponent<Probe>();
    p->label = label;  // set after Awake ran with the default label; tests clear the journal
    return p;
  }
  World world;
};

TEST_F(LifecycleTest, FirstFramesRunStartOnceThenUpdatesInOrder) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Probe>();  // Awake/OnEnable at once, with the default label "p"
  EXPECT_EQ(Journal::Lines(), (Lines{"p.Awake", "p.OnEnable"}));
  Journal::Clear();
  world.Step(0.02);
  // Only this second frame logs a FixedUpdate, and it comes before Update: in the first frame the
  // probe had not started when fixed steps were due.
  world.Step(0.02);
  EXPECT_EQ(Journal::Lines(), (Lines{"p.Start", "p.Update", "p.LateUpdate", "p.FixedUpdate", "p.Update",
                                     "p.LateUpdate"}));
}

TEST_F(LifecycleTest, NoFixedUpdateBeforeStartAndFixedStepsFollowScaledTime) {
  MakeProbe("a");
  Journal::Clear();
  world.Step(0.05);  // two fixed steps are due, but the probe has not started yet
  EXPECT_EQ(Journal::Lines(), (Lines{"a.Start", "a.Update", "a.LateUpdate"}));
  Journal::Clear();
  Time::SetTimeScale(0.0f);
  // The probe has started by now, so the missing FixedUpdate comes from the zero time scale alone.
  // Update and LateUpdate run once per frame whatever the scale.
  world.Step(0.05);
  EXPECT_EQ(Journal::Lines(), (Lines{"a.Update", "a.LateUpdate"}));  // time scale 0: no fixed step
}

TEST_F(LifecycleTest, DeactivationDisablesChildrenAndReactivationDoesNotAwakeAgain) {
  Probe* parent = MakeProbe("parent");
  MakeProbe("child", parent->transform());
  world.Step(0.02);
  Journal::Clear();
  // OnDisable runs inside SetActive, parent before child, with no Step needed. The child's own
  // active flag is not touched; it follows its parent.
  parent->gameObject()->SetActive(false);
  EXPECT_EQ(Journal::Lines(), (Lines{"parent.OnDisable", "child.OnDisable"}));
  Journal::Clear();
  world.Step(0.02);
  EXPECT_TRUE(Journal::Lines().empty());  // inactive objects get no calls
  parent->gameObject()->SetActive(true);
  EXPECT_EQ(Journal::Lines(), (Lines{"parent.OnEnable", "child.OnEnable"}));
}

TEST_F(LifecycleTest, ObjectCreatedInactiveAwakesOnFirstActivation) {
  GameObject* go = GameObject::Create("late");
  // Deactivating before AddComponent holds Awake back. That leaves time to set the label, so even
  // the Awake line reads "late" and not the default "p".
  go->SetActive(false);
  Probe* p = go->AddComponent<Probe>();
  p->label = "late";
  world.Step(0.02);
  EXPECT_TRUE(Journal::Lines().empty());
  go->SetActive(true);
  world.Step(0.02);
  EXPECT_EQ(Journal::Lines(), (Lines{"late.Awake", "late.OnEnable", "late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledComponentKeepsAwakeButSkipsStartAndUpdate) {
  Probe* p = MakeProbe("a");
  // Disabled before its first frame, the probe still owes its Start. Enabling it later logs
  // OnEnable at once, and Start comes in the next frame, ahead of the first Update.
  p->SetEnabled(false);
  Journal::Clear();
  world.Step(0.02);
  EXPECT_TRUE(Journal::Lines().empty());
  p->SetEnabled(true);
  world.Step(0.02);
  EXPECT_EQ(Journal::Lines(), (Lines{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

// A behaviour that creates another probe during its Update.
class Spawner : public Behaviour {
  QM_COMPONENT(Spawner)
 public:
  template <class V>
  void Reflect(V&) {}
  void Update() override {
    // Without this guard every frame would spawn another probe, and the second frame's expected
    // lines would not hold.
    if (done) return;
    done = true;
    GameObject* go = GameObject::Create("spawned");
    // AddComponent returns after Awake and OnEnable have run, so the label "s" first appears in
    // the Start line.
    go->AddComponent<Probe>()->label = "s";
    Journal::Lines().push_back("spawned");
  }
  bool done = false;
};
QM_REGISTER_TEST_COMPONENT(Spawner);

TEST_F(LifecycleTest, ComponentCreatedDuringUpdateStartsNextFrame) {
  GameObject::Create("spawner")->AddComponent<Spawner>();
  world.Step(0.02);
  // Awake/OnEnable ran inside the Update with the default label, before "spawned" was logged.
  EXPECT_EQ(Journal::Lines(), (Lines{"p.Awake", "p.OnEnable", "spawned"}));
  // The new probe got no LateUpdate in the frame that made it, although that phase follows Update:
  // a component takes part in no frame phase before its Start.
  Journal::Clear();
  world.Step(0.02);
  EXPECT_EQ(Journal::Lines(), (Lines{"s.Start", "s.Update", "s.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToEndOfFrameAndRefsGoNull) {
  Probe* parent = MakeProbe("parent");
  Probe* child = MakeProbe("child", parent->transform());
  Ref<Probe> refParent = parent;
  // Only the parent is destroyed below; this reference to the child shows that destruction reaches
  // down the hierarchy and clears references there too.
  Ref<GameObject> refChild = child->gameObject();
  world.Step(0.02);
  Journal::Clear();
  Destroy(parent->gameObject());
  EXPECT_TRUE(refParent);  // still answers until the end of the frame
  EXPECT_TRUE(Journal::Lines().empty());
  // The doomed objects still live through this whole frame. Teardown then goes in two passes,
  // parent first in each: OnDisable for both objects, then OnDestroy for both.
  world.Step(0.02);
  EXPECT_EQ(Journal::Lines(), (Lines{"parent.FixedUpdate", "child.FixedUpdate", "parent.Update", "child.Update",
                                     "parent.LateUpdate", "child.LateUpdate", "parent.OnDisable", "child.OnDisable",
                                     "parent.OnDestroy", "child.OnDestroy"}));
  EXPECT_EQ(refParent.get(), nullptr);
  EXPECT_EQ(refChild.get(), nullptr);
  EXPECT_EQ(GameObject::Find("child"), nullptr);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesTheObject) {
  Probe* p = MakeProbe("a");
  Ref<Probe> ref = p;
  GameObject* go = p->gameObject();
  // Passing the component rather than its object removes the probe alone, so the object must still
  // be found by name after the frame.
  Destroy(p);
  world.Step(0.02);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
  EXPECT_EQ(GameObject::Find("a"), go);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsScaledSeconds) {
  Probe* p = MakeProbe("a");
  Ref<GameObject> ref = p->gameObject();
  Destroy(p->gameObject(), 0.1f);
  // Four frames add up to 0.08 s, short of the 0.1 s delay, so the object is still there. The
  // fifth reaches 0.1 s and destroys it.
  for (int i = 0; i < 4; ++i) world.Step(0.02);
  EXPECT_TRUE(ref);
  world.Step(0.02);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, HandlesAreNotReusedForNewObjects) {
  GameObject* a = GameObject::Create("a");
  Ref<GameObject> ra = a;
  // Destroys without waiting for a frame's end, so the slot can be free before b is created. The
  // old reference must then give null, not b.
  world.DestroyImmediate(a);
  GameObject* b = GameObject::Create("b");  // likely takes a's slot
  EXPECT_EQ(ra.get(), nullptr);
  EXPECT_EQ(Ref<GameObject>(b).get(), b);
}

TEST_F(LifecycleTest, InstantiateClonesFieldsRemapsInnerRefsAndAwakesAfterBuild) {
  World::ActivationBatch hold(world);  // keep the template from living: build it in the store
  GameObject* tpl = world.CreateObject("car", world.templateStore());
  GameObject* wheel = world.CreateObject("wheel", world.templateStore(), tpl->transform());
  GameObject* outside = GameObject::Create("outside");
  Probe* p = tpl->AddComponent<Probe>();
  p->label = "car";
  p->other = wheel;
  // One target lies inside the template's hierarchy and one outside it. The clone must point the
  // first at its own wheel and keep the second as it is; otherwise it would share parts with the
  // template.
  p->targets = {wheel->transform(), outside->transform()};
  p->hits = 7;
  EXPECT_TRUE(tpl->isTemplate());
  Journal::Clear();

  GameObject* clone = Instantiate(tpl, Vector3{1, 2, 3}, Quaternion::Euler(0, 90, 0));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->name(), "car(Clone)");
  EXPECT_FALSE(clone->isTemplate());
  auto* cp = clone->GetComponent<Probe>();
  ASSERT_NE(cp, nullptr);
  EXPECT_EQ(cp->hits, 7);
  EXPECT_EQ(cp->label, "car");
  ASSERT_EQ(clone->transform()->childCount(), 1);
  EXPECT_EQ(cp->other.get(), clone->transform()->GetChild(0)->gameObject());  // inner ref remapped
  EXPECT_EQ(cp->targets[0].get(), clone->transform()->GetChild(0));
  EXPECT_EQ(cp->targets[1].get(), outside->transform());  // outer ref kept
  EXPECT_EQ(clone->transform()->position(), (Vector3{1, 2, 3}));
  // The outer batch is still open: the clone has not been awoken yet.
  EXPECT_TRUE(Journal::Lines().empty());
}

TEST_F(LifecycleTest, ReparentingUnderInactiveParentDisables) {
  Probe* p = MakeProbe("a");
  GameObject* box = GameObject::Create("box");
  box->SetActive(false);
  Journal::Clear();
  // The inactive parent alone causes the OnDisable. The object's own flag stays true, which is why
  // activeSelf and activeInHierarchy differ below.
  p->transform()->SetParent(box->transform());
  EXPECT_EQ(Journal::Lines(), (Lines{"a.OnDisable"}));
  EXPECT_FALSE(p->gameObject()->activeInHierarchy());
  EXPECT_TRUE(p->gameObject()->activeSelf());
}

TEST_F(LifecycleTest, LookupsByNameTagAndType) {
  GameObject* a = GameObject::Create("a");
  a->SetTag("Player");
  GameObject* b = GameObject::Create("b", a->transform());
  b->AddComponent<Probe>();
  GameObject* hidden = GameObject::Create("hidden");
  hidden->SetTag("Player");
  hidden->SetActive(false);
  EXPECT_EQ(GameObject::Find("b"), b);
  EXPECT_EQ(GameObject::Find("hidden"), nullptr);
  EXPECT_EQ(GameObject::FindWithTag("Player"), a);
  // Two objects carry the tag, but the inactive one is skipped, leaving one.
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Player").size(), 1u);
  EXPECT_EQ(a->GetComponentInChildren<Probe>(), b->GetComponent<Probe>());
  // The upward search begins at the object itself, so b's own transform is found before its
  // parent's.
  EXPECT_EQ(b->GetComponentInParent<Transform>(), b->transform());
  EXPECT_EQ(FindObjectOfType<Probe>(), b->GetComponent<Probe>());
  // An inactive child drops out of the downward component search unless true is passed.
  // Transform::Find still returns it.
  b->SetActive(false);
  EXPECT_EQ(a->GetComponentInChildren<Probe>(), nullptr);
  EXPECT_EQ(a->GetComponentInChildren<Probe>(true), b->GetComponent<Probe>());
  EXPECT_EQ(a->transform()->Find("b"), b->transform());
}

// Searches by tag read a per-tag list kept as objects are tagged, retagged and destroyed: the
// answers stay those of a scan in creation order.
TEST_F(LifecycleTest, SearchesByTagFollowRetaggingAndDestructionInCreationOrder) {
  GameObject* first = GameObject::Create("first");
  GameObject* second = GameObject::Create("second");
  GameObject* third = GameObject::Create("third");
  third->SetTag("Gate");
  first->SetTag("Gate");  // tagged later, but made first: found first
  // Collects names in the order the search returns them, so the comparisons check order as well as
  // membership.
  auto names = [](const char* tag) {
    std::vector<std::string> out;
    for (GameObject* go : GameObject::FindGameObjectsWithTag(tag)) out.push_back(go->name());
    return out;
  };
  EXPECT_EQ(names("Gate"), (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(GameObject::FindWithTag("Gate"), first);

  first->SetTag("Cone");
  second->SetTag("Gate");
  EXPECT_EQ(names("Gate"), (std::vector<std::string>{"second", "third"}));
  EXPECT_EQ(names("Cone"), (std::vector<std::string>{"first"}));
  EXPECT_TRUE(names("Nothing").empty());

  // "Untagged" is every plain object, still found by a scan.
  GameObject::Create("plain");
  // By now first, second and third all carry other tags, so only the plain object is left
  // untagged.
  EXPECT_EQ(names("Untagged"), (std::vector<std::string>{"plain"}));

  // The tag list must drop the object at once, with no Step in between.
  world.DestroyImmediate(second);
  EXPECT_EQ(names("Gate"), (std::vector<std::string>{"third"}));
  // Compaction after a destruction keeps the order of what is left.
  GameObject* fourth = GameObject::Create("fourth");
  world.Step(0.02);
  fourth->SetTag("Gate");
  // Leaving and rejoining the tag makes third the latest to be tagged, after fourth. It must still
  // come first, because it was created earlier.
  third->SetTag("Cone");
  third->SetTag("Gate");
  EXPECT_EQ(names("Gate"), (std::vector<std::string>{"third", "fourth"}));
}

TEST_F(LifecycleTest, UnloadingASceneDestroysItsObjectsButNotPersistentOnes) {
  Scene* s = world.CreateScene("Level");
  // Must come before MakeProbe, which names no scene and so creates its object in the active one.
  // The kept object is placed in the persistent scene explicitly.
  world.SetActiveScene(s);
  MakeProbe("inScene");
  GameObject* keep = world.CreateObject("keep", world.persistentScene());
  Ref<GameObject> rk = keep;
  world.Step(0.02);
  Journal::Clear();
  // Unloading tears the scene down inside the call: OnDisable and OnDestroy are logged without
  // another Step.
  world.UnloadScene(s);
  EXPECT_EQ(Journal::Lines(), (Lines{"inScene.OnDisable", "inScene.OnDestroy"}));
  EXPECT_TRUE(rk);
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

// Records each pause notice in order and counts updates, so a test can tell whether game code ran
// while paused.
class PauseListener : public Behaviour {
  QM_COMPONENT(PauseListener)
 public:
  template <class V>
  void Reflect(V&) {}
  std::vector<bool> pauses;
  int updates = 0;
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
  void Update() override { ++updates; }
};
QM_REGISTER_TEST_COMPONENT(PauseListener);

TEST(ApplicationPauseTest, PausedFramesRunNoGameButRealTimeGoesOn) {
  World world;
  auto* l = GameObject::Create("l")->AddComponent<PauseListener>();
  world.Step(0.02);
  world.SendApplicationPause(true);
  const float gameTime = Time::time();
  const float realTime = Time::realtimeSinceStartup();
  // Ten paused frames of 0.02 s move real time on by 0.2 s, while game time stands still and
  // updates stays at the 1 counted before the pause.
  for (int i = 0; i < 10; ++i) world.Step(0.02);
  EXPECT_EQ(l->updates, 1);
  EXPECT_EQ(Time::time(), gameTime);
  EXPECT_NEAR(Time::realtimeSinceStartup() - realTime, 0.2f, 1e-4f);
  world.SendApplicationPause(false);
  world.Step(0.02);
  EXPECT_EQ(l->updates, 2);
  EXPECT_EQ(l->pauses, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace qm::test
