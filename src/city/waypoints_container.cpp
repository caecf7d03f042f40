/*
 * Turns each road centre line into two offset lanes and links lane ends to the lane starts that
 * follow them. GetWaypoints reads the centre line, and BuildLanes derives from it the lane points
 * and distances that the node queries read. Joining comes later, since it needs the neighbours'
 * lanes and a filled table behind wpData: the close pass goes first, then the junction pass fills
 * the sides still without a continuation. WpData finds nearby lane starts through a grid built on
 * demand.
 */
#include "city/waypoints_container.h"

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/transform.h"

namespace Gridwell {

using qm::Quaternion;
using qm::Vector3;

void WpData::Clear() {
  tsActive.clear();
  tf01.clear();
  tsParent.clear();
  tsOneway.clear();
  tsOnewayDoubleLine.clear();
  tsSide.clear();
  cells_.clear();
  outside_.clear();
  // The index is rebuilt only when this number differs from rows(), so a table refilled to the
  // same size without this reset would be searched through the old cells.
  indexedRows_ = -1;
}

namespace {
// Cell keys: x cell in the high half, z cell in the low half, so one x column's cells are
// one run of the sorted list.
std::int64_t CellKey(std::int64_t cx, std::int64_t cz) { return (cx << 32) + (cz + (std::int64_t{1} << 31)); }
}  // namespace

void WpData::BuildIndex() const {
  cells_.clear();
  outside_.clear();
  for (int row = 0; row < rows(); ++row) {
    if (!tsActive[static_cast<std::size_t>(row)]) continue;
    const qm::Vector3 q = tf01[static_cast<std::size_t>(row)];
    // Written as a negated test so that a NaN coordinate, for which the comparison is false, also
    // lands in outside_ and does not reach the integer casts below.
    if (!(std::fabs(q.x) <= kGridReach && std::fabs(q.z) <= kGridReach)) {
      outside_.push_back(row);
      continue;
    }
    const auto cx = static_cast<std::int64_t>(std::floor(q.x / kCell));
    const auto cz = static_cast<std::int64_t>(std::floor(q.z / kCell));
    cells_.push_back({CellKey(cx, cz), row});
  }
  std::sort(cells_.begin(), cells_.end());
  indexedRows_ = rows();
}

void WpData::RowsNear(Vector3 p, float radius, std::vector<int>& out) const {
  out.clear();
  // The distance tested is in 3D, so a row within it is within it on each ground axis; the
  // metre of margin covers rounding at the cell edges.
  const float reach = radius + 1.0f;
  if (!(std::fabs(p.x) + reach <= kGridReach && std::fabs(p.z) + reach <= kGridReach && radius >= 0.0f)) {
    for (int row = 0; row < rows(); ++row)
      if (tsActive[static_cast<std::size_t>(row)]) out.push_back(row);
    return;
  }
  if (indexedRows_ != rows()) BuildIndex();
  const auto x0 = static_cast<std::int64_t>(std::floor((p.x - reach) / kCell));
  const auto x1 = static_cast<std::int64_t>(std::floor((p.x + reach) / kCell));
  const auto z0 = static_cast<std::int64_t>(std::floor((p.z - reach) / kCell));
  const auto z1 = static_cast<std::int64_t>(std::floor((p.z + reach) / kCell));
  for (std::int64_t cx = x0; cx <= x1; ++cx) {
    // Row -1 sorts before each real row, so the search lands on the first entry at or after cell
    // z0 of this column. With p.x = 40 and radius 30, reach is 31 and x runs from 9 to 71, which
    // is columns 0 to 2.
    auto it = std::lower_bound(cells_.begin(), cells_.end(), std::pair<std::int64_t, int>{CellKey(cx, z0), -1});
    const std::int64_t last = CellKey(cx, z1);
    for (; it != cells_.end() && it->first <= last; ++it) out.push_back(it->second);
  }
  out.insert(out.end(), outside_.begin(), outside_.end());
  // The cells were visited column by column; sorting by row makes the order of the joins
  // independent of the grid.
  std::sort(out.begin(), out.end());
}

namespace {
Vector3 Flat(Vector3 v) { return Vector3{v.x, 0.0f, v.z}.normalized(); }
}  // namespace

bool GridwellWaypointsContainer::SideUsed(int side) const {
  if (count() < 2) return false;
  if (oneway && !doubleLine) return side == (rightHand != 0 ? 1 : 0);
  return true;
}

void GridwellWaypointsContainer::ResetWay() {
  waypoints.clear();
  for (int s = 0; s < 2; ++s) {
    lane_[s].clear();
    along_[s].clear();
    next_[s].clear();
    stops_[s].clear();
  }
}

void GridwellWaypointsContainer::GetWaypoints() {
  waypoints.clear();
  for (qm::Transform* child : transform()->children()) waypoints.push_back(child->position());
  BuildLanes();
}

void GridwellWaypointsContainer::InvertNodesDirection(int hand) {
  // Only the lanes are rebuilt from this. Joins and stops keep what they held, although lane
  // starts and distances may have moved, so they have to be filled after the driving side is set.
  rightHand = hand == 0 ? 1 : 0;
  BuildLanes();
}

void GridwellWaypointsContainer::BuildLanes() {
  const int n = count();
  for (int s = 0; s < 2; ++s) {
    lane_[s].assign(static_cast<std::size_t>(n), Vector3{});
    along_[s].assign(static_cast<std::size_t>(n), 0.0f);
  }
  if (n < 2) return;
  // Offset of each side from the centre line, positive to the right of the centre line's own
  // direction (first to last point). Right-hand traffic keeps side 0 on its right, side 1
  // (running the other way) on the centre line's left.
  float offset[2];
  const float hand = rightHand != 0 ? 1.0f : -1.0f;
  if (oneway && !doubleLine) {
    offset[0] = offset[1] = 0.0f;
  } else if (oneway) {
    offset[0] = laneOffset;
    offset[1] = -laneOffset;
  } else {
    offset[0] = hand * laneOffset;
    offset[1] = -hand * laneOffset;
  }
  for (int i = 0; i < n; ++i) {
    const Vector3 prev = waypoints[static_cast<std::size_t>(std::max(0, i - 1))];
    const Vector3 next = waypoints[static_cast<std::size_t>(std::min(n - 1, i + 1))];
    const Vector3 tangent = Flat(next - prev);
    Vector3 right = Vector3::Cross(Vector3::up(), tangent).normalized();
    // Keep the lane parallel to both segments at a bend (mitre), within reason.
    float scale = 1.0f;
    if (i > 0 && i < n - 1) {
      // c is the cosine between the rights of the averaged direction and of the next segment. A
      // right-angle bend with equal segments gives about 0.71, so an offset of 1.75 m grows to
      // about 2.47 m; the floor of 0.5 caps the growth at double.
      const Vector3 seg = Flat(next - waypoints[static_cast<std::size_t>(i)]);
      const float c = Vector3::Dot(right, Vector3::Cross(Vector3::up(), seg).normalized());
      scale = 1.0f / std::max(0.5f, c);
    }
    const Vector3 p = waypoints[static_cast<std::size_t>(i)];
    lane_[0][static_cast<std::size_t>(i)] = p + right * (offset[0] * scale);
    // Side 1 is stored back to front, so its node 0 lies at the last centre point and its indices
    // rise in its own direction of travel.
    lane_[1][static_cast<std::size_t>(n - 1 - i)] = p + right * (offset[1] * scale);
  }
  // A one-way double-line road runs both lanes in the point order.
  if (oneway && doubleLine) std::reverse(lane_[1].begin(), lane_[1].end());
  for (int s = 0; s < 2; ++s)
    for (int i = 1; i < n; ++i)
      along_[s][static_cast<std::size_t>(i)] =
          along_[s][static_cast<std::size_t>(i - 1)] +
          Vector3::Distance(lane_[s][static_cast<std::size_t>(i)], lane_[s][static_cast<std::size_t>(i - 1)]);
}

Vector3 GridwellWaypointsContainer::Node(int side, int index, float offset) const {
  const auto& lane = lane_[side & 1];
  if (lane.empty()) return transform()->position();
  index = std::clamp(index, 0, static_cast<int>(lane.size()) - 1);
  Vector3 p = lane[static_cast<std::size_t>(index)];
  if (offset != 0.0f) p += Vector3::Cross(Vector3::up(), Flat(NodeDirection(side, index))).normalized() * offset;
  return p;
}

Vector3 GridwellWaypointsContainer::NodeDirection(int side, int node) const {
  const auto& lane = lane_[side & 1];
  const int n = static_cast<int>(lane.size());
  if (n < 2) return transform()->forward();
  node = std::clamp(node, 0, n - 2);
  return (lane[static_cast<std::size_t>(node + 1)] - lane[static_cast<std::size_t>(node)]).normalized();
}

Vector3 GridwellWaypointsContainer::AvanceNode(int side, int node, float distance) const {
  const auto& lane = lane_[side & 1];
  const int n = static_cast<int>(lane.size());
  if (n < 2) return Node(side, node);
  node = std::clamp(node, 0, n - 1);
  Vector3 p = lane[static_cast<std::size_t>(node)];
  for (int i = node; i < n - 1 && distance > 0.0f; ++i) {
    const Vector3 q = lane[static_cast<std::size_t>(i + 1)];
    const float seg = Vector3::Distance(p, q);
    // The last segment takes whatever distance remains, even past its end. With nodes at 0, 20 and
    // 30 m, going 35 m from node 0 uses up 20, then goes 15 along the second segment, 5 m beyond
    // the lane.
    if (distance <= seg || i == n - 2) return p + (q - p).normalized() * distance;
    distance -= seg;
    p = q;
  }
  // Distance is left here only when the walk started at the last node, where the loop has no
  // segment to run on.
  if (distance > 0.0f) p += NodeDirection(side, n - 2) * distance;
  return p;
}

Quaternion GridwellWaypointsContainer::NodeRotation(int side, int node) const {
  return Quaternion::LookRotation(NodeDirection(side, node));
}

float GridwellWaypointsContainer::NodeDistance(int side, int node) const {
  const auto& a = along_[side & 1];
  if (a.empty()) return 0.0f;
  return a[static_cast<std::size_t>(std::clamp(node, 0, static_cast<int>(a.size()) - 1))];
}

void GridwellWaypointsContainer::NextWaysCloseOnly() { Join(true); }
void GridwellWaypointsContainer::NextWays() { Join(false); }

void GridwellWaypointsContainer::Join(bool closeOnly) {
  if (!wpData || count() < 2) return;
  for (int s = 0; s < 2; ++s) {
    if (!SideUsed(s)) continue;
    auto& next = next_[s];
    if (closeOnly) next.clear();
    else if (!next.empty()) continue;  // continues into a neighbouring piece already
    const Vector3 end = Node(s, count() - 1);
    const Vector3 heading = Flat(NodeDirection(s, count() - 2));
    // Rows beyond the join distance fail the tests below; they are left out unread.
    static thread_local std::vector<int> rows;
    wpData->RowsNear(end, closeOnly ? closeJoin : junctionJoin, rows);
    for (int row : rows) {
      GridwellWaypointsContainer* other = wpData->tsParent[static_cast<std::size_t>(row)].get();
      const int t = wpData->tsSide[static_cast<std::size_t>(row)];
      // The table has rows for both sides of a container, so the unused lane of a one-way road is
      // dropped here. Skipping this container keeps a lane from continuing onto its own opposite
      // side.
      if (!other || other == this || !other->SideUsed(t)) continue;
      const Vector3 start = wpData->tf01[static_cast<std::size_t>(row)];
      const Vector3 dir = Flat(other->NodeDirection(t, 0));
      const float d = Vector3::Distance(end, start);
      if (closeOnly) {
        if (d <= closeJoin && Vector3::Dot(heading, dir) > 0.5f) next.push_back({other, t});
        continue;
      }
      if (d <= closeJoin || d > junctionJoin) continue;
      // Take a right turn: heading +z, the start 8 m ahead and 8 m to the right, leading +x. The
      // distance is 11.3 m, both products with across are 0.71 and heading with dir is 0, so it
      // joins; a lane leading straight back gives -1 and fails.
      const Vector3 across = Flat(start - end);
      // Ahead of this lane's end, leading away from it, and not a turn back.
      if (Vector3::Dot(heading, across) > 0.3f && Vector3::Dot(dir, across) > 0.3f &&
          Vector3::Dot(heading, dir) > -0.5f)
        next.push_back({other, t});
    }
  }
}

QM_REGISTER_COMPONENT(GridwellWaypointsContainer);

}  // namespace Gridwell
