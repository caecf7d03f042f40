#include "city/city_generator.h"

#include "city/day_night.h"

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/registration.h"
#include "platform/core/text.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"

namespace Gridwell {

using qm::GameObject;
using qm::Quaternion;
using qm::Transform;
using qm::Vector3;

namespace {

constexpr const char* kCityRootName = "City-Maker";
constexpr const char* kMeshHelp = "content/Prefabs/City/README.md, section Building pieces";
// Lengths in metres, in the city root's frame. The road pass lays large blocks of 300 m on
// a side; their lots are the building pass's canvas.

// A line lot takes at most this many buildings (the draw limit per line), and each building
// at most this many draws of a piece that fits.
constexpr int kMaxLineBuildings = 100;
constexpr int kMaxChoicesPerBuilding = 200;
// A line may end this far short of its lot or past it: the gap, either sign, is shared out
// by stretching the buildings.
constexpr float kLineSlackM = 4.0f;
// A line is full once less than this is left.
constexpr float kLineFullM = 6.0f;

// Corner lots are squares of this side; a corner building wider than the lot plus a little
// does not fit.
constexpr float kCornerLotM = 36.0f;
constexpr float kCornerFitM = kCornerLotM + 0.3f;
// A corner building narrower (or shallower) than this leaves room beside (or behind) it for a
// line of buildings along the rest of the lot; a larger one is stretched to fill the lot.
constexpr float kCornerLineBelowM = 29.9f;
// Draws of a corner piece that fits before the corner stays empty.
constexpr int kCornerAttempts = 100;
// "EL" lots must get a corner piece with a collider: tries before giving up.
constexpr int kColliderCornerAttempts = 300;

// A double lot's two deep buildings leave at least this much between them for the middle
// line; the ring variant's corners take a corner lot at each end of its sides.
constexpr float kDoubleMiddleMinM = 26.0f;
constexpr float kRingCornersM = 2 * kCornerLotM;
// Draws of a deep piece shallow enough for a double lot.
constexpr int kDoubleDraws = 200;
// Ring lines sit this little above the lot, so their ground does not fight the lot's for depth.
constexpr float kRingLineLiftM = 0.001f;

// Least-used picking (PickLeastUsed): the draw counts after which pieces used once, twice and
// three times are accepted too; from kAnyAfterDraws (or kAcceptAllDraws when the caller
// allows any) every piece is.
constexpr int kLeastUsedDraws = 100;   // the usual threshold for pieces used once
constexpr int kDownTownDraws = 125;    // the threshold for downtown and super-block sets
constexpr int kUsedTwiceDraws = 150;
constexpr int kUsedThriceDraws = 200;
constexpr int kAcceptAllDraws = 250;
constexpr int kMaxRejectDraws = 2000;  // with rejected pieces skipped, then give up
// Marks a piece without a width as used up, so least-used picking never takes it again
// before the usage is reset.
constexpr int kUsedUp = 100;

// Downtown: the radius for each city size (1 to 4) at full downtown size; the size is a
// percentage of that radius, halved below kMinDownTownPercent and capped at
// kMaxDownTownPercent.
constexpr float kDownTownRadiusM[] = {150.0f, 200.0f, 300.0f, 350.0f};
constexpr float kFullDownTownPercent = 100.0f;
constexpr float kMinDownTownPercent = 50.0f;
constexpr float kMaxDownTownPercent = 200.0f;
// The preferred downtown marker wins this many times in nine.
constexpr int kPreferredCentreInNine = 4;

// Lines of "BR" buildings (the outskirts' own set): only far enough from downtown, with this
// chance per line group in percent, and no more buildings than this in a city.
constexpr float kBrLineMinDistanceM = 400.0f;
constexpr int kBrLineChancePercent = 30;
constexpr int kMaxBrBuildings = 15;
// A block lot gets one whole-block piece unless a draw of 0..19 is 5 or less (corners then).
constexpr int kCornersAtMostOf20 = 5;

// S-line buildings are set onto the ground: rays from this high above a point this far in
// front of the building, reaching twice as far down.
constexpr float kGroundProbeUpM = 20.0f;
constexpr float kGroundProbeAheadM = 2.0f;

// Draws of an unused large block before a used one is taken again.
constexpr int kBlockDraws = 100;

// Alive and not on its way out, itself and every parent.
bool Alive(const Transform* t) {
  for (; t; t = t->parent())
    if (t->gameObject()->destroyPending()) return false;
  return true;
}

bool HasCornerCollider(const GameObject* go) {
  const Transform* t = go->transform();
  return t->Find("Base-Corner-0-Collider") || t->Find("Base-Corner-03-Collider") ||
         t->Find("Base-Corner-06-Collider");
}

void StretchLocal(Transform* t, int axis, float factor) {
  Vector3 s = t->localScale();
  if (axis == 0) s.x *= factor;
  else if (axis == 1) s.y *= factor;
  else s.z *= factor;
  t->SetLocalScale(s);
}

int RandomIndex(std::size_t n) { return qm::Random::Range(0, static_cast<int>(n)); }

}  // namespace

// ---- Measures and names -------------------------------------------------------------------

float CityGenerator::ParseLotNumber(std::string_view name) {
  bool negative = false;
  if (!name.empty() && name.front() == '-') {
    negative = true;
    name.remove_prefix(1);
  }
  const std::size_t dot = name.find('.');
  std::string_view whole = name.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  int w = 0;
  int f = 0;
  if (!whole.empty() && !qm::Strings::ParseInt(whole, w)) w = 0;
  if (!fraction.empty() && (fraction.front() == '-' || !qm::Strings::ParseInt(fraction, f))) f = 0;
  if (w < 0) w = 0;
  const double value = w + (fraction.empty() ? 0.0 : f / std::pow(10.0, static_cast<double>(fraction.size())));
  if (whole.empty() && fraction.empty()) return 0.0f;
  return static_cast<float>(negative ? -value : value);
}

Vector3 CityGenerator::PieceSize(const GameObject* piece) {
  if (!piece) return {};
  const auto* renderer = piece->GetComponent<qm::MeshRenderer>();
  const auto* filter = piece->GetComponent<qm::MeshFilter>();
  const qm::Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
  if (!renderer || !mesh) {
    qm::Log::Error("Error:  " + piece->name() +
                   " does not have a mesh renderer at the root. The prefab must be the floor/base mesh. I nside it you "
                   "place the building. More info: " +
                   kMeshHelp);
    return {};
  }
  const Vector3 size = mesh->bounds().size();
  const Vector3 scale = piece->transform()->lossyScale();
  return {std::fabs(size.x * scale.x), std::fabs(size.y * scale.y), std::fabs(size.z * scale.z)};
}

Vector3 CityGenerator::MeasuredSize(const GameObject* piece) {
  // Pieces are templates: their measure holds for the whole pass, and a least-used pick
  // measures the same few pieces thousands of times. A piece without a mesh is measured (and
  // reported) every time, as before.
  if (auto it = _sizes.find(piece); it != _sizes.end()) return it->second;
  const Vector3 size = PieceSize(piece);
  if (piece && size.x > 0) _sizes.emplace(piece, size);
  return size;
}

bool CityGenerator::IsDownTown(Vector3 position) const {
  if (!_withDownTown) return false;
  const float k = _downTownSize < kMinDownTownPercent ? 0.5f
                                                    : std::min(_downTownSize, kMaxDownTownPercent) / kFullDownTownPercent;
  return Vector3::Distance(_downTownCenter, position) < _downTownRadius * k;
}

GameObject* CityGenerator::cityRoot() const { return _cityRoot.get(); }

// ---- Lifecycle ----------------------------------------------------------------------------

void CityGenerator::Awake() {
  if (!_generateOnAwake) return;
  // A scene that wakes in slices spreads the city over frames, piece by piece and lot by lot;
  // the draws come in the same order either way, so it is the same city.
  qm::SceneActivation::Run(GenerateOnAwake());
}

qm::ActivationWork CityGenerator::GenerateOnAwake() {
  for (qm::ActivationWork w = RoadPass(_startSize, _startWithExit, _startFlatBorder); w.Resume();)
    co_await qm::ActivationWork::Break();
  for (qm::ActivationWork w = BuildingPass(true, kFullDownTownPercent); w.Resume();)
    co_await qm::ActivationWork::Break();
}

void CityGenerator::ApplyDayNight() {
  // The day/night look re-applies its materials to what was just built.
  if (DayNight* look = DayNight::FindActive()) look->ChangeMaterial();
}

// ---- Road pass ----------------------------------------------------------------------------

void CityGenerator::ClearCity() {
  GameObject* root = _cityRoot.get();
  if (!root || root->destroyPending()) root = GameObject::Find(kCityRootName);
  if (root) qm::Destroy(root);
  _cityRoot = nullptr;
}

GameObject* CityGenerator::PlaceBlock(PieceSet& set, std::vector<bool>& used, Vector3 localPos, float yaw) {
  if (set.empty()) return nullptr;
  if (used.size() != set.size()) used.assign(set.size(), false);
  int idx = 0;
  for (int draw = 0; draw < kBlockDraws; ++draw) {
    idx = RandomIndex(set.size());
    if (!used[static_cast<std::size_t>(idx)]) break;
  }
  used[static_cast<std::size_t>(idx)] = true;
  const GameObject* piece = set[static_cast<std::size_t>(idx)].get();
  if (!piece) return nullptr;
  Transform* root = _cityRoot->transform();
  GameObject* go = qm::Instantiate(piece, root);
  go->transform()->SetLocalPosition(localPos);
  go->transform()->SetLocalRotation(Quaternion::Euler(0, yaw, 0));
  return go;
}

GameObject* CityGenerator::PlaceRandom(const PieceSet& set, Vector3 worldPos, float yaw) {
  if (set.empty()) return nullptr;
  const GameObject* piece = set[static_cast<std::size_t>(RandomIndex(set.size()))].get();
  if (!piece) return nullptr;
  Transform* root = _cityRoot->transform();
  return qm::Instantiate(piece, worldPos, root->rotation() * Quaternion::Euler(0, yaw, 0), root);
}

void CityGenerator::BuildNetwork(int size, bool append, Vector3 offset) { NetworkWork(size, append, offset).Finish(); }

qm::ActivationWork CityGenerator::NetworkWork(int size, bool append, Vector3 offset) {
  if (!append) {
    ClearCity();
    GameObject* root = GameObject::Create(kCityRootName, transform());
    _cityRoot = root;
    _downTownRadius = kDownTownRadiusM[size - 1];
    _usedLarge.assign(largeBlocks.size(), false);
    _usedBigLarge.assign(bigLargeBlocks.size(), false);
  }
  // Positions are in the city root's frame, in metres (block centres 300 m apart, 150 m off
  // for a block turned by 90°); `offset` moves a satellite (world axes).
  const Vector3 base = append ? _cityRoot->transform()->InverseTransformPoint(offset) : Vector3{};
  struct Slot {
    float x, z, yaw;
    bool big = false;
  };
  // Each size has a few layouts, drawn with the odds of the Range draws below (3 in 7, ...).
  std::vector<Slot> slots;
  switch (size) {
    case 1:
      slots = {{0, 0, 0}};
      break;
    case 2:
      if (qm::Random::Range(0, 7) < 3) slots = {{0, 0, 0}, {0, 300, 0}};
      else slots = {{-150, 150, 90}, {150, 150, 90}};
      break;
    case 3: {
      const int v = qm::Random::Range(0, 7);
      if (v < 2) slots = {{0, 0, 0}, {0, 300, 0}, {450, 150, 90}, {-450, 150, 90}};
      else if (v < 3) slots = {{-450, 150, 90}, {-150, 150, 90}, {150, 150, 90}, {450, 150, 90}};
      else if (v < 4) slots = {{-450, 150, 90}, {-150, 150, 90}, {300, 0, 0}, {300, 300, 0}};
      else slots = {{450, 150, 90}, {150, 150, 90}, {-300, 0, 0}, {-300, 300, 0}};
      break;
    }
    case 4: {
      const int v = qm::Random::Range(0, 8);
      if (v < 3)
        slots = {{0, 0, 0}, {0, 300, 0}, {450, 150, 90}, {-450, 150, 90}, {-300, 600, 0}, {300, 600, 0}};
      else if (v < 4)
        slots = {{-300, 300, 0}, {-300, 0, 0}, {150, 150, 90}, {450, 150, 90}, {-300, 600, 0}, {300, 600, 0}};
      else if (v < 5)
        slots = {{-300, 0, 0}, {300, 0, 0}, {-300, 600, 0}, {300, 600, 0}, {0, 300, 0, true}};
      else
        slots = {{-450, 150, 90}, {300, 0, 0}, {-150, 150, 90}, {450, 450, 90}, {-300, 600, 0}, {150, 450, 90}};
      break;
    }
    default:
      co_return;
  }
  for (const Slot& s : slots) {
    const Vector3 p = base + Vector3{s.x, 0, s.z};
    if (s.big) PlaceBlock(bigLargeBlocks, _usedBigLarge, p, s.yaw);
    else PlaceBlock(largeBlocks, _usedLarge, p, s.yaw);
    co_await qm::ActivationWork::Break();
  }
}

void CityGenerator::GenerateCity(int size, bool withExit, bool flatBorder) { RoadPass(size, withExit, flatBorder).Finish(); }

qm::ActivationWork CityGenerator::RoadPass(int size, bool withExit, bool flatBorder) {
  if (size < 1 || size > 4) {
    ApplyDayNight();
    co_return;
  }
  for (qm::ActivationWork w = NetworkWork(size, false, {}); w.Resume();) co_await qm::ActivationWork::Break();
  PieceSet* plain[] = {&miniBorder, &smallBorder, &mediumBorder, &largeBorder};
  PieceSet* flat[] = {&miniBorderFlat, &smallBorderFlat, &mediumBorderFlat, &largeBorderFlat};
  PieceSet* exits[] = {&miniBorderWithExitOfCity, &smallBorderWithExitOfCity, &mediumBorderWithExitOfCity,
                       &largeBorderWithExitOfCity};
  const std::size_t i = static_cast<std::size_t>(size - 1);
  Transform* root = _cityRoot->transform();
  GameObject* border = nullptr;
  const bool exit = withExit && !exits[i]->empty();
  if (exit) border = PlaceRandom(*exits[i], root->position(), 0);
  else border = PlaceRandom(flatBorder ? *flat[i] : *plain[i], root->position(), 0);
  co_await qm::ActivationWork::Break();
  if (exit) {
    Transform* marker = border ? border->transform()->Find("ExitCity") : nullptr;
    if (!marker && border) {
      // The marker may sit deeper inside the border piece.
      GameObject* found = nullptr;
      std::vector<Transform*> stack{border->transform()};
      while (!stack.empty() && !found) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->gameObject()->name() == "ExitCity") found = t->gameObject();
        for (Transform* c : t->children()) stack.push_back(c);
      }
      if (found) marker = found->transform();
    }
    if (marker)
      for (qm::ActivationWork w = HighwayWork(marker); w.Resume();) co_await qm::ActivationWork::Break();
    else qm::Log::Warning("ExitCity gameobject not found");
  }
  ApplyDayNight();
}

qm::ActivationWork CityGenerator::HighwayWork(Transform* exit) {
  const Vector3 P = exit->position();
  const Vector3 F = exit->forward();
  const Vector3 R = exit->right();
  const int variant = static_cast<int>(qm::Random::Range(1.0f, 10.0f)) - 2;
  struct Piece {
    PieceSet* set;
    Vector3 at;
    float yaw;
  };
  // The satellite's place from the exit (metres, world axes) and the road pieces towards it:
  // curves of 300 m and straights or bends of 400 m, one after the other.
  Vector3 offset;
  std::vector<Piece> pieces;
  switch (variant) {
    case 0:
      offset = {-700, 0, -1316};
      pieces = {{&right300, P, 0}, {&left300, P + F * 300 + R * 300, 90}, {&forwardRight400, P + F * 600 + R * 600, 0}};
      break;
    case 1:
      offset = {500, 0, -1316};
      pieces = {{&left300, P, 0}, {&right300, P + F * 300 - R * 300, 270}, {&forwardRight400, P + F * 600 - R * 600, 0}};
      break;
    case 2:
      offset = {700, 0, -1316};
      pieces = {{&left300, P, 0}, {&right300, P + F * 300 - R * 300, 270}, {&forwardLeft400, P + F * 600 - R * 600, 0}};
      break;
    case 3:
      offset = {-100, 0, -1516};
      pieces = {{&forwardRight400, P, 0},
                {&forwardRight400, P + F * 400 + R * 100, 0},
                {&forwardLeft400, P + F * 800 + R * 200, 0}};
      break;
    case 4:
      offset = {200, 0, -1516};
      pieces = {{&forward400, P, 0}, {&forwardLeft400, P + F * 400, 0}, {&forwardLeft400, P + F * 800 - R * 100, 0}};
      break;
    case 5:
      offset = {-300, 0, -1516};
      pieces = {{&forwardRight400, P, 0},
                {&forwardRight400, P + F * 400 + R * 100, 0},
                {&forwardRight400, P + F * 800 + R * 200, 0}};
      break;
    case 6:
      offset = {0, 0, -1516};
      pieces = {{&forward400, P, 0}, {&forward400, P + F * 400, 0}, {&forward400, P + F * 800, 0}};
      break;
    default:
      offset = {-500, 0, -1316};
      pieces = {{&right300, P, 0}, {&left300, P + F * 300 + R * 300, 90}, {&forwardLeft400, P + F * 600 + R * 600, 0}};
      break;
  }
  // Satellite first: a size-1 build appended to this city.
  const Vector3 at = P + offset;
  for (qm::ActivationWork w = NetworkWork(1, true, at); w.Resume();) co_await qm::ActivationWork::Break();
  if (!miniBorderWithExitOfCity.empty()) PlaceRandom(miniBorderWithExitOfCity, at, 180);
  else PlaceRandom(miniBorder, at, 0);  // at the satellite, where it closes that block
  co_await qm::ActivationWork::Break();
  for (const Piece& p : pieces) {
    PlaceRandom(*p.set, p.at, p.yaw);
    co_await qm::ActivationWork::Break();
  }
}

// ---- Building pass ------------------------------------------------------------------------

std::vector<Transform*> CityGenerator::Groups(std::string_view name) const {
  if (_scan) {
    if (name == "Marcador") return _scan->lines;
    if (name == "Blocks") return _scan->blocks;
    if (name == "SuperBlocks") return _scan->superBlocks;
    if (name == "Double") return _scan->doubles;
  }
  std::vector<Transform*> out;
  for (GameObject* go : qm::World::Current().AllObjects())
    if (go->name() == name && Alive(go->transform())) out.push_back(go->transform());
  return out;
}

CityGenerator::GroupScan CityGenerator::ScanGroups() const {
  GroupScan scan;
  for (GameObject* go : qm::World::Current().AllObjects()) {
    const std::string& n = go->name();
    std::vector<Transform*>* list = n == "Marcador"      ? &scan.lines
                                    : n == "Blocks"      ? &scan.blocks
                                    : n == "SuperBlocks" ? &scan.superBlocks
                                    : n == "Double"      ? &scan.doubles
                                                         : nullptr;
    if (list && Alive(go->transform())) list->push_back(go->transform());
  }
  return scan;
}

int CityGenerator::PickLeastUsed(const PieceSet& set, std::vector<int>& usage, int threshold, bool anyAfter200,
                                 const std::vector<bool>* rejected) const {
  if (set.empty()) return -1;
  if (usage.size() != set.size()) usage.assign(set.size(), 0);
  for (int n = 1;; ++n) {
    const int idx = RandomIndex(set.size());
    if (rejected) {
      // Pieces unusable for collider lots are skipped, for a bounded number of draws.
      if (n > kMaxRejectDraws) return -1;
      if ((*rejected)[static_cast<std::size_t>(idx)]) continue;
    }
    const int u = usage[static_cast<std::size_t>(idx)];
    if (u == 0 || (n > threshold && u < 2) || (n > kUsedTwiceDraws && u < 3) ||
        (n > kUsedThriceDraws && (n > kAcceptAllDraws || u < 4)) || (anyAfter200 && n > kUsedThriceDraws))
      return idx;
  }
}

Transform* CityGenerator::MakeLot(Transform* parent, const std::string& name, Vector3 localPos, float yaw) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->SetLocalPosition(localPos);
  go->transform()->SetLocalRotation(Quaternion::Euler(0, yaw, 0));
  return go->transform();
}

GameObject* CityGenerator::PlaceBuilding(const GameObject* piece, Transform* lot, Vector3 localPos, float yaw) {
  GameObject* go = qm::Instantiate(piece, lot);
  go->transform()->SetLocalPosition(localPos);
  go->transform()->SetLocalRotation(Quaternion::Euler(0, yaw, 0));
  ++_buildingCount;
  return go;
}

void CityGenerator::GenerateAllBuildings(bool withDownTown, float downTownSize) {
  BuildingPass(withDownTown, downTownSize).Finish();
}

qm::ActivationWork CityGenerator::BuildingPass(bool withDownTown, float downTownSize) {
  _withDownTown = withDownTown;
  _downTownSize = downTownSize;
  if (_withDownTown) {
    const std::vector<Transform*> groups = Groups("Marcador");
    if (groups.size() == 1) _downTownCenter = groups[0]->position();
    else if (groups.size() > 1) {
      const int i = qm::Random::Range(1, static_cast<int>(groups.size()) - 1);
      _downTownCenter = groups[static_cast<std::size_t>(i)]->position();
    }
    // With no group at all the previous centre stays.
    if (GameObject* preferred = GameObject::Find("DownTownPosition"))
      if (qm::Random::Range(1, 10) <= kPreferredCentreInNine) _downTownCenter = preferred->transform()->position();
  }
  _usageBB.assign(BB.size(), 0);
  _usageBC.assign(BC.size(), 0);
  _usageBR.assign(BR.size(), 0);
  _usageEB.assign(EB.size(), 0);
  _usageEC.assign(EC.size(), 0);
  _usageMB.assign(MB.size(), 0);
  _usageBK.assign(BK.size(), 0);
  _usageSB.assign(SB.size(), 0);
  _usageBBS.assign(BBS.size(), 0);
  _usageBCS.assign(BCS.size(), 0);
  _rejectEB.assign(EB.size(), false);
  _rejectEC.assign(EC.size(), false);
  _brBuildingCount = 0;
  _sizes.clear();
  DestroyBuildings();
  // The fills make lots of their own ("E", measured names) but no object named like a lot
  // group, and building pieces carry none: one scan after the old buildings went serves
  // every step of the pass.
  _scan = ScanGroups();
  _buildingCount = 0;
  for (qm::ActivationWork w = SuperBlocksWork(); w.Resume();) co_await qm::ActivationWork::Break();
  for (qm::ActivationWork w = BlocksWork(); w.Resume();) co_await qm::ActivationWork::Break();
  for (qm::ActivationWork w = LinesWork(); w.Resume();) co_await qm::ActivationWork::Break();
  for (qm::ActivationWork w = DoublesWork(); w.Resume();) co_await qm::ActivationWork::Break();
  _scan.reset();
  qm::Log::Info(std::to_string(_buildingCount) + " buildings were created");
  ApplyDayNight();
}

void CityGenerator::DestroyBuildings() {
  const GroupScan scan = ScanGroups();
  for (const auto* groups : {&scan.lines, &scan.blocks, &scan.superBlocks, &scan.doubles})
    for (Transform* g : *groups)
      for (Transform* lot : g->children())
        for (auto it = lot->children().rbegin(); it != lot->children().rend(); ++it) qm::Destroy((*it)->gameObject());
}

void CityGenerator::CreateBuildingsInSuperBlocks() { SuperBlocksWork().Finish(); }
void CityGenerator::CreateBuildingsInBlocks() { BlocksWork().Finish(); }
void CityGenerator::CreateBuildingsInLines() { LinesWork().Finish(); }
void CityGenerator::CreateBuildingsInDoubles() { DoublesWork().Finish(); }

qm::ActivationWork CityGenerator::SuperBlocksWork() {
  for (Transform* g : Groups("SuperBlocks"))
    for (Transform* lot : std::vector<Transform*>(g->children())) {
      const int idx = PickLeastUsed(SB, _usageSB, kDownTownDraws, false);
      if (idx < 0) co_return;
      const GameObject* piece = SB[static_cast<std::size_t>(idx)].get();
      if (!piece) continue;
      ++_usageSB[static_cast<std::size_t>(idx)];
      PlaceBuilding(piece, lot, {}, 0);
      co_await qm::ActivationWork::Break();
    }
}

qm::ActivationWork CityGenerator::BlocksWork() {
  for (Transform* g : Groups("Blocks"))
    for (Transform* lot : std::vector<Transform*>(g->children())) {
      if (qm::Random::Range(0, 20) > kCornersAtMostOf20 && !BK.empty()) {
        const int idx = PickLeastUsed(BK, _usageBK, kDownTownDraws, false);
        const GameObject* piece = BK[static_cast<std::size_t>(idx)].get();
        if (!piece) continue;
        ++_usageBK[static_cast<std::size_t>(idx)];
        PlaceBuilding(piece, lot, {}, 0);
        co_await qm::ActivationWork::Break();
        continue;
      }
      struct Corner {
        Vector3 at;
        float yaw;
      };
      // The block's four corner lots, each turned to face its two streets.
      constexpr float L = kCornerLotM;
      static constexpr Corner kCorners[] = {{{-L, 0, -L}, 180}, {{-L, 0, L}, 270}, {{L, 0, L}, 0}, {{L, 0, -L}, 90}};
      for (const Corner& c : kCorners) CreateBuildingsInCorners(MakeLot(lot, "E", c.at, c.yaw), false);
      co_await qm::ActivationWork::Break();
    }
}

qm::ActivationWork CityGenerator::LinesWork() {
  for (Transform* g : Groups("Marcador")) {
    _useBRLine = _brBuildingCount < kMaxBrBuildings &&
                 Vector3::Distance(g->position(), _downTownCenter) > kBrLineMinDistanceM &&
                 qm::Random::Range(0, 100) < kBrLineChancePercent;
    for (Transform* lot : std::vector<Transform*>(g->children())) {
      const std::string& name = lot->gameObject()->name();
      if (name == "E") CreateBuildingsInCorners(lot, false);
      else if (name == "EL") {
        for (int attempt = 0; attempt < kColliderCornerAttempts; ++attempt)
          if (CreateBuildingsInCorners(lot, true)) break;
      } else if (!name.empty() && name.front() == 'S')
        FillLine(lot, ParseLotNumber(std::string_view(name).substr(1)), LineKind::S);
      else FillLine(lot, ParseLotNumber(name), LineKind::Plain);
      co_await qm::ActivationWork::Break();
    }
    _useBRLine = false;
  }
}

qm::ActivationWork CityGenerator::DoublesWork() {
  for (Transform* g : Groups("Double"))
    for (Transform* lot : std::vector<Transform*>(g->children())) {
      FillDouble(lot, ParseLotNumber(lot->gameObject()->name()));
      co_await qm::ActivationWork::Break();
    }
}

void CityGenerator::FillLine(Transform* lot, float length, LineKind kind) {
  const bool downtown = IsDownTown(lot->position());
  PieceSet* set = nullptr;
  std::vector<int>* usage = nullptr;
  const char* warn = nullptr;  // sets whose pieces without width are reported
  int threshold = kLeastUsedDraws;
  if (kind == LineKind::S) {
    set = downtown ? &BCS : &BBS;
    usage = downtown ? &_usageBCS : &_usageBBS;
    threshold = kDownTownDraws;
  } else if (kind == LineKind::Middle) {
    set = &MB;
    usage = &_usageMB;
    warn = "Error: MB: ";
  } else if (downtown) {
    set = &BC;
    usage = &_usageBC;
    threshold = kDownTownDraws;
  } else if (_useBRLine) {
    set = &BR;
    usage = &_usageBR;
    warn = "Error: BR: ";
  } else {
    set = &BB;
    usage = &_usageBB;
    warn = "Error: BB: ";
  }
  if (set->empty()) return;

  struct Placed {
    GameObject* go;
    float width;
  };
  std::vector<Placed> placed;
  float s = 0;
  for (int count = 0; count < kMaxLineBuildings; ++count) {
    if (s > length - kLineSlackM) break;
    int chosen = -1;
    float w = 0;
    for (int choice = 0; choice < kMaxChoicesPerBuilding; ++choice) {
      const int idx = PickLeastUsed(*set, *usage, threshold, kind == LineKind::Middle);
      const GameObject* piece = (*set)[static_cast<std::size_t>(idx)].get();
      w = MeasuredSize(piece).x;
      if (w <= 0) {
        if (warn) qm::Log::Warning(warn + std::to_string(idx));
        ++(*usage)[static_cast<std::size_t>(idx)];
        continue;
      }
      if (s + w <= length + kLineSlackM) {
        chosen = idx;
        break;
      }
    }
    if (chosen < 0) break;
    if (set == &BR) ++_brBuildingCount;
    ++(*usage)[static_cast<std::size_t>(chosen)];
    GameObject* go = PlaceBuilding((*set)[static_cast<std::size_t>(chosen)].get(), lot, {0, 0, s + w / 2}, 90);
    if (kind == LineKind::Middle) go->SetName("building");
    placed.push_back({go, w});
    s += w;
    if (s > length - kLineFullM) break;
  }
  if (placed.empty()) return;

  // Share the gap (possibly negative) among the placed buildings.
  const float g = length - s;
  const float n = static_cast<float>(placed.size());
  if (g != 0) {
    float z = 0;
    for (const Placed& p : placed) {
      Vector3 lp = p.go->transform()->localPosition();
      lp.z = z + (g / n + p.width) / 2;
      p.go->transform()->SetLocalPosition(lp);
      StretchLocal(p.go->transform(), 0, g / (n * p.width) + 1);
      z += g / n + p.width;
    }
  }

  if (kind != LineKind::S) return;
  // Set each building onto the ground below its front.
  for (const Placed& p : placed) {
    Transform* t = p.go->transform();
    const float half = p.width * (g / (n * p.width) + 1) / 2;
    const Vector3 top = t->position() + t->forward() * kGroundProbeAheadM + Vector3::up() * kGroundProbeUpM;
    float nearest = kGroundProbeUpM;
    for (float side : {-1.0f, 1.0f}) {
      qm::RaycastHit hit;
      if (qm::Physics::Raycast(top + t->right() * (half * side), Vector3::down(), hit, 2 * kGroundProbeUpM))
        nearest = std::min(nearest, hit.distance);
    }
    Vector3 lp = t->localPosition();
    lp.y += kGroundProbeUpM - nearest;
    t->SetLocalPosition(lp);
  }
}

bool CityGenerator::CreateBuildingsInCorners(Transform* lot, bool needsCollider) {
  const bool downtown = IsDownTown(lot->position());
  PieceSet& set = downtown ? EC : EB;
  std::vector<int>& usage = downtown ? _usageEC : _usageEB;
  std::vector<bool>& reject = downtown ? _rejectEC : _rejectEB;
  if (set.empty()) return false;
  if (reject.size() != set.size()) reject.assign(set.size(), false);
  int chosen = -1;
  float b = 0;
  for (int attempt = 0; attempt < kCornerAttempts && chosen < 0; ++attempt) {
    const int idx = PickLeastUsed(set, usage, kLeastUsedDraws, false, needsCollider ? &reject : nullptr);
    if (idx < 0) return false;
    b = MeasuredSize(set[static_cast<std::size_t>(idx)].get()).x;
    if (b <= 0) {
      qm::Log::Warning(std::string(downtown ? "Error: EC: " : "Error: EB: ") + std::to_string(idx));
      usage[static_cast<std::size_t>(idx)] = kUsedUp;
      return false;
    }
    if (b <= kCornerFitM) {
      chosen = idx;
      ++usage[static_cast<std::size_t>(idx)];
    }
  }
  if (chosen < 0) return false;  // nothing narrow enough: the corner stays empty

  const GameObject* piece = set[static_cast<std::size_t>(chosen)].get();
  GameObject* go = qm::Instantiate(piece, lot);
  if (needsCollider && !HasCornerCollider(go)) {
    reject[static_cast<std::size_t>(chosen)] = true;
    --usage[static_cast<std::size_t>(chosen)];
    qm::Destroy(go);
    go->SetActive(false);
    return false;
  }
  go->transform()->SetLocalPosition({-b / 2, 0, 0});
  go->transform()->SetLocalRotation(Quaternion::identity());
  ++_buildingCount;

  const float d = MeasuredSize(piece).z;
  const float L = kCornerLotM;
  if (d < kCornerLineBelowM) {
    Transform* behind = MakeLot(lot, "Marcador", {0, 0, -L}, 0);
    behind->gameObject()->SetName(qm::Strings::FromFloat(L - d));
    FillLine(behind, L - d, LineKind::Plain);
  } else if (d > 0) {
    StretchLocal(go->transform(), 2, (L - d) / d + 1);
  }
  if (b < kCornerLineBelowM) {
    Transform* beside = MakeLot(lot, "Marcador", {-b, 0, 0}, 270);
    beside->gameObject()->SetName(qm::Strings::FromFloat(L - b));
    FillLine(beside, L - b, LineKind::Plain);
  } else {
    StretchLocal(go->transform(), 0, (L - b) / b + 1);
  }
  return true;
}

void CityGenerator::FillDouble(Transform* lot, float c) {
  if (qm::Random::Range(0, 10) < 5) {  // half of the double lots
    if (DC.empty()) return;
    // Two deep buildings back to back, a middle line between them.
    const GameObject* front = nullptr;
    float f = 0;
    for (int draw = 0; draw < kDoubleDraws && !front; ++draw) {
      const GameObject* p = DC[static_cast<std::size_t>(RandomIndex(DC.size()))].get();
      const float depth = MeasuredSize(p).z;
      if (p && depth > 0 && depth <= c / 2) {
        front = p;
        f = depth;
      }
    }
    if (!front) return;  // no piece shallow enough: the lot stays empty
    const GameObject* back = nullptr;
    float h = 0;
    for (int draw = 0; draw < kDoubleDraws && !back; ++draw) {
      const GameObject* p = DC[static_cast<std::size_t>(RandomIndex(DC.size()))].get();
      const float depth = MeasuredSize(p).z;
      if (p && depth > 0 && depth <= c - (f + kDoubleMiddleMinM)) {
        back = p;
        h = depth;
      }
    }
    PlaceBuilding(front, lot, {}, 0);
    if (!back) return;
    PlaceBuilding(back, lot, {0, 0, -c}, 180);
    const float middle = c - f - h;
    Transform* line = MakeLot(lot, "Marcador", {0, 0, -(c - h)}, 0);
    line->gameObject()->SetName(qm::Strings::FromFloat(middle));
    FillLine(line, middle, LineKind::Middle);
    return;
  }
  // A ring of smaller buildings around the lot.
  Transform* ring = MakeLot(lot, "Marcador", {}, 0);
  struct Corner {
    Vector3 at;
    float yaw;
  };
  const float L = kCornerLotM;
  const Corner corners[] = {{{L, 0, -c}, 90}, {{L, 0, 0}, 0}, {{-L, 0, 0}, 270}, {{-L, 0, -c}, 180}};
  for (const Corner& k : corners) CreateBuildingsInCorners(MakeLot(ring, "E", k.at, k.yaw), false);
  const float side = c - kRingCornersM;  // each long side between its two corner lots
  const std::string name = qm::Strings::FromFloat(side);
  FillLine(MakeLot(ring, name, {-L, kRingLineLiftM, -L}, 180), side, LineKind::Plain);
  FillLine(MakeLot(ring, name, {L, kRingLineLiftM, -(c - L)}, 0), side, LineKind::Plain);
}

QM_REGISTER_COMPONENT(CityGenerator);

}  // namespace Gridwell
