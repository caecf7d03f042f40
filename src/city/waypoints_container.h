#pragma once
// The lane graph of the city: every road piece carries one or more GridwellWaypointsContainer
// objects, each a road centre line with one lane per driving direction (two "sides").
//
// ============================================================================================
// SCENE DATA FORMAT (what road pieces and the city generator write)
// ============================================================================================
//
//   { "id": "lanesNS", "name": "Lanes",
//     "transform": { ... },                    // anywhere under the road piece
//     "components": [ { "type": "GridwellWaypointsContainer",
//                       "fields": { "laneOffset": 1.75 } } ],   // every field optional
//     "children": [                            // THE LANE POINTS, in child order
//       { "id": "lanesNS_0", "transform": { "position": [0, 0, -20] } },
//       { "id": "lanesNS_1", "transform": { "position": [0, 0,  20] } } ] }
//
// - The lane points are the container's direct children, in child order; only their positions
//   count (local to the container, so the piece can be moved and turned as a whole). They lie
//   on the road's centre line AT THE ROAD SURFACE (y = the asphalt): a car's origin sits on the
//   ground, so a car placed at a lane point stands on its wheels. At least two points; a
//   container with no children is removed by the traffic system, one with a single point is
//   ignored. Points of one container should be closer than about 60 m apart on curves (the
//   lane is a polyline between them); on straights any spacing works. A segment longer than
//   20 m gets one spawn point in its middle, so long straights should be one segment per
//   30-60 m.
// - Side 0 runs from the first point to the last, side 1 from the last to the first. Each side
//   lies `laneOffset` metres off the centre line: to the right of its direction of travel in
//   right-hand traffic (`rightHand` 1), to the left in left-hand traffic (`rightHand` 0).
//   `rightHand` is set by the traffic system from its driving side; it need not be authored.
// - Fields: `laneOffset` (float m, default 1.75: half of a 3.5 m lane), `oneway` (bool: one
//   lane only, on the centre line; its direction follows the driving side as the traffic system
//   says), `doubleLine` (bool, with `oneway`: two lanes in the point order, side 0 right and
//   side 1 left of the centre line), `bloked` (bool: cars drive on it but are never placed on
//   it), `closeJoin` (float m, default 3: lane ends this close to a lane start continue into
//   it; pieces placed edge to edge by the generator join this way), `junctionJoin` (float m,
//   default 30: a lane end with no close continuation looks this far for lane starts ahead of
//   it, which is how junctions join their arms; cars cross between them on a smooth curve).
// - Junctions: a junction piece carries one short container per arm, from the edge of the
//   junction box (first point) to the piece's edge (last point), so side 0 leaves the junction
//   and side 1 arrives at it. Traffic lights (TrafficLight) stand on the piece; the BoxCollider
//   trigger of each post's StopCollider object lies across the lanes that arrive at that arm,
//   just before the junction box. A car stops before a stop volume its lane passes through
//   (tested 1 m above the lane points, at the height of a car's body, so a volume may stand on
//   a kerb) while that volume's object is active (red, yellow, pedestrians). A street may also
//   run straight through a junction centre to the next one; its cars then go straight on.
//
// Positions and rotations returned here are world space; sides and node indices are as above
// (node 0 is the start of that side's lane).

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace Gridwell {

class GridwellWaypointsContainer;
class TrafficLight;

// Lane-start table shared by the traffic system and every container: two rows per container,
// row 2k for side 0 and row 2k+1 for side 1 of container k.
struct WpData {
  std::vector<bool> tsActive;
  std::vector<qm::Vector3> tf01;  // the lane's first point
  std::vector<qm::Ref<GridwellWaypointsContainer>> tsParent;
  std::vector<bool> tsOneway;
  std::vector<bool> tsOnewayDoubleLine;
  std::vector<int> tsSide;
  void Clear();
  int rows() const { return static_cast<int>(tsActive.size()); }
  // The active rows whose lane start may lie within `radius` metres of `p`, in row order: every
  // row within that distance and possibly a few more (callers test the distance themselves).
  // Lanes join within tens of metres while a city has thousands of them, so the rows are kept
  // in a grid over the ground plane, built on first use after the table was filled.
  void RowsNear(qm::Vector3 p, float radius, std::vector<int>& out) const;

 private:
  static constexpr float kCell = 32.0f;  // m
  // Beyond this (or not finite) a coordinate gets no cell: such rows are always candidates,
  // and a query point or radius out of range gets every row.
  static constexpr float kGridReach = 1.0e8f;
  void BuildIndex() const;
  mutable std::vector<std::pair<std::int64_t, int>> cells_;  // (cell key, row), sorted
  mutable std::vector<int> outside_;                          // active rows with no cell
  mutable int indexedRows_ = -1;                              // rows() when built; -1: stale
};

// A lane: one side of one container.
struct LaneRef {
  GridwellWaypointsContainer* way = nullptr;
  int side = 0;
  bool operator==(const LaneRef&) const = default;
};

// A stop volume that one side's lane passes through: where the lane enters it (metres along
// the lane from node 0) and the post whose StopCollider it is.
struct LaneStop {
  float along = 0;
  qm::Ref<qm::GameObject> volume;
};

class GridwellWaypointsContainer final : public qm::Component {
  QM_COMPONENT(GridwellWaypointsContainer)

 public:
  float laneOffset = 1.75f;
  bool oneway = false;
  bool doubleLine = false;
  bool bloked = false;
  int rightHand = 1;
  float closeJoin = 3.0f;
  float junctionJoin = 30.0f;

  // Runtime (not scene data): the lane points gathered by GetWaypoints (centre line, world),
  // the shared lane-start table, and the lanes each side continues into.
  std::vector<qm::Vector3> waypoints;
  WpData* wpData = nullptr;

  int count() const { return static_cast<int>(waypoints.size()); }
  // Whether a side carries traffic (a one-way container without double line has one lane,
  // chosen by the driving side: side 1 in right-hand traffic, side 0 in left-hand).
  bool SideUsed(int side) const;
  // Position of lane point `index` of `side`, moved `offset` metres further to the right of the
  // direction of travel. Indices outside the lane are clamped to it.
  qm::Vector3 Node(int side, int index, float offset = 0.0f) const;
  // The point `distance` metres further along the side's lane from point `node` (beyond the
  // last point it continues along the last segment).
  qm::Vector3 AvanceNode(int side, int node, float distance) const;
  // Orientation of the lane at point `node` (towards the next point; at the last point, the
  // direction of the last segment).
  qm::Quaternion NodeRotation(int side, int node) const;
  // Unit direction of travel of the segment from `node` to `node` + 1 (the last segment's at
  // the end).
  qm::Vector3 NodeDirection(int side, int node) const;
  // Metres along the side's lane from node 0 to point `node`.
  float NodeDistance(int side, int node) const;
  float Length(int side) const { return NodeDistance(side, count() - 1); }

  // Forgets the lane points and the joins.
  void ResetWay();
  // Reads the lane points from the children (world positions) and measures the lanes.
  void GetWaypoints();
  // Joins each lane end to lane starts within `closeJoin` (continuations across pieces).
  void NextWaysCloseOnly();
  // Joins each lane end that has no close continuation to the lane starts ahead of it within
  // `junctionJoin` (the ways out of a junction), never back onto its own road.
  void NextWays();
  // Applies the driving side: 0 right-hand traffic, anything else left-hand.
  void InvertNodesDirection(int hand);

  // The lanes `side` continues into (filled by the two joins above).
  const std::vector<LaneRef>& Next(int side) const { return next_[side & 1]; }
  // Stop volumes along the side's lane, nearest the start first (filled by the traffic system).
  const std::vector<LaneStop>& Stops(int side) const { return stops_[side & 1]; }
  void SetStops(int side, std::vector<LaneStop> stops) { stops_[side & 1] = std::move(stops); }

  template <class V>
  void Reflect(V& v) {
    v.Field("laneOffset", laneOffset);
    v.Field("oneway", oneway);
    v.Field("doubleLine", doubleLine);
    v.Field("bloked", bloked);
    v.Field("rightHand", rightHand);
    v.Field("closeJoin", closeJoin);
    v.Field("junctionJoin", junctionJoin);
    v.Method("ResetWay", &GridwellWaypointsContainer::ResetWay);
    v.Method("GetWaypoints", &GridwellWaypointsContainer::GetWaypoints);
    v.Method("NextWays", &GridwellWaypointsContainer::NextWays);
    v.Method("NextWaysCloseOnly", &GridwellWaypointsContainer::NextWaysCloseOnly);
    v.Method("InvertNodesDirection", &GridwellWaypointsContainer::InvertNodesDirection);
  }

 private:
  // Rebuilds both sides' lane points from the centre line and the driving side.
  void BuildLanes();
  void Join(bool closeOnly);

  std::vector<qm::Vector3> lane_[2];  // world lane points of each side, node order
  std::vector<float> along_[2];       // metres from node 0 to each node
  std::vector<LaneRef> next_[2];
  std::vector<LaneStop> stops_[2];
};

}  // namespace Gridwell
