// Scene files, prefabs, resource folders and scene switching, on fixture files written into a
// temporary content folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_manager.h"

namespace qm::scenetest {

// ---- Test-only component types -------------------------------------------------------------
struct TestMaterial {
  // The path the loader was asked for, so a test can tell which asset a field received.
  std::string path;
};
// The fixture registers no loader for this type. A field of it can be null, but naming an asset is
// refused with "no loader for asset type".
struct UnloadableAsset {};

// A plain struct used as a field value. Its own Reflect lets the loader read it key by key and
// name a wrong key by its full path, such as spring.dampr. A key left out keeps its default, so {
// "spring": 1 } leaves damper at 0.
struct Spring {
  float spring = 0;
  float damper = 0;
  template <class V>
  void Reflect(V& v) {
    v.Field("spring", spring);
    v.Field("damper", damper);
  }
};

enum class Mode : int { Off = 0, Slow = 1, Fast = 2 };
// Gives scene files the value names, so "Slow" and 1 mean the same. An unknown name is refused
// with this list in the message, in this order.
QM_ENUM_NAMES(Mode, Mode::Off, Mode::Slow, Mode::Fast)

std::vector<std::string>& Journal() {
  // Static, so that components the loader creates from text and the tests that check them reach
  // the same list. It outlives a single test, which is why SetUp clears it.
  static std::vector<std::string> j;
  return j;
}

// The target of most event and reference tests. Just mass can be set from a file; the other
// members record what the operations did. The six operations cover an int, a float, a string, a
// bool, no argument and an object reference.
class Body final : public Component {
  QM_COMPONENT(Body)
 public:
  float mass = 1;
  int hits = 0;
  float scale = 0;
  std::string said;
  bool flag = false;
  int pokes = 0;
  GameObject* attached = nullptr;
  // Adds instead of setting, so two calls show up as a sum: 3 from a fixed argument and then 7
  // from Invoke give 10.
  void Hit(int n) { hits += n; }
  void Scale(float s) { scale = s; }
  void Say(std::string s) { said = std::move(s); }
  void Flag(bool b) { flag = b; }
  void Poke() { ++pokes; }
  void Attach(GameObject* go) { attached = go; }
  template <class V>
  void Reflect(V& v) {
    v.Field("mass", mass);
    // An operation registered here can be named as "method" in a scene file's event. A name that
    // is not registered, such as Fly on Kinds, is an error when the file is loaded, not when the
    // event fires.
    v.Method("Hit", &Body::Hit);
    v.Method("Scale", &Body::Scale);
    v.Method("Say", &Body::Say);
    v.Method("Flag", &Body::Flag);
    v.Method("Poke", &Body::Poke);
    v.Method("Attach", &Body::Attach);
  }
};
QM_REGISTER_TEST_COMPONENT(Body);

// Has no fields and is no Body, so it serves as the wrong type when a Body reference is resolved.
class Other final : public Component {
  QM_COMPONENT(Other)
 public:
  template <class V>
  void Reflect(V&) {}
};
QM_REGISTER_TEST_COMPONENT(Other);

// Holds one field for each value form the reading tests use. The defaults matter as well: a field
// the file leaves out must still have its default after loading.
class Kinds final : public Component {
  QM_COMPONENT(Kinds)
 public:
  bool b = false;
  int i = 0;
  float f = 0;
  std::string s;
  Vector2 v2;
  Vector3 v3;
  Vector4 v4;
  Quaternion q;
  Color c;
  Mode mode = Mode::Off;
  // These four fields accept the same {"ref": id} form and the field's type decides the result:
  // the object itself, its transform, or a component on it. For anyComp the tests add "component"
  // to say which one is meant.
  Ref<GameObject> target;
  Ref<Transform> targetTf;
  Ref<Body> body;
  Ref<Component> anyComp;
  Asset<TestMaterial> mat;
  Asset<UnloadableAsset> orphan;
  SceneEvent onClick;
  std::vector<Ref<GameObject>> wheels;
  std::vector<int> nums;
  Spring spring;
  std::vector<Spring> springs;
  template <class V>
  void Reflect(V& v) {
    // The text is the key a scene file must use, and it is what errors quote, with an index or
    // subkey added, as in nums[1].
    v.Field("b", b);
    v.Field("i", i);
    v.Field("f", f);
    v.Field("s", s);
    v.Field("v2", v2);
    v.Field("v3", v3);
    v.Field("v4", v4);
    v.Field("q", q);
    v.Field("c", c);
    v.Field("mode", mode);
    v.Field("target", target);
    v.Field("targetTf", targetTf);
    v.Field("body", body);
    v.Field("anyComp", anyComp);
    v.Field("mat", mat);
    v.Field("orphan", orphan);
    v.Field("onClick", onClick);
    v.Field("wheels", wheels);
    v.Field("nums", nums);
    v.Field("spring", spring);
    v.Field("springs", springs);
  }
};
QM_REGISTER_TEST_COMPONENT(Kinds);

// Records its lifecycle; `peer` lets a test see whether references are wired before Awake.
class Recorder final : public Behaviour {
  QM_COMPONENT(Recorder)
 public:
  std::string label;
  Ref<GameObject> peer;
  void Awake() override {
    Journal().push_back("Awake " + label + (peer ? " peer=" + peer->name() : ""));
  }
  void OnEnable() override { Journal().push_back("OnEnable " + label); }
  void OnDisable() override { Journal().push_back("OnDisable " + label); }
  void OnDestroy() override { Journal().push_back("OnDestroy " + label); }
  template <class V>
  void Reflect(V& v) {
    v.Field("label", label);
    v.Field("peer", peer);
  }
};
QM_REGISTER_TEST_COMPONENT(Recorder);

// Hands long work over from its Awake (three steps with break points, like the city
// generator), switches an inactive group on (like the mode setter), and notes its Start and
// first Update.
class Stepper final : public Behaviour {
  QM_COMPONENT(Stepper)
 public:
  std::string label;
  Ref<GameObject> switchOn;
  void Awake() override {
    // Written before the work is handed over, so the journal shows this Awake ahead of its own
    // work lines.
    Journal().push_back("Awake " + label);
    // Hands the coroutine over instead of looping here, so the work can be spread over frames.
    // However it is sliced, its three lines must appear before those of the group switched on
    // below and before the next object wakes.
    SceneActivation::Run(Work());
    if (switchOn) switchOn->SetActive(true);
  }
  void Start() override { Journal().push_back("Start " + label); }
  void Update() override {
    // Logs the first Update alone. Without the flag the journal would grow by a line a frame and
    // could not be compared with a fixed list.
    if (!updated_) Journal().push_back("Update " + label);
    updated_ = true;
  }
  template <class V>
  void Reflect(V& v) {
    v.Field("label", label);
    v.Field("switchOn", switchOn);
  }

 private:
  ActivationWork Work() {
    for (int i = 1; i <= 3; ++i) {
      Journal().push_back("work " + label + " " + std::to_string(i));
      // A point where the frame may end once the slice's time is used up; the loop goes on from
      // here later, with i kept in the coroutine. With slicing off the three steps run through in
      // one frame.
      co_await ActivationWork::Break();
    }
  }
  bool updated_ = false;
};
QM_REGISTER_TEST_COMPONENT(Stepper);

// ---- Fixture --------------------------------------------------------------------------------
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-scene-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the real path afterwards. The assert
    // stops SetUp before a failed path is used as the content root.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // The content root is shared by the whole process; TearDown puts this value back for tests
    // that run later.
    previousRoot_ = Assets::ContentRoot();
    Assets::SetContentRoot(root_);
    // Tests use the same asset paths in different temporary folders, so a cached entry from an
    // earlier folder must not answer for this one.
    Assets::ClearCache();
    // The loader looks in this fixture's folder and checks only that the .mat file exists; its
    // contents are never read. On failure it returns null and fills err. The path in the material
    // is the one asked for, without root or extension.
    Assets::RegisterLoader<TestMaterial>(
        "test material", [this](const std::string& p, std::string& err) -> std::shared_ptr<TestMaterial> {
          if (!std::filesystem::exists(root_ + "/" + p + ".mat")) {
            err = "no such material";
            return nullptr;
          }
          return std::make_shared<TestMaterial>(TestMaterial{p});
        });
    // Empty is enough, since the loader tests for existence alone.
    Write("materials/bay_white.mat", "");
    Journal().clear();
    Log::SetEcho(false);
  }
  void TearDown() override {
    Log::SetEcho(true);
    Assets::ClearCache();
    Assets::SetContentRoot(previousRoot_);
    // The error_code form of remove_all reports a failed removal here instead of throwing out of
    // TearDown.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void Write(const std::string& rel, const std::string& text) {
    std::filesystem::path p = std::filesystem::path(root_) / rel;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // loader opens the file.
    std::ofstream(p) << text;
  }
  // A scene file named `name` with the given objects array.
  void WriteScene(const std::string& name, const std::string& objects) {
    // The same name goes into the path and into the "scene" key because a load refuses a file that
    // declares another scene than its file name. objects is pasted in as raw JSON, so a broken
    // array reaches the loader as written.
    Write("scenes/" + name + ".json", R"({"scene": ")" + name + R"(", "objects": )" + objects + "}");
  }
  // Goes through the World's objects and returns the first with this name, or null. The scene
  // switching tests use the null to show that an old scene's objects are gone.
  GameObject* Find(std::string_view name) {
    for (GameObject* go : world_.AllObjects())
      if (go->name() == name) return go;
    return nullptr;
  }
  // Loads a scene from text in one go. Preparation is stepped to its end first; if it found errors
  // they are returned and no scene is created, so roots is empty. Only a clean preparation is
  // built into a new scene. Errors name the text inline.json.
  LoadResult LoadText(const std::string& text) {
    PreparedScene p = SceneLoader::BeginText(text, "inline.json");
    while (p.Step()) {
    }
    if (!p.ok()) {
      LoadResult r;
      r.errors = p.errors();
      return r;
    }
    return p.Build(world_.CreateScene("Inline"));
  }

  // GoogleTest makes a new fixture object for each test, so every test starts with a World of its
  // own. Members are destroyed after TearDown, so this World outlives the temporary folder.
  World world_;
  std::string root_;
  std::string previousRoot_;
};

// A car prefab: its inner references point at its own parts.
// "generator" (the tool that wrote a file) is read past like "comment".
const char* kHatchback = R"({
  "generator": "tools/cars/x.py", "comment": "a test car",
  "prefab": "Hatchback",
  "objects": [ { "id": "root", "name": "Hatchback", "tag": "Player",
    "transform": { "position": [0, 0.5, 0] },
    "components": [ { "type": "Body", "fields": { "mass": 1200 } },
                    { "type": "Kinds", "fields": { "target": {"ref": "fl"},
                                                   "body": {"ref": "root"},
                                                   "wheels": [ {"ref": "fl"}, {"ref": "fr"} ] } } ],
    "children": [
      { "id": "fl", "name": "WheelFL", "transform": { "position": [-0.8, 0, 1.2] } },
      { "id": "fr", "name": "WheelFR", "transform": { "position": [0.8, 0, 1.2] },
        "children": [ { "id": "lamp", "name": "Lamp", "components": [ { "type": "Body" } ] } ] } ] } ]
})";

// ---- Reading ----------------------------------------------------------------------------------
TEST_F(SceneTest, EveryFieldKindIsRead) {
  // The first object gives nearly every field a value. The second repeats the rotation and the
  // colour in their other forms, four quaternion numbers instead of angles and a list instead of
  // hex text, and leaves the rest out to show the defaults.
  LoadResult r = LoadText(R"({"scene": "Kinds", "objects": [
    { "id": "k", "components": [ { "type": "Kinds", "fields": {
        "b": true, "i": -42, "f": 2.5, "s": "hello",
        "v2": [1, 2], "v3": [1, 2, 3], "v4": [1, 2, 3, 4],
        "q": [0, 90, 0], "c": "#ff8000", "mode": 2,
        "mat": {"asset": "materials/bay_white"}, "orphan": null,
        "nums": [3, 1, 4],
        "spring": { "spring": 35000, "damper": 4500 },
        "springs": [ { "spring": 1 }, { "damper": 2 } ] } } ] },
    { "id": "k2", "components": [ { "type": "Kinds", "fields": {
        "q": [0, 0.7071068, 0, 0.7071068], "c": [0.5, 0.25, 1] } } ] } ]})");
  ASSERT_TRUE(r) << r.ErrorText();
  auto* k = r.roots.at(0)->GetComponent<Kinds>();
  ASSERT_NE(k, nullptr);
  EXPECT_TRUE(k->b);
  EXPECT_EQ(k->i, -42);
  EXPECT_FLOAT_EQ(k->f, 2.5f);
  EXPECT_EQ(k->s, "hello");
  EXPECT_EQ(k->v2, (Vector2{1, 2}));
  EXPECT_EQ(k->v3, (Vector3{1, 2, 3}));
  EXPECT_EQ(k->v4, (Vector4{1, 2, 3, 4}));
  EXPECT_NEAR((k->q * Vector3::forward()).x, 1.0f, 1e-5f);  // yaw 90: forward turns to +x
  EXPECT_FLOAT_EQ(k->c.r, 1.0f);
  // "#ff8000" has 0x80 = 128 for green, so the channel is 128/255 and not exactly 0.5. The text
  // has no alpha part, and alpha is then 1.
  EXPECT_FLOAT_EQ(k->c.g, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(k->c.a, 1.0f);
  EXPECT_EQ(k->mode, Mode::Fast);
  ASSERT_TRUE(k->mat);
  EXPECT_EQ(k->mat->path, "materials/bay_white");
  EXPECT_EQ(k->nums, (std::vector<int>{3, 1, 4}));
  EXPECT_FLOAT_EQ(k->spring.spring, 35000);
  EXPECT_FLOAT_EQ(k->spring.damper, 4500);
  ASSERT_EQ(k->springs.size(), 2u);
  // The two list entries each set a different half of the struct, which shows that an entry may be
  // partial.
  EXPECT_FLOAT_EQ(k->springs[0].spring, 1);
  EXPECT_FLOAT_EQ(k->springs[1].damper, 2);

  auto* k2 = r.roots.at(1)->GetComponent<Kinds>();
  // 0.7071068 is the sine and the cosine of 45 degrees, half of 90, so these four numbers are the
  // same turn as [0, 90, 0] above.
  EXPECT_NEAR((k2->q * Vector3::forward()).x, 1.0f, 1e-5f);
  // Three numbers make a colour too; the fourth, alpha, is filled in as 1.
  EXPECT_EQ(k2->c, (Color{0.5f, 0.25f, 1.0f, 1.0f}));
  EXPECT_EQ(k2->i, 0) << "fields not given keep their defaults";
}

TEST_F(SceneTest, EnumsReadByValueNameAsWellAsByNumber) {
  // The text is pasted into the JSON unchanged, so the names carry their own quotes while 2 stays
  // a bare number.
  for (const auto& [text, want] : {std::pair{R"("Slow")", Mode::Slow}, std::pair{"2", Mode::Fast}, std::pair{R"("Off")", Mode::Off}}) {
    SCOPED_TRACE(text);
    LoadResult r = LoadText(std::string(R"({"scene": "S", "objects": [ { "id": "k", "components": [ { "type": "Kinds", "fields": { "mode": )") +
                            text + " } } ] } ]}");
    ASSERT_TRUE(r) << r.ErrorText();
    EXPECT_EQ(r.roots.at(0)->GetComponent<Kinds>()->mode, want);
  }
}

TEST_F(SceneTest, TextEscapesUnicodeAndNumberFormsReadAlike) {
  // Plain files take the fast reader; \u escapes and raw UTF-8 take the full parser.
  const char* plain = R"({"scene": "S", "objects": [ { "id": "k", "components": [ { "type": "Kinds", "fields": {
      "s": "tab\t \"quoted\" back\\slash\/", "f": -1.25e2, "v3": [1E0, -0, 0.5], "i": -2147483648 } } ] } ]})";
  const char* unicode = R"({"scene": "S", "objects": [ { "id": "k", "components": [ { "type": "Kinds", "fields": {
      "s": "caf\u00e9 naïve \ud83d\ude97", "f": 2, "i": 2147483647 } } ] } ]})";
  LoadResult a = LoadText(plain);
  ASSERT_TRUE(a) << a.ErrorText();
  auto* ka = a.roots[0]->GetComponent<Kinds>();
  EXPECT_EQ(ka->s, "tab\t \"quoted\" back\\slash/");
  EXPECT_FLOAT_EQ(ka->f, -125.0f);
  // -0 and 0 compare equal, so this holds whichever sign the reader keeps for y.
  EXPECT_EQ(ka->v3, (Vector3{1, 0, 0.5f}));
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would not be
  // an int literal either.
  EXPECT_EQ(ka->i, -2147483647 - 1);
  LoadResult b = LoadText(unicode);
  ASSERT_TRUE(b) << b.ErrorText();
  auto* kb = b.roots[0]->GetComponent<Kinds>();
  // The surrogate pair in the file becomes one character of four UTF-8 bytes. The escaped and the
  // raw accented letters take two bytes each, so both ways of writing them end up alike.
  EXPECT_EQ(kb->s, "caf\xc3\xa9 na\xc3\xafve \xf0\x9f\x9a\x97");
  EXPECT_FLOAT_EQ(kb->f, 2.0f);
  EXPECT_EQ(kb->i, 2147483647);
  // One past the largest int must be refused, not wrapped round to a negative number. The next two
  // texts are not valid JSON: one has a comma before the closing brace, the other a number with a
  // leading zero.
  EXPECT_FALSE(LoadText(R"({"scene": "S", "objects": [ { "id": "k", "components": [ { "type": "Kinds", "fields": { "i": 2147483648 } } ] } ]})"));
  EXPECT_FALSE(LoadText(R"({"scene": "S", "objects": [ { "id": "k" } ], })"));
  EXPECT_FALSE(LoadText(R"({"scene": "S", "objects": [ { "id": "k", "components": [ { "type": "Kinds", "fields": { "f": 01 } } ] } ]})"));
  // 1e400 is past the largest double, about 1.8e308. It must be an error that names the file, not
  // a field holding infinity.
  LoadResult huge = LoadText(R"({"scene": "S", "objects": [ { "id": "k", "components": [ { "type": "Kinds", "fields": { "f": 1e400 } } ] } ]})");
  EXPECT_FALSE(huge);
  EXPECT_NE(huge.ErrorText().find("inline.json: JSON error: number overflow"), std::string::npos) << huge.ErrorText();
}

TEST_F(SceneTest, ObjectsGetNameTagLayerActivePoseAndHierarchy) {
  LoadResult r = LoadText(R"({"scene": "S", "objects": [
    { "id": "car", "name": "Car", "tag": "Player", "layer": 3,
      "transform": { "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2] },
      "children": [ { "id": "cam", "transform": { "position": [0, 0, 1] } },
                    { "id": "off", "active": false, "components": [ { "type": "Body", "enabled": false } ] } ] } ]})");
  ASSERT_TRUE(r) << r.ErrorText();
  GameObject* car = r.roots.at(0);
  EXPECT_EQ(car->name(), "Car");
  EXPECT_EQ(car->tag(), "Player");
  EXPECT_EQ(car->layer(), 3);
  // Children keep the order of the file, so GetChild(0) is the camera and GetChild(1) the inactive
  // object.
  ASSERT_EQ(car->transform()->childCount(), 2);
  GameObject* cam = car->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(cam->name(), "cam") << "the name defaults to the id";
  // Local pose under a turned, scaled parent: (0,0,1) * 2 turned right -> (+2, 0, 0) from the car.
  Vector3 p = cam->transform()->position();
  // The car stands at (1, 2, 3); adding the turned and scaled offset (2, 0, 0) gives (3, 2, 3).
  EXPECT_NEAR(p.x, 3.0f, 1e-4f);
  EXPECT_NEAR(p.y, 2.0f, 1e-4f);
  EXPECT_NEAR(p.z, 3.0f, 1e-4f);
  GameObject* off = car->transform()->GetChild(1)->gameObject();
  // The object's active flag and the component's enabled flag are separate keys, and both have to
  // arrive.
  EXPECT_FALSE(off->activeSelf());
  EXPECT_FALSE(off->GetComponent<Body>()->enabled());
}

TEST_F(SceneTest, ReferencesResolveToObjectsTransformsAndComponents) {
  // Object a refers to b and c before the file has described them, so references cannot be
  // resolved while objects are read one by one. On c an Other comes first and two Bodies follow,
  // so a Body field has to skip the first component and stop at the second.
  LoadResult r = LoadText(R"({"scene": "S", "objects": [
    { "id": "a", "components": [ { "type": "Kinds", "fields": {
        "target": {"ref": "c"}, "targetTf": {"ref": "c"},
        "body": {"ref": "c"}, "anyComp": {"ref": "c", "component": "Body"},
        "wheels": [ {"ref": "b"}, {"ref": "c"}, null ] } } ] },
    { "id": "b" },
    { "id": "c", "components": [ { "type": "Other" }, { "type": "Body" }, { "type": "Body", "fields": {"mass": 9} } ] } ]})");
  ASSERT_TRUE(r) << r.ErrorText();
  auto* k = r.roots[0]->GetComponent<Kinds>();
  GameObject* c = r.roots[2];
  EXPECT_EQ(k->target.get(), c);
  EXPECT_EQ(k->targetTf.get(), c->transform());
  EXPECT_EQ(k->body.get(), c->GetComponents<Body>()[0]) << "the first component that is a Body";
  EXPECT_EQ(k->anyComp.get(), c->GetComponents<Body>()[0]);
  ASSERT_EQ(k->wheels.size(), 3u);
  EXPECT_EQ(k->wheels[0].get(), r.roots[1]);
  EXPECT_EQ(k->wheels[1].get(), c);
  // A null in a list keeps its slot as an empty reference. Dropping it would shift the indices of
  // later entries.
  EXPECT_EQ(k->wheels[2].get(), nullptr);
}

TEST_F(SceneTest, SceneBoundEventsCallTheNamedOperationWithItsArgument) {
  // The roots are btn, slider, pm and panel, in that order. The first event holds seven calls with
  // arguments fixed in the file, one per argument kind plus SetActive, which GameObject offers
  // without a component. The slider's call is marked dynamic and takes its argument from Invoke.
  LoadResult r = LoadText(R"({"scene": "S", "objects": [
    { "id": "btn", "components": [ { "type": "Kinds", "fields": { "onClick": [
        {"target": "pm", "component": "Body", "method": "Hit", "args": [3]},
        {"target": "pm", "component": "Body", "method": "Scale", "args": [1.5]},
        {"target": "pm", "component": "Body", "method": "Say", "args": ["hi"]},
        {"target": "pm", "component": "Body", "method": "Flag", "args": [true]},
        {"target": "pm", "component": "Body", "method": "Poke", "args": []},
        {"target": "pm", "component": "Body", "method": "Attach", "args": [{"ref": "panel"}]},
        {"target": "panel", "component": "GameObject", "method": "SetActive", "args": [false]}
      ] } } ] },
    { "id": "slider", "components": [ { "type": "Kinds", "fields": { "onClick": [
        {"target": "pm", "component": "Body", "method": "Hit", "dynamic": true} ] } } ] },
    { "id": "pm", "components": [ { "type": "Body" } ] },
    { "id": "panel" } ]})");
  ASSERT_TRUE(r) << r.ErrorText();
  auto* body = r.roots[2]->GetComponent<Body>();
  GameObject* panel = r.roots[3];
  // One Invoke runs all seven calls. Attach stores the panel that the last call then switches off,
  // so the reference and the inactive state can both be checked on the same object.
  r.roots[0]->GetComponent<Kinds>()->onClick.Invoke();
  EXPECT_EQ(body->hits, 3);
  EXPECT_FLOAT_EQ(body->scale, 1.5f);
  EXPECT_EQ(body->said, "hi");
  EXPECT_TRUE(body->flag);
  EXPECT_EQ(body->pokes, 1);
  EXPECT_EQ(body->attached, panel);
  EXPECT_FALSE(panel->activeSelf());

  // A tagged argument: kind says it is an int and i holds it. Hit adds these 7 to the 3 from the
  // first event, which makes 10.
  MethodArg seven;
  seven.kind = ArgKind::Int;
  seven.i = 7;
  r.roots[1]->GetComponent<Kinds>()->onClick.Invoke(seven);
  EXPECT_EQ(body->hits, 10);
}

TEST_F(SceneTest, AwakeRunsAfterTheWholeSceneIsBuiltInSceneOrder) {
  // p refers to an object at the end of the file, so its Awake line carries peer=Last only if
  // references were wired before anything woke.
  WriteScene("Order", R"([
    { "id": "p", "components": [ { "type": "Recorder", "fields": { "label": "p", "peer": {"ref": "last"} } } ],
      "children": [ { "id": "c1", "components": [ { "type": "Recorder", "fields": { "label": "c1" } } ] },
                    { "id": "off", "active": false, "components": [ { "type": "Recorder", "fields": { "label": "off" } } ] } ] },
    { "id": "last", "name": "Last", "components": [ { "type": "Recorder", "fields": { "label": "last" } } ] } ])");
  ASSERT_TRUE(SceneManager::LoadScene("Order"));
  EXPECT_TRUE(Journal().empty()) << "a load at once takes effect at the end of the frame";
  // The load replaces the scene within this step. The journal then runs parent before child and in
  // file order, with an object's OnEnable straight after its Awake. The inactive object writes
  // nothing, since it does not wake until it is switched on.
  world_.Step(0.02);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Awake p peer=Last", "OnEnable p", "Awake c1", "OnEnable c1",
                                                 "Awake last", "OnEnable last"}));
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Order");
}

// ---- Prefabs, templates, resource folders ------------------------------------------------------
TEST_F(SceneTest, PlacedPrefabsWireTheirOwnPartsAndTakeOverrides) {
  Write("Prefabs/Cars/Hatchback.json", kHatchback);
  // An override key is an id inside the prefab, or a path such as fr/lamp. A reference from
  // outside puts the placement's id in front: car2/fl, car2/lamp. The prefab's root takes the
  // placement's id, so car1 alone means the root.
  LoadResult r = LoadText(R"({"scene": "S", "objects": [
    { "id": "car1", "prefab": "Prefabs/Cars/Hatchback" },
    { "id": "car2", "prefab": "Prefabs/Cars/Hatchback", "name": "Second", "tag": "Traffic",
      "transform": { "position": [10, 0, 0] },
      "overrides": {
        "fl": { "name": "LeftFront", "active": false },
        "root": { "components": { "Body": { "fields": { "mass": 900 } } } },
        "fr/lamp": { "components": { "Body": { "enabled": false, "fields": { "mass": 5 } } } } } },
    { "id": "ui", "components": [ { "type": "Kinds", "fields": {
        "target": {"ref": "car2/fl"}, "body": {"ref": "car2/lamp"}, "anyComp": {"ref": "car1", "component": "Body"} } } ] } ]})");
  ASSERT_TRUE(r) << r.ErrorText();
  ASSERT_EQ(r.roots.size(), 3u);
  GameObject* car1 = r.roots[0];
  GameObject* car2 = r.roots[1];
  EXPECT_EQ(car1->name(), "Hatchback");
  EXPECT_EQ(car1->tag(), "Player");
  EXPECT_EQ(car2->name(), "Second");
  EXPECT_EQ(car2->tag(), "Traffic");
  // The y of 0 shows that the pose is replaced and not added to: the prefab's own 0.5 is gone.
  // car1 gives no transform and keeps it.
  EXPECT_EQ(car2->transform()->localPosition(), (Vector3{10, 0, 0})) << "the placement's pose replaces the root's";
  EXPECT_EQ(car1->transform()->localPosition(), (Vector3{0, 0.5f, 0}));

  auto* k1 = car1->GetComponent<Kinds>();
  auto* k2 = car2->GetComponent<Kinds>();
  GameObject* fl1 = car1->transform()->GetChild(0)->gameObject();
  GameObject* fl2 = car2->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(k1->target.get(), fl1);
  EXPECT_EQ(k2->target.get(), fl2) << "each placement refers to its own wheel";
  // The prefab says {"ref": "root"}, which has to mean the root of this placement and not car1's
  // or the template's.
  EXPECT_EQ(k2->body.get(), car2->GetComponent<Body>());
  ASSERT_EQ(k2->wheels.size(), 2u);
  EXPECT_EQ(k2->wheels[1].get(), car2->transform()->GetChild(1)->gameObject());

  EXPECT_EQ(fl2->name(), "LeftFront");
  EXPECT_FALSE(fl2->activeSelf());
  EXPECT_TRUE(fl1->activeSelf());
  // The override changes one placement. car1 still has the prefab's 1200, so the shared prefab
  // data was not written to.
  EXPECT_FLOAT_EQ(car2->GetComponent<Body>()->mass, 900);
  EXPECT_FLOAT_EQ(car1->GetComponent<Body>()->mass, 1200);
  Body* lamp2 = car2->transform()->GetChild(1)->GetChild(0)->gameObject()->GetComponent<Body>();
  EXPECT_FALSE(lamp2->enabled());
  EXPECT_FLOAT_EQ(lamp2->mass, 5);

  auto* ui = r.roots[2]->GetComponent<Kinds>();
  EXPECT_EQ(ui->target.get(), fl2);
  EXPECT_EQ(ui->body.get(), lamp2);
  EXPECT_EQ(ui->anyComp.get(), car1->GetComponent<Body>());
}

TEST_F(SceneTest, PrefabsPlacedInsidePrefabsKeepTheirIdPaths) {
  Write("Prefabs/Cars/Hatchback.json", kHatchback);
  // The rig places the car and overrides one of its wheels itself. The scene then places the rig
  // and overrides the other wheel, so both levels have to apply to the same car.
  Write("Prefabs/Rig.json", R"({"prefab": "Rig", "objects": [ { "id": "base", "name": "Rig",
      "components": [ { "type": "Kinds", "fields": { "target": {"ref": "car/fr"} } } ],
      "children": [ { "id": "car", "prefab": "Prefabs/Cars/Hatchback", "transform": { "position": [0, 0, 4] },
                      "overrides": { "fl": { "name": "RigWheel" } } } ] } ]})");
  // Ids are joined with a slash for each placement passed through: rig/car/fl is the wheel,
  // rig/car the car's root. Inside the rig's own file the same parts are written without the rig
  // in front.
  LoadResult r = LoadText(R"({"scene": "S", "objects": [
    { "id": "rig", "prefab": "Prefabs/Rig", "overrides": { "car/fr": { "name": "SceneWheel" } } },
    { "id": "ui", "components": [ { "type": "Kinds", "fields": { "target": {"ref": "rig/car/fl"}, "body": {"ref": "rig/car"} } } ] } ]})");
  ASSERT_TRUE(r) << r.ErrorText();
  GameObject* rig = r.roots[0];
  GameObject* car = rig->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(car->name(), "Hatchback");
  EXPECT_EQ(car->transform()->localPosition(), (Vector3{0, 0, 4}));
  GameObject* fl = car->transform()->GetChild(0)->gameObject();
  GameObject* fr = car->transform()->GetChild(1)->gameObject();
  EXPECT_EQ(fl->name(), "RigWheel");
  EXPECT_EQ(fr->name(), "SceneWheel");
  // Three files name parts of the same car, each from its own level: the rig says car/fr, the car
  // says fl, the scene says rig/car/fl. All must reach the objects of this one placement.
  EXPECT_EQ(rig->GetComponent<Kinds>()->target.get(), fr);
  EXPECT_EQ(car->GetComponent<Kinds>()->target.get(), fl);
  EXPECT_EQ(r.roots[1]->GetComponent<Kinds>()->target.get(), fl);
  EXPECT_EQ(r.roots[1]->GetComponent<Kinds>()->body.get(), car->GetComponent<Body>());
}

TEST_F(SceneTest, TemplatesAreCachedNeverLiveAndInstantiateRemapsInnerReferences) {
  Write("Prefabs/Cars/Hatchback.json", kHatchback);
  GameObject* t = Resources::Load("Prefabs/Cars/Hatchback");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->isTemplate());
  EXPECT_EQ(Resources::Load("Prefabs/Cars/Hatchback"), t) << "loaded once";
  // A template is not listed among the World's objects, so code that walks them does not come
  // across it.
  EXPECT_EQ(world_.AllObjects().size(), 0u);

  // Instantiate copies the template's objects, and references that pointed inside the template
  // must point to the same part of the copy. Left as they were, the clone would steer the
  // template's wheels.
  GameObject* clone = Instantiate(t, Vector3{5, 0, 0}, Quaternion::identity());
  ASSERT_NE(clone, nullptr);
  auto* k = clone->GetComponent<Kinds>();
  EXPECT_EQ(k->target.get(), clone->transform()->GetChild(0)->gameObject());
  EXPECT_EQ(k->body.get(), clone->GetComponent<Body>());
  EXPECT_EQ(k->wheels[1].get(), clone->transform()->GetChild(1)->gameObject());

  // A field may name a prefab as an asset: it refers to the template's root.
  LoadResult r = LoadText(R"({"scene": "S", "objects": [ { "id": "spawner", "components": [ { "type": "Kinds",
      "fields": { "target": {"asset": "Prefabs/Cars/Hatchback"}, "body": {"asset": "Prefabs/Cars/Hatchback"} } } ] } ]})");
  ASSERT_TRUE(r) << r.ErrorText();
  EXPECT_EQ(r.roots[0]->GetComponent<Kinds>()->target.get(), t);
  EXPECT_EQ(r.roots[0]->GetComponent<Kinds>()->body.get(), t->GetComponent<Body>());
}

// A prefab a field names is read once per World: the build makes the template from the very
// preparation that checked the reference, and later loads check against the built template.
// Removing the file between the steps shows where each step takes it from.
TEST_F(SceneTest, AssetReferencedPrefabsAreReadOncePerWorld) {
  Write("Prefabs/Cars/Hatchback.json", kHatchback);
  // Two fields of different types name the same prefab: one wants the root object, the other a
  // Body on it. Both must come from one template.
  const char* kSpawner = R"({"scene": "S", "objects": [ { "id": "spawner", "components": [ { "type": "Kinds",
      "fields": { "target": {"asset": "Prefabs/Cars/Hatchback"}, "body": {"asset": "Prefabs/Cars/Hatchback"} } } ] } ]})";
  // Stepped by hand and not with LoadText, because the file has to disappear between the end of
  // preparation and the build.
  PreparedScene first = SceneLoader::BeginText(kSpawner, "first.json");
  while (first.Step()) {
  }
  // The message is evaluated only when the assertion fails, so front() is not called on an empty
  // error list.
  ASSERT_TRUE(first.ok()) << first.errors().front();
  std::filesystem::remove(std::filesystem::path(root_) / "Prefabs/Cars/Hatchback.json");
  LoadResult r = first.Build(world_.CreateScene("First"));
  ASSERT_TRUE(r) << r.ErrorText();
  GameObject* t = r.roots[0]->GetComponent<Kinds>()->target.get();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->isTemplate());
  EXPECT_EQ(t->name(), "Hatchback");
  EXPECT_EQ(r.roots[0]->GetComponent<Kinds>()->body.get(), t->GetComponent<Body>());

  // The file is still gone, so this load can succeed only by using the template the first build
  // left in the World.
  LoadResult again = LoadText(kSpawner);
  ASSERT_TRUE(again) << again.ErrorText();
  EXPECT_EQ(again.roots[0]->GetComponent<Kinds>()->target.get(), t) << "the same template";
  // A component the template lacks is still refused when checked on the built template.
  Write("Prefabs/Plain.json", R"({"prefab": "Plain", "objects": [ { "id": "r", "components": [ { "type": "Other" } ] } ]})");
  // Loading the template first makes the check below run against built objects instead of a
  // prepared file. Plain has just an Other, so a Body field cannot refer to it.
  ASSERT_NE(Resources::Load("Prefabs/Plain"), nullptr);
  LoadResult wrong = LoadText(R"({"scene": "S", "objects": [ { "id": "x", "components": [ { "type": "Kinds",
      "fields": { "body": {"asset": "Prefabs/Plain"} } } ] } ]})");
  EXPECT_FALSE(wrong);
  EXPECT_NE(wrong.ErrorText().find("has no component that is a"), std::string::npos) << wrong.ErrorText();
}

TEST_F(SceneTest, LoadAllReturnsTemplatesSortedByFileNameBytes) {
  // Needs a file system that tells A.json from a.json. By bytes A is 65, C 67, a 97 and b 98, so
  // capitals come first; an order that ignores case would mix them. The text file must be passed
  // over.
  for (const char* n : {"b", "A", "a", "C"})
    Write(std::string("Prefabs/Cars/") + n + ".json",
          std::string(R"({"prefab": ")") + n + R"(", "objects": [ { "id": "r", "name": ")" + n + R"(" } ]})");
  Write("Prefabs/Cars/readme.txt", "not a prefab");
  std::vector<GameObject*> all = Resources::LoadAll("Prefabs/Cars");
  std::vector<std::string> names;
  for (GameObject* g : all) names.push_back(g->name());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "C", "a", "b"}));
  EXPECT_EQ(Resources::LoadAll("Prefabs/Cars"), all) << "each template is loaded once";
  LogCapture log;
  // A folder that does not exist gives an empty list and an error line, so the caller can loop
  // over the result without a check.
  EXPECT_TRUE(Resources::LoadAll("Prefabs/Nowhere").empty());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Prefabs/Nowhere"));
}

// ---- Scene switching ---------------------------------------------------------------------------
TEST_F(SceneTest, AsyncLoadHeldThenAllowedSwapsScenesAtTheFrameBoundary) {
  WriteScene("Garage", R"([ { "id": "g", "components": [ { "type": "Recorder", "fields": { "label": "garage" } } ] } ])");
  WriteScene("City", R"([ { "id": "c", "components": [ { "type": "Recorder", "fields": { "label": "city" } } ] } ])");
  ASSERT_TRUE(SceneManager::LoadScene("Garage"));
  world_.Step(0.02);
  // Belongs to the persistent scene, which a switch leaves in place; a Garage object would go with
  // its scene.
  GameObject* keeper = world_.CreateObject("Keeper", world_.persistentScene());
  Journal().clear();

  LogCapture log;
  auto op = SceneManager::LoadSceneAsync("City");
  ASSERT_NE(op, nullptr);
  // Set before the first step, so the operation cannot activate City before the hold takes effect.
  op->allowSceneActivation = false;
  float last = 0;
  for (int frame = 0; frame < 10; ++frame) {
    world_.Step(0.02);
    // Progress stops at 0.9 while activation is held and reaches 1 only with the swap. Code that
    // waits for isDone() before it allows activation would therefore wait for ever.
    EXPECT_LE(op->progress(), 0.9f);
    EXPECT_GE(op->progress(), last);
    last = op->progress();
    EXPECT_FALSE(op->isDone());
  }
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  // The journal was cleared after Garage woke, so a line here would come from City waking early or
  // from Garage being taken down before City may start.
  EXPECT_TRUE(Journal().empty()) << "nothing of the held scene runs";
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Garage");
  EXPECT_TRUE(log.Contains(LogLevel::Info, "scene 'City' loaded in"));
  EXPECT_FALSE(log.Contains("scene 'City' activated"));

  op->allowSceneActivation = true;
  // One step is enough, as the file was read and prepared while the operation was held.
  world_.Step(0.02);
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(op->failed());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "City");
  // The old scene is disabled and destroyed before the first Awake of the new one, so the two are
  // not awake together.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"OnDisable garage", "OnDestroy garage", "Awake city", "OnEnable city"}));
  EXPECT_EQ(Find("g"), nullptr);
  EXPECT_NE(Find("c"), nullptr);
  EXPECT_EQ(Object::Resolve(keeper->handle()), keeper) << "the persistent scene survives";
  EXPECT_TRUE(log.Contains(LogLevel::Info, "scene 'City' activated"));
}

// The same scene woken at once and in slices so small that every break and every object takes
// a frame: the same calls in the same order, the World held (no game time, no Start or Update)
// until the last object has woken, the first Start pass spread over frames before any Update,
// and a group an Awake switched on woken before the objects after it.
TEST_F(SceneTest, ASceneWokenInSlicesKeepsTheOrderOfOneWokenAtOnce) {
  WriteScene("Garage", R"([ { "id": "g", "components": [ { "type": "Recorder", "fields": { "label": "garage" } } ] } ])");
  // The group starts inactive and is switched on by a's Awake. It therefore has to wake straight
  // after a, before b, although nothing in its own data asks for that. Its child g1 hands over
  // long work too.
  WriteScene("City", R"([
    { "id": "a", "components": [ { "type": "Stepper", "fields": { "label": "a", "switchOn": {"ref": "group"} } } ] },
    { "id": "group", "active": false, "components": [ { "type": "Recorder", "fields": { "label": "group" } } ],
      "children": [ { "id": "g1", "components": [ { "type": "Stepper", "fields": { "label": "g1" } } ] } ] },
    { "id": "b", "components": [ { "type": "Stepper", "fields": { "label": "b" } } ] } ])");
  // What one entry into City recorded: the calls in order, how many steps ended with the World
  // held, and whether game time moved during a hold.
  struct Run {
    std::vector<std::string> journal;
    int heldFrames = 0;
    bool timePassedWhileHeld = false;
  };
  // Enters City from a freshly loaded Garage with the given slice length. Both runs start from the
  // same state, so their journals can be compared line by line.
  auto enter = [&](double sliceMs) {
    Run run;
    // A slice of 0 wakes the scene in one go. 1e-6 ms is a nanosecond, which any piece of work
    // uses up, so the scene wakes in the smallest possible pieces.
    SceneManager::Subsystem()->SetSliceMs(sliceMs);
    EXPECT_TRUE(SceneManager::LoadScene("Garage"));
    world_.Step(0.02);
    Journal().clear();
    auto op = SceneManager::LoadSceneAsync("City");
    // Stops after the frame that wrote the first Update lines; a finished operation alone would be
    // too early, as Start and Update may still be to come. The cap of 200 frames turns a scene
    // that never gets there into a failed comparison. empty() is tested before back(), which needs
    // an entry.
    for (int frame = 0; frame < 200 && !(op->isDone() && !world_.held() && !Journal().empty() &&
                                         Journal().back().rfind("Update", 0) == 0);
         ++frame) {
      // Both are taken before the step, so a change can be put down to this one frame.
      const double before = Time::timeAsDouble();
      const std::uint64_t frames = Time::frameCount();
      world_.Step(0.02);
      if (world_.held()) {
        ++run.heldFrames;
        // (The first game frame advances time once; its Start pass may then go on held.)
        if (Time::frameCount() == frames)
          run.timePassedWhileHeld = run.timePassedWhileHeld || Time::timeAsDouble() != before;
        // rfind with position 0 can match only at the start, so it asks whether the line begins
        // with the word. The whole journal is gone through again after each held step, which
        // catches a line that came too early in the frame where it appears.
        for (const std::string& line : Journal()) {
          EXPECT_NE(line.rfind("Update", 0), 0u) << line << " while held";
          // Start lines are allowed in a held frame once waking is over, because the first Start
          // pass may itself be spread over frames. While objects still wake, a Start would run
          // before some of them exist for the game.
          if (SceneActivation::InProgress()) {
            EXPECT_NE(line.rfind("Start", 0), 0u) << line << " while waking";
          }
        }
      }
    }
    run.journal = Journal();
    return run;
  };
  const Run atOnce = enter(0);
  const Run sliced = enter(1e-6);
  EXPECT_EQ(atOnce.heldFrames, 0);
  // Three Steppers with three breaks each make nine breaks before the objects are counted, so 8 is
  // a lower bound with some room and not an exact number.
  EXPECT_GE(sliced.heldFrames, 8) << "a frame per break and per object";
  EXPECT_FALSE(sliced.timePassedWhileHeld);
  // a finishes its work before the group it switched on wakes, and the group and its child come
  // before b. Start follows the order of waking, and no Update comes before the last Start.
  // Steppers do not log OnEnable, so just the group shows one.
  const std::vector<std::string> expected{
      "OnDisable garage", "OnDestroy garage",                        // the old scene goes first
      "Awake a",          "work a 1",         "work a 2", "work a 3",  // the work before the next object
      "Awake group",      "OnEnable group",   "Awake g1", "work g1 1", "work g1 2", "work g1 3",
      "Awake b",          "work b 1",         "work b 2", "work b 3",
      "Start a",          "Start g1",         "Start b",  "Update a",  "Update g1", "Update b"};
  EXPECT_EQ(atOnce.journal, expected);
  EXPECT_EQ(sliced.journal, expected);
}

TEST_F(SceneTest, UnknownOrBrokenScenesAreRefusedAndTheCurrentSceneStays) {
  // Three ways to fail: Nowhere has no file, Broken names an unknown component type, and Misnamed
  // declares another scene than its file name says.
  WriteScene("Garage", R"([ { "id": "g", "components": [ { "type": "Recorder", "fields": { "label": "garage" } } ] } ])");
  WriteScene("Broken", R"([ { "id": "x", "components": [ { "type": "Nope" } ] } ])");
  Write("scenes/Misnamed.json", R"({"scene": "Other", "objects": []})");
  ASSERT_TRUE(SceneManager::LoadScene("Garage"));
  world_.Step(0.02);
  EXPECT_TRUE(SceneManager::SceneExists("Garage"));
  EXPECT_FALSE(SceneManager::SceneExists("Nowhere"));
  // The path would lead to a file that exists, but a scene name may not walk through folders.
  EXPECT_FALSE(SceneManager::SceneExists("../scenes/Garage"));

  LogCapture log;
  Journal().clear();
  EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "unknown scene 'Nowhere'"));
  // LoadScene reads and checks the file during the call, so errors in it come back as false at
  // once, while the current scene is still untouched.
  EXPECT_FALSE(SceneManager::LoadScene("Broken"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "scenes/Broken.json: object 'x': component 'Nope'"));
  EXPECT_FALSE(SceneManager::LoadScene("Misnamed"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "declares scene 'Other'"));
  // An unknown name still gives an operation, one that is already done and failed, so a caller
  // that polls isDone() does not wait for ever.
  auto op = SceneManager::LoadSceneAsync("Nowhere");
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(op->failed());
  auto broken = SceneManager::LoadSceneAsync("Broken");
  // An asynchronous load is prepared over frames, so the broken file gets a few of them before the
  // failure is checked.
  for (int i = 0; i < 5; ++i) world_.Step(0.02);
  EXPECT_TRUE(broken->failed());
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Garage");
  EXPECT_NE(Find("g"), nullptr);
  EXPECT_TRUE(Journal().empty());
}

TEST(SceneManagerWithoutWorld, CallsAreErrorsNotCrashes) {
  // This is a plain TEST without the fixture, so no World may be left over from an earlier test.
  // If one were, the calls below would use it and prove nothing.
  ASSERT_EQ(World::CurrentOrNull(), nullptr);
  Log::SetEcho(false);
  LogCapture log;
  EXPECT_FALSE(SceneManager::LoadScene("Garage"));
  auto op = SceneManager::LoadSceneAsync("Garage");
  // Even without a World the result is a failed operation and not null, so callers can read its
  // state directly.
  ASSERT_NE(op, nullptr);
  EXPECT_TRUE(op->failed());
  EXPECT_FALSE(SceneManager::GetActiveScene().valid);
  EXPECT_TRUE(Resources::LoadAll("Prefabs/Cars").empty());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no World"));
  Log::SetEcho(true);
}

// ---- Errors ------------------------------------------------------------------------------------
struct ErrorCase {
  const char* what;
  std::string file;  // scenes/Bad.json unless a case writes its own text
  // The JSON array of objects, which WriteScene wraps into a complete scene. It is used when file
  // is empty.
  std::string objects;
  std::vector<std::string> fragments;  // all in one error line
};

TEST_F(SceneTest, EachKindOfBadInputIsRefusedWithFileObjectAndField) {
  Write("Prefabs/Cars/Hatchback.json", kHatchback);
  // Its inner object places the same prefab again, which would go on without end if placements
  // were followed blindly.
  Write("Prefabs/Loop.json", R"({"prefab": "Loop", "objects": [ { "id": "r", "children": [ { "id": "inner", "prefab": "Prefabs/Loop" } ] } ]})");
  Write("Prefabs/Bad.json", R"({"prefab": "Bad", "objects": [ { "id": "r", "components": [ { "type": "Body", "fields": { "mass": "heavy" } } ] } ]})");
  // Twenty prefabs each placing the next one twice: two million objects unless stopped.
  for (int i = 0; i <= 20; ++i) {
    // Bomb0 to Bomb20 double at each level: 1 + 2 + 4 and so on up to 2^20 gives 2,097,151
    // objects, over ten times the limit of 200000 in the expected message. The last one places
    // nothing, so the files end there and the total is finite.
    const std::string next = "Prefabs/Bomb" + std::to_string(i + 1);
    Write("Prefabs/Bomb" + std::to_string(i) + ".json",
          R"({"prefab": "Bomb", "objects": [ { "id": "r")" +
              (i == 20 ? std::string() : R"(, "children": [ { "id": "a", "prefab": ")" + next + R"(" }, { "id": "b", "prefab": ")" + next + R"(" } ])") +
              " } ]}");
  }
  // Children 20,000 deep (beyond the fast reader's own depth limit, so the fallback reads it).
  std::string deep;
  // Each round opens an object and its children array, and the second loop closes both the same
  // number of times, so the text is valid JSON and only its depth is wrong. The expected limit is
  // 128 levels.
  for (int i = 0; i < 20000; ++i) deep += R"({ "id": "n)" + std::to_string(i) + R"(", "children": [ )";
  for (int i = 0; i < 20000; ++i) deep += " ] }";
  deep = "[ " + deep + " ]";
  const std::string scene = "scenes/Bad.json: ";
  // The fragments give the parts an error must have: the file, the object, the field and the
  // reason. Where the fault lies in a prefab, the file named is the prefab's and not the scene's,
  // while the object is still given by its path in the scene.
  const std::vector<ErrorCase> cases = {
      {"unknown component type", "", R"([ { "id": "a", "components": [ { "type": "Nope" } ] } ])",
       {scene, "object 'a'", "component 'Nope'", "unknown component type"}},
      {"unknown field", "", R"([ { "id": "a", "components": [ { "type": "Body", "fields": { "masss": 1 } } ] } ])",
       {scene, "object 'a'", "field 'masss'", "unknown field", "mass"}},
      {"wrong JSON type", "", R"([ { "id": "a", "components": [ { "type": "Kinds", "fields": { "i": "three" } } ] } ])",
       {scene, "object 'a'", "field 'i'", "expected an integer, got a string"}},
      {"wrong vector size", "", R"([ { "id": "a", "components": [ { "type": "Kinds", "fields": { "v3": [1, 2] } } ] } ])",
       {scene, "object 'a'", "field 'v3'", "3 numbers"}},
      {"bad colour text", "", R"([ { "id": "a", "components": [ { "type": "Kinds", "fields": { "c": "#12" } } ] } ])",
       {scene, "object 'a'", "field 'c'", "#rrggbb"}},
      {"dangling reference", "", R"([ { "id": "a", "components": [ { "type": "Kinds", "fields": { "target": {"ref": "ghost"} } } ] } ])",
       {scene, "object 'a'", "field 'target'", "dangling reference", "'ghost'"}},
      {"wrong component type", "",
       R"([ { "id": "a", "components": [ { "type": "Kinds", "fields": { "body": {"ref": "b", "component": "Other"} } } ] },
            { "id": "b", "components": [ { "type": "Other" } ] } ])",
       {scene, "object 'a'", "field 'body'", "wrong component type", "'Other' is not a Body"}},
      {"no component of the field's type", "",
       R"([ { "id": "a", "components": [ { "type": "Kinds", "fields": { "body": {"ref": "b"} } } ] }, { "id": "b" } ])",
       {scene, "object 'a'", "field 'body'", "no component that is a Body"}},
      {"missing asset", "", R"([ { "id": "a", "components": [ { "type": "Kinds", "fields": { "mat": {"asset": "materials/none"} } } ] } ])",
       {scene, "object 'a'", "field 'mat'", "missing asset 'materials/none'"}},
      {"no loader for the asset type", "", R"([ { "id": "a", "components": [ { "type": "Kinds", "fields": { "orphan": {"asset": "x/y"} } } ] } ])",
       {scene, "object 'a'", "field 'orphan'", "no loader for asset type"}},
      {"missing prefab", "", R"([ { "id": "car", "prefab": "Prefabs/Cars/Nope" } ])",
       {scene, "object 'car'", "field 'prefab'", "missing prefab"}},
      {"broken prefab names the prefab file", "", R"([ { "id": "car", "prefab": "Prefabs/Bad" } ])",
       {"Prefabs/Bad.json: ", "object 'car'", "field 'mass'", "expected a number"}},
      {"override of an unknown inner object", "", R"([ { "id": "car", "prefab": "Prefabs/Cars/Hatchback", "overrides": { "zz": { "active": false } } } ])",
       {scene, "object 'car'", "no object 'zz' in prefab"}},
      {"override field on the prefab's part", "",
       R"([ { "id": "car", "prefab": "Prefabs/Cars/Hatchback", "overrides": { "fr/lamp": { "components": { "Body": { "fields": { "mas": 1 } } } } } } ])",
       {scene, "object 'car/lamp'", "field 'mas'", "unknown field"}},
      {"prefab placing itself", "", R"([ { "id": "loop", "prefab": "Prefabs/Loop" } ])",
       {"Prefabs/Loop.json: ", "object 'loop/inner'", "places itself"}},
      {"duplicate id", "", R"([ { "id": "a" }, { "id": "b", "children": [ { "id": "a" } ] } ])",
       {scene, "object 'a'", "duplicate id"}},
      {"struct subfield", "", R"([ { "id": "a", "components": [ { "type": "Kinds", "fields": { "spring": { "dampr": 1 } } } ] } ])",
       {scene, "object 'a'", "field 'spring.dampr'", "unknown field"}},
      {"list element", "", R"([ { "id": "a", "components": [ { "type": "Kinds", "fields": { "nums": [1, "x"] } } ] } ])",
       {scene, "object 'a'", "field 'nums[1]'", "expected an integer"}},
      {"event: unknown operation", "",
       R"([ { "id": "a", "components": [ { "type": "Kinds", "fields": { "onClick": [ {"target": "a", "component": "Kinds", "method": "Fly"} ] } } ] } ])",
       {scene, "object 'a'", "field 'onClick[0]'", "has no operation 'Fly'"}},
      {"event: wrong argument kind", "",
       R"([ { "id": "a", "components": [ { "type": "Body" }, { "type": "Kinds", "fields": { "onClick": [ {"target": "a", "component": "Body", "method": "Hit", "args": ["x"]} ] } } ] } ])",
       {scene, "object 'a'", "field 'onClick[0]'", "takes an integer"}},
      {"event: dangling target", "",
       R"([ { "id": "a", "components": [ { "type": "Kinds", "fields": { "onClick": [ {"target": "zz", "component": "GameObject", "method": "SetActive", "args": [true]} ] } } ] } ])",
       {scene, "object 'a'", "field 'onClick[0]'", "dangling reference"}},
      {"asset path leaving the content folder", "",
       R"([ { "id": "a", "components": [ { "type": "Kinds", "fields": { "mat": {"asset": "materials/../materials/bay_white"} } } ] } ])",
       {scene, "object 'a'", "field 'mat'", "not a path inside the content folder"}},
      {"objects nested too deep", "", deep, {scene, "nest deeper than 128 levels"}},
      {"prefabs placing too many objects", "", R"([ { "id": "bomb", "prefab": "Prefabs/Bomb0" } ])",
       {scene, "more than 200000 objects"}},
      {"unknown enum value name", "", R"([ { "id": "a", "components": [ { "type": "Kinds", "fields": { "mode": "Medium" } } ] } ])",
       {scene, "object 'a'", "field 'mode'", "unknown value 'Medium' (values: Off, Slow, Fast)"}},
      {"missing scene name", R"({"objects": []})", "", {scene, "missing scene name"}},
      {"misspelt top-level key", R"({"scene": "Bad", "generater": "tools/x.py", "objects": []})", "",
       {scene, "unknown top-level key 'generater'"}},
      {"JSON syntax error", "{\n  \"scene\": \"Bad\",\n  \"objects\": [ { \"id\": \"a\", } ]\n}", "",
       {scene, "line 3, column", "JSON syntax error"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A case with its own text is written as it stands, which is how a missing scene name, an
    // unknown top-level key and broken JSON can be tested; WriteScene would always add a correct
    // frame.
    if (c.file.empty()) WriteScene("Bad", c.objects);
    else Write("scenes/Bad.json", c.file);
    Journal().clear();
    // Counted after the file is written and just before the load, so a difference later can only
    // come from this case.
    std::size_t live = Object::LiveCount();
    LogCapture log;
    EXPECT_FALSE(SceneManager::LoadScene("Bad"));
    // An accepted load takes effect at the end of a frame, so without this step objects built by
    // mistake would not show in the count.
    world_.Step(0.02);
    EXPECT_EQ(Object::LiveCount(), live) << "a broken scene leaves nothing behind";
    bool found = false;
    for (const LogEntry& e : log.entries()) {
      if (e.level != LogLevel::Error) continue;
      // All fragments must stand in the same error line. Spread over several lines they would not
      // tell a user which object and field the reason belongs to.
      bool all = true;
      for (const auto& f : c.fragments) all = all && e.text.find(f) != std::string::npos;
      found = found || all;
    }
    EXPECT_TRUE(found) << "no error line with every fragment; first error: "
                       << (log.entries().empty() ? std::string("none") : log.entries().front().text);
  }
}

TEST_F(SceneTest, ABrokenFileBuildsNothingEvenWhenMostOfItIsFine) {
  std::size_t live = Object::LiveCount();
  // The first two objects are sound and come before the bad one, so building while reading would
  // leave them behind. The bad one has two faults, a dangling reference and a bool for a float
  // field, and a check that stopped at the first would report just one.
  LoadResult r = LoadText(R"({"scene": "S", "objects": [
    { "id": "ok1", "components": [ { "type": "Recorder" } ] },
    { "id": "ok2", "children": [ { "id": "ok3" } ] },
    { "id": "bad", "components": [ { "type": "Kinds", "fields": { "target": {"ref": "ghost"}, "f": true } } ] } ]})");
  EXPECT_FALSE(r);
  EXPECT_EQ(r.errors.size(), 2u) << r.ErrorText();  // every error is reported, not only the first
  EXPECT_TRUE(r.roots.empty());
  EXPECT_EQ(Object::LiveCount(), live);
  // ok1 carries a Recorder, which would have written a line had it been woken.
  EXPECT_TRUE(Journal().empty());
}

}  // namespace qm::scenetest
