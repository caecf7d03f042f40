// Contacts: folding Bullet manifolds and trigger overlaps into enter, stay and exit callbacks
// sent in a fixed order.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_impl.h"

namespace qm {

using namespace physics_detail;

namespace {

// Calls `fn` on every enabled component of the object and, when different, of the second one.
template <class Fn>
void ForReceivers(GameObject* a, GameObject* b, Fn fn) {
  // The receivers are listed first (a callback may add or destroy components) into a list
  // kept from call to call, one per nesting level: a callback that switches an object off
  // delivers that object's exits from inside this loop. A deque keeps the outer lists in place.
  static thread_local std::deque<std::vector<Ref<Component>>> lists;
  static thread_local std::size_t depth = 0;
  if (lists.size() <= depth) lists.emplace_back();
  std::vector<Ref<Component>>& list = lists[depth];
  list.clear();
  if (a)
    for (const auto& c : a->components()) list.emplace_back(c.get());
  if (b && b != a)
    for (const auto& c : b->components()) list.emplace_back(c.get());
  struct Nest {
    std::size_t& d;
    explicit Nest(std::size_t& n) : d(n) { ++d; }
    ~Nest() { --d; }
  } nest(depth);
  for (auto& r : list) {
    Component* c = r.get();
    if (c && c->isActiveAndEnabled()) fn(c);
  }
}

}  // namespace

// ---- Contacts and callbacks ----------------------------------------------------------------
Collider* PhysicsSubsystem::Impl::ColliderOf(const btCollisionObject* obj, int childIndex) {
  auto* p = obj ? static_cast<Proxy*>(obj->getUserPointer()) : nullptr;
  if (!p) return nullptr;
  if (p->kind == Proxy::Body) {
    auto& kids = p->body->children;
    if (kids.empty()) return nullptr;
    std::size_t i = (childIndex >= 0 && static_cast<std::size_t>(childIndex) < kids.size()) ? static_cast<std::size_t>(childIndex) : 0;
    return kids[i] ? kids[i]->c : nullptr;
  }
  return p->col ? p->col->c : nullptr;
}

namespace {
struct PendingEvent {
  enum Type { CEnter, CStay, CExit, TEnter, TStay, TExit } type;
  Ref<Collider> self, other;
  Collision collision;
};

GameObject* BodyObject(Collider* c) {
  if (!c) return nullptr;
  Rigidbody* rb = c->attachedRigidbody();
  return rb ? rb->gameObject() : c->gameObject();
}

void Deliver(const PendingEvent& e) {
  Collider* self = e.self.get();
  if (!self) return;
  GameObject* bodyGo = BodyObject(self);
  GameObject* colGo = self->gameObject();
  Collider* other = e.other.get();
  switch (e.type) {
    case PendingEvent::TEnter:
    case PendingEvent::TStay:
    case PendingEvent::TExit:
      if (!other) return;
      ForReceivers(colGo, bodyGo, [&](Component* c) {
        if (e.type == PendingEvent::TEnter) c->OnTriggerEnter(other);
        else if (e.type == PendingEvent::TStay) c->OnTriggerStay(other);
        else c->OnTriggerExit(other);
      });
      break;
    default:
      ForReceivers(bodyGo, colGo, [&](Component* c) {
        if (e.type == PendingEvent::CEnter) c->OnCollisionEnter(e.collision);
        else if (e.type == PendingEvent::CStay) c->OnCollisionStay(e.collision);
        else c->OnCollisionExit(e.collision);
      });
  }
}

Vector3 VelocityOf(Rigidbody* rb, const BodyRec* b, bool preStep) {
  if (!rb || !b || !b->body) return {};
  return FromBt(preStep ? b->preStepVelocity : b->body->getLinearVelocity());
}
}  // namespace

void PhysicsSubsystem::Impl::DropPairsOf(const Collider* c, bool notify) {
  auto it = seqOf.find(c);
  if (it == seqOf.end()) return;
  std::uint64_t s = it->second;
  std::vector<PendingEvent> exits;
  for (auto p = triggerPairs.begin(); p != triggerPairs.end();) {
    if (p->first.a != s && p->first.b != s) {
      ++p;
      continue;
    }
    if (notify && p->second.a.get() && p->second.b.get()) {
      exits.push_back({PendingEvent::TExit, p->second.a, p->second.b, {}});
      exits.push_back({PendingEvent::TExit, p->second.b, p->second.a, {}});
    }
    p = triggerPairs.erase(p);
  }
  std::vector<LostCollision> lost = TakeCollisionsOf(0, c);
  if (!notify) lost.clear();
  // Leaving a volume by being switched off or destroyed is still leaving it.
  for (auto& e : exits) Deliver(e);
  SendLost(lost);
}

std::vector<LostCollision> PhysicsSubsystem::Impl::TakeCollisionsOf(std::uint64_t bodySeq, const Collider* c) {
  std::vector<LostCollision> lost;
  for (auto p = collisionPairs.begin(); p != collisionPairs.end();) {
    CollisionPair& pair = p->second;
    bool goneA = (bodySeq && p->first.a == bodySeq) || (c && pair.colA.get() == c);
    bool goneB = (bodySeq && p->first.b == bodySeq) || (c && pair.colB.get() == c);
    if (!goneA && !goneB) {
      ++p;
      continue;
    }
    // The side that stays is told, with what it last knew of the contact.
    if (goneA && !goneB && pair.colB.get()) lost.push_back({pair.colB, pair.colA, pair.lastB});
    if (goneB && !goneA && pair.colA.get()) lost.push_back({pair.colA, pair.colB, pair.lastA});
    p = collisionPairs.erase(p);
  }
  return lost;
}

void PhysicsSubsystem::Impl::SendLost(std::vector<LostCollision>& lost) {
  for (LostCollision& l : lost) Deliver({PendingEvent::CExit, l.self, l.other, std::move(l.collision)});
}

void PhysicsSubsystem::Impl::CollectContacts() {
  constexpr float kTouch = 0.01f;      // m: a new contact begins within this distance
  constexpr float kKeepTouch = 0.03f;  // m: a running contact lasts while within this
  struct NowCollision {
    Collider* colA;
    Collider* colB;
    const btPersistentManifold* m;
    bool swapped;  // manifold body0 is side B
  };
  std::map<PairKey, std::pair<Collider*, Collider*>> nowTriggers;
  std::map<PairKey, NowCollision> nowCollisions;
  // A swept contact point that had to push this step brought the two sides together: they
  // touch at the end of the step (its stored distance is the gap before it).
  auto SeparationOf = [&](const btPersistentManifold* m, int k) {
    const btManifoldPoint& pt = m->getContactPoint(k);
    if (pt.m_appliedImpulse > 0 && pt.getDistance() > 0 && world.IsPredictive(m)) return 0.0f;
    return static_cast<float>(pt.getDistance());
  };

  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int nc = m->getNumContacts();
    if (nc == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    auto* p0 = static_cast<Proxy*>(o0->getUserPointer());
    auto* p1 = static_cast<Proxy*>(o1->getUserPointer());
    if (!p0 || !p1) continue;
    bool trig = p0->kind == Proxy::Trigger || p1->kind == Proxy::Trigger ||
                !o0->hasContactResponse() || !o1->hasContactResponse();
    if (trig) {
      for (int k = 0; k < nc; ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        if (pt.getDistance() > 0.0f) continue;
        Collider* c0 = ColliderOf(o0, pt.m_index0);
        Collider* c1 = ColliderOf(o1, pt.m_index1);
        if (!c0 || !c1) continue;
        auto s0 = seqOf.find(c0), s1 = seqOf.find(c1);
        if (s0 == seqOf.end() || s1 == seqOf.end()) continue;
        PairKey key = s0->second < s1->second ? PairKey{s0->second, s1->second} : PairKey{s1->second, s0->second};
        nowTriggers[key] = s0->second < s1->second ? std::make_pair(c0, c1) : std::make_pair(c1, c0);
      }
      continue;
    }
    bool dyn0 = p0->kind == Proxy::Body && !p0->body->kinematic;
    bool dyn1 = p1->kind == Proxy::Body && !p1->body->kinematic;
    if (!dyn0 && !dyn1) continue;
    std::uint64_t k0 = p0->kind == Proxy::Body ? p0->body->seq : p0->col->seq;
    std::uint64_t k1 = p1->kind == Proxy::Body ? p1->body->seq : p1->col->seq;
    PairKey key = k0 < k1 ? PairKey{k0, k1} : PairKey{k1, k0};
    float minDist = 1e30f;
    int deepest = 0;
    for (int k = 0; k < nc; ++k)
      if (float d = SeparationOf(m, k); d < minDist) minDist = d, deepest = k;
    bool running = collisionPairs.count(key) != 0;
    if (minDist > (running ? kKeepTouch : kTouch)) continue;
    const btManifoldPoint& pt = m->getContactPoint(deepest);
    Collider* c0 = ColliderOf(o0, pt.m_index0);
    Collider* c1 = ColliderOf(o1, pt.m_index1);
    if (!c0 || !c1) continue;
    bool swapped = k0 > k1;
    nowCollisions[key] = swapped ? NowCollision{c1, c0, m, true} : NowCollision{c0, c1, m, false};
  }

  std::vector<PendingEvent> events;
  auto makeCollision = [&](Collider* self, Collider* other, const btPersistentManifold* m, bool selfIsBody0,
                           bool preStep) {
    Collision col;
    col.collider = other;
    col.rigidbody = other ? other->attachedRigidbody() : nullptr;
    col.gameObject = BodyObject(other);
    Rigidbody* selfRb = self->attachedRigidbody();
    col.relativeVelocity = VelocityOf(col.rigidbody, FindBody(col.rigidbody), preStep) -
                           VelocityOf(selfRb, FindBody(selfRb), preStep);
    if (m) {
      for (int k = 0; k < m->getNumContacts(); ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        float sep = SeparationOf(m, k);
        if (sep > kKeepTouch) continue;
        // Bullet's normal points from body1 towards body0.
        btVector3 nrm = selfIsBody0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
        btVector3 p = selfIsBody0 ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB();
        col.contacts.push_back({FromBt(p), FromBt(nrm), sep});
      }
    }
    return col;
  };

  // Collisions: enter for new pairs, stay for running ones, exit for those that ended.
  std::map<PairKey, CollisionPair> running;
  for (auto& [key, now] : nowCollisions) {
    auto it = collisionPairs.find(key);
    bool fresh = it == collisionPairs.end();
    PendingEvent::Type t = fresh ? PendingEvent::CEnter : PendingEvent::CStay;
    bool aIsBody0 = !now.swapped;
    CollisionPair& p = running[key];
    p.colA = now.colA;
    p.colB = now.colB;
    p.lastA = makeCollision(now.colA, now.colB, now.m, aIsBody0, fresh);
    p.lastB = makeCollision(now.colB, now.colA, now.m, !aIsBody0, fresh);
    events.push_back({t, now.colA, now.colB, p.lastA});
    events.push_back({t, now.colB, now.colA, p.lastB});
  }
  for (auto& [key, pair] : collisionPairs) {
    if (nowCollisions.count(key)) continue;
    Collider* a = pair.colA.get();
    Collider* b = pair.colB.get();
    if (!a || !b) continue;
    events.push_back({PendingEvent::CExit, a, b, makeCollision(a, b, nullptr, true, false)});
    events.push_back({PendingEvent::CExit, b, a, makeCollision(b, a, nullptr, true, false)});
  }
  collisionPairs = std::move(running);

  // Triggers, the same way, reported to both sides.
  for (auto& [key, now] : nowTriggers) {
    PendingEvent::Type t = triggerPairs.count(key) ? PendingEvent::TStay : PendingEvent::TEnter;
    events.push_back({t, now.first, now.second, {}});
    events.push_back({t, now.second, now.first, {}});
  }
  for (auto& [key, pair] : triggerPairs) {
    if (nowTriggers.count(key)) continue;
    if (!pair.a.get() || !pair.b.get()) continue;
    events.push_back({PendingEvent::TExit, pair.a, pair.b, {}});
    events.push_back({PendingEvent::TExit, pair.b, pair.a, {}});
  }
  triggerPairs.clear();
  for (auto& [key, now] : nowTriggers) triggerPairs[key] = TriggerPair{now.first, now.second};

  // Callbacks may switch objects off (dropping pairs) or destroy them; the list is fixed now.
  for (auto& e : events) Deliver(e);
}


}  // namespace qm
