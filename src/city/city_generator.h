#pragma once
// Builds a city from ready-made pieces in two passes.
//
// Road pass: road blocks (600 x 300 each in their own frame) on a fixed grid per city size
// (1 to 4), closed by a border piece; optionally a border with a highway exit ("ExitCity")
// that leads over a few highway pieces to a size-1 satellite city.
// Building pass: fills the lot markers that the road blocks carry ("Marcador", "Blocks",
// "SuperBlocks", "Double" groups; lots are their direct children) with building pieces,
// measured by their root mesh bounds (width along x, depth along z, metres), stretched so
// that every lot is filled exactly, with downtown sets near a chosen centre and a least-used
// rule that spreads variety.
//
// Building pieces are authored with their origin at the middle of their street front, the
// footprint running from z = -depth to 0 and x = -width/2 to width/2 (the front faces +z).
// Line lots run along their own +z from 0 to their length, with the street on their +x side.
//
// The city is built under one object "City-Maker"; it is created as a child of this
// component's object so that a mode group that carries the generator moves the whole city.

#include <string>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/validation.h"
#include "platform/scene/scene_manager.h"

namespace qm {
class GameObject;
class Transform;
}  // namespace qm

namespace Gridwell {

class CityGenerator final : public qm::Behaviour {
  QM_COMPONENT(CityGenerator)

 public:
  // A piece set may be empty (its step places nothing) but may not hold holes.
  // (The five sets no step draws from are not checked.)
  void Validate(qm::ContentProblems& p) const override {
    static constexpr std::pair<std::string_view, PieceSet CityGenerator::*> kDrawnSets[] = {
        {"largeBlocks", &CityGenerator::largeBlocks},
        {"bigLargeBlocks", &CityGenerator::bigLargeBlocks},
        {"miniBorder", &CityGenerator::miniBorder},
        {"smallBorder", &CityGenerator::smallBorder},
        {"mediumBorder", &CityGenerator::mediumBorder},
        {"largeBorder", &CityGenerator::largeBorder},
        {"miniBorderFlat", &CityGenerator::miniBorderFlat},
        {"smallBorderFlat", &CityGenerator::smallBorderFlat},
        {"mediumBorderFlat", &CityGenerator::mediumBorderFlat},
        {"largeBorderFlat", &CityGenerator::largeBorderFlat},
        {"miniBorderWithExitOfCity", &CityGenerator::miniBorderWithExitOfCity},
        {"smallBorderWithExitOfCity", &CityGenerator::smallBorderWithExitOfCity},
        {"mediumBorderWithExitOfCity", &CityGenerator::mediumBorderWithExitOfCity},
        {"largeBorderWithExitOfCity", &CityGenerator::largeBorderWithExitOfCity},
        {"forward400", &CityGenerator::forward400},
        {"forwardLeft400", &CityGenerator::forwardLeft400},
        {"forwardRight400", &CityGenerator::forwardRight400},
        {"left300", &CityGenerator::left300},
        {"right300", &CityGenerator::right300},
        {"BB", &CityGenerator::BB},
        {"BC", &CityGenerator::BC},
        {"BR", &CityGenerator::BR},
        {"BBS", &CityGenerator::BBS},
        {"BCS", &CityGenerator::BCS},
        {"EB", &CityGenerator::EB},
        {"EC", &CityGenerator::EC},
        {"BK", &CityGenerator::BK},
        {"SB", &CityGenerator::SB},
        {"DC", &CityGenerator::DC},
        {"MB", &CityGenerator::MB},
    };
    for (const auto& [field, set] : kDrawnSets) p.RequireAll(field, this->*set, true);
  }
  using PieceSet = std::vector<qm::Ref<qm::GameObject>>;

  // Road pieces.
  PieceSet largeBlocks, bigLargeBlocks;
  PieceSet miniBorder, smallBorder, mediumBorder, largeBorder;
  PieceSet miniBorderFlat, smallBorderFlat, mediumBorderFlat, largeBorderFlat;
  PieceSet miniBorderWithExitOfCity, smallBorderWithExitOfCity, mediumBorderWithExitOfCity,
      largeBorderWithExitOfCity;
  PieceSet forward400, forwardLeft400, forwardRight400, left300, right300;
  // Declared for content that has them; no step draws from these.
  PieceSet forward50, forward100, forward300, left200, right200;
  // Building pieces.
  PieceSet BB, BC, BR, BBS, BCS, EB, EC, BK, SB, DC, MB;

  // Run both passes when the component wakes (a mode group that carries a city of its own):
  // road pass of `_startSize` with `_startWithExit`, then the building pass with downtown.
  // Off by default: a generator placed for tools and buttons waits to be asked.
  bool _generateOnAwake = false;
  int _startSize = 4;
  bool _startWithExit = true;
  bool _startFlatBorder = false;

  // Road pass: size 1 to 4; other sizes build nothing (only the day/night look is applied).
  void GenerateCity(int size, bool withExit, bool flatBorder);
  // Destroys "City-Maker" (this generator's, or the first found by name).
  void ClearCity();
  // Building pass: removes the buildings of the previous pass first.
  void GenerateAllBuildings(bool withDownTown, float downTownSize);
  void DestroyBuildings();
  void CreateBuildingsInSuperBlocks();
  void CreateBuildingsInBlocks();
  void CreateBuildingsInLines();
  void CreateBuildingsInDoubles();
  // Corner fill of one 36 x 36 corner lot; false when nothing could be placed.
  bool CreateBuildingsInCorners(qm::Transform* lot, bool needsCollider);

  // A lot name read as a number: whole and fraction parts split at ".", "S" prefix allowed
  // by the caller's stripping. Text that is no number reads as 0.
  static float ParseLotNumber(std::string_view name);
  // Width (x), height (y) and depth (z) of a piece from the mesh at its root, with its scale;
  // zero (and the mesh error logged) for a piece without a mesh renderer at its root.
  static qm::Vector3 PieceSize(const qm::GameObject* piece);

  qm::GameObject* cityRoot() const;
  float downTownRadius() const { return _downTownRadius; }
  qm::Vector3 downTownCenter() const { return _downTownCenter; }
  int buildingCount() const { return _buildingCount; }
  int brBuildingCount() const { return _brBuildingCount; }
  // Whether a lot at this world position uses the downtown sets.
  bool IsDownTown(qm::Vector3 position) const;

  void Awake() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("largeBlocks", largeBlocks);
    v.Field("bigLargeBlocks", bigLargeBlocks);
    v.Field("miniBorder", miniBorder);
    v.Field("smallBorder", smallBorder);
    v.Field("mediumBorder", mediumBorder);
    v.Field("largeBorder", largeBorder);
    v.Field("miniBorderFlat", miniBorderFlat);
    v.Field("smallBorderFlat", smallBorderFlat);
    v.Field("mediumBorderFlat", mediumBorderFlat);
    v.Field("largeBorderFlat", largeBorderFlat);
    v.Field("miniBorderWithExitOfCity", miniBorderWithExitOfCity);
    v.Field("smallBorderWithExitOfCity", smallBorderWithExitOfCity);
    v.Field("mediumBorderWithExitOfCity", mediumBorderWithExitOfCity);
    v.Field("largeBorderWithExitOfCity", largeBorderWithExitOfCity);
    v.Field("forward400", forward400);
    v.Field("forwardLeft400", forwardLeft400);
    v.Field("forwardRight400", forwardRight400);
    v.Field("left300", left300);
    v.Field("right300", right300);
    v.Field("forward50", forward50);
    v.Field("forward100", forward100);
    v.Field("forward300", forward300);
    v.Field("left200", left200);
    v.Field("right200", right200);
    v.Field("BB", BB);
    v.Field("BC", BC);
    v.Field("BR", BR);
    v.Field("BBS", BBS);
    v.Field("BCS", BCS);
    v.Field("EB", EB);
    v.Field("EC", EC);
    v.Field("BK", BK);
    v.Field("SB", SB);
    v.Field("DC", DC);
    v.Field("MB", MB);
    v.Field("_generateOnAwake", _generateOnAwake);
    v.Field("_startSize", _startSize);
    v.Field("_startWithExit", _startWithExit);
    v.Field("_startFlatBorder", _startFlatBorder);
    v.Field("_downTownRadius", _downTownRadius);
    v.Field("_withDownTown", _withDownTown);
    v.Field("_downTownSize", _downTownSize);
    v.Method("GenerateCity", &CityGenerator::GenerateCityDefault);
    v.Method("ClearCity", &CityGenerator::ClearCity);
    v.Method("DestroyBuildings", &CityGenerator::DestroyBuildings);
  }

 private:
  enum class LineKind { Plain, S, Middle };
  struct Usage {
    std::vector<int> counts;
    void Reset(std::size_t n) { counts.assign(n, 0); }
  };

  void GenerateCityDefault(int size) { GenerateCity(size, false, false); }
  // The passes as work with break points between pieces and lots (see qm::ActivationWork): run
  // to the end by the public operations, a slice at a time by a scene waking in slices.
  qm::ActivationWork GenerateOnAwake();
  qm::ActivationWork RoadPass(int size, bool withExit, bool flatBorder);
  qm::ActivationWork NetworkWork(int size, bool append, qm::Vector3 offset);
  qm::ActivationWork HighwayWork(qm::Transform* exit);
  qm::ActivationWork BuildingPass(bool withDownTown, float downTownSize);
  qm::ActivationWork SuperBlocksWork();
  qm::ActivationWork BlocksWork();
  qm::ActivationWork LinesWork();
  qm::ActivationWork DoublesWork();
  void BuildNetwork(int size, bool append, qm::Vector3 offset);
  qm::GameObject* PlaceBlock(PieceSet& set, std::vector<bool>& used, qm::Vector3 localPos, float yaw);
  qm::GameObject* PlaceRandom(const PieceSet& set, qm::Vector3 worldPos, float yaw);
  void ApplyDayNight();

  // Least-used pick over `set`; -1 for an empty set, or when `rejected` (pieces flagged there
  // are never taken) leaves nothing within kMaxRejectDraws draws.
  int PickLeastUsed(const PieceSet& set, std::vector<int>& usage, int threshold, bool anyAfter200,
                    const std::vector<bool>* rejected = nullptr) const;
  void FillLine(qm::Transform* lot, float length, LineKind kind);
  void FillDouble(qm::Transform* lot, float depth);
  qm::Transform* MakeLot(qm::Transform* parent, const std::string& name, qm::Vector3 localPos, float yaw);
  qm::GameObject* PlaceBuilding(const qm::GameObject* piece, qm::Transform* lot, qm::Vector3 localPos, float yaw);
  // PieceSize of a piece, kept for the building pass.
  qm::Vector3 MeasuredSize(const qm::GameObject* piece);
  std::unordered_map<const qm::GameObject*, qm::Vector3> _sizes;
  // Lot groups by name, live and not being destroyed, in creation order.
  std::vector<qm::Transform*> Groups(std::string_view name) const;
  // The four kinds of lot group in one walk over the scene.
  struct GroupScan {
    std::vector<qm::Transform*> lines, blocks, superBlocks, doubles;  // "Marcador", ...
  };
  GroupScan ScanGroups() const;
  std::optional<GroupScan> _scan;  // during a building pass: what Groups answers

  qm::Ref<qm::GameObject> _cityRoot;
  float _downTownRadius = 300.0f;
  bool _withDownTown = true;
  float _downTownSize = 100.0f;
  qm::Vector3 _downTownCenter;
  int _buildingCount = 0;
  int _brBuildingCount = 0;
  bool _useBRLine = false;
  std::vector<int> _usageBB, _usageBC, _usageBR, _usageEB, _usageEC, _usageMB, _usageBK, _usageSB, _usageBBS,
      _usageBCS;
  // Corner pieces found unusable where a corner needs a collider (no corner collider inside).
  std::vector<bool> _rejectEB, _rejectEC;
  std::vector<bool> _usedLarge, _usedBigLarge;
};

}  // namespace Gridwell
