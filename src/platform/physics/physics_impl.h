#pragma once
// Private to the physics module: the Bullet world behind PhysicsSubsystem. Game code never
// includes this header (it names Bullet types).

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics/physics.h"

namespace qm {

namespace physics_detail {

// Collision filter groups. Triggers sit in their own group so wheel rays and game ray casts
// skip them while bodies still overlap them.
enum Group : int {
  kStaticGroup = 1,
  kDynamicGroup = 2,
  kTriggerGroup = 4,
  kCharacterGroup = 8,
  kQueryGroup = 16,
  kSolidGroups = kStaticGroup | kDynamicGroup | kCharacterGroup,
  kAllGroups = kSolidGroups | kTriggerGroup | kQueryGroup,
};

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform MakeTransform(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

// Sum of the local-change counters from a transform up to its root: it changes whenever the
// transform or any parent is moved by code.
std::uint64_t ChainVersion(const Transform* t);
// The same, marking each transform on the way as watched (Transform::watchedChanges).
std::uint64_t WatchedChainVersion(const Transform* t);

// Bumped whenever a rigid body joins or leaves any physics world, or a world comes or goes;
// lookups of a component's body may keep their answer while it stands. Never 0.
std::uint64_t BodyEpoch();
void BumpBodyEpoch();

struct BodyRec;
struct ColliderRec;

// Stored as the user pointer of every Bullet collision object we create.
struct Proxy {
  enum Kind { Body, Static, Trigger, Character } kind = Static;
  BodyRec* body = nullptr;     // Body; also the owner of an attached Trigger
  ColliderRec* col = nullptr;  // Static, Trigger, Character
  // True when the object moves (a body, a trigger on a body, a character): pairs need one.
  bool movable() const { return kind == Body || kind == Character || body != nullptr; }
};

struct ShapeKey {
  int kind = 0;
  float v[8] = {};
  bool operator==(const ShapeKey&) const = default;
};

struct ColliderRec {
  Collider* c = nullptr;
  int shapeKind = 0;  // ShapeKindOf(c), taken once
  std::uint64_t seq = 0;
  BodyRec* owner = nullptr;     // rigid body the collider belongs to (null: static)
  bool standalone = false;      // has its own collision object (static, trigger, character)
  bool needsBuild = true;
  ShapeKey key;
  bool builtTrigger = false;
  bool changeQueued = false;  // listed in Impl::changedColliders
  std::uint64_t chain = ~0ull;  // pose version of a standalone collider
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  std::vector<int> meshIndices;
  std::vector<btVector3> meshVertices;
  std::unique_ptr<btCollisionObject> object;
  btTransform localToBody = btTransform::getIdentity();  // attached triggers
  Proxy proxy;
};

struct WheelRec {
  WheelCollider* w = nullptr;
  std::uint64_t seq = 0;
  BodyRec* body = nullptr;
};

struct BodyRec {
  Rigidbody* rb = nullptr;
  std::uint64_t seq = 0;
  bool dirty = true;
  std::uint32_t generation = 0;  // bumped on every rebuild (joints re-attach)
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionShape> placeholder;
  std::vector<ColliderRec*> children;  // compound child index -> collider
  std::vector<WheelRec*> wheels;
  // The colliders whose owner is this body (compound children and attached triggers), in
  // joining order, which is the compound's child order.
  std::vector<ColliderRec*> owned;
  Proxy proxy;
  Vector3 com;  // local centre of mass in use
  // Parameters the body was built or last updated with.
  float mass = 0, gravityOn = 1;
  bool kinematic = false;
  RigidbodyConstraints constraints;
  std::uint64_t chain = ~0ull;
  btTransform prevObj = btTransform::getIdentity();  // object pose before / after the last step
  btTransform currObj = btTransform::getIdentity();
  btTransform written = btTransform::getIdentity();
  bool hasWritten = false;
  btVector3 preStepVelocity{0, 0, 0};
  bool hasMovePos = false, hasMoveRot = false;
  Vector3 movePos;
  Quaternion moveRot;
};

struct JointRec {
  Joint* j = nullptr;
  std::uint64_t seq = 0;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyRec* a = nullptr;
  BodyRec* b = nullptr;
  std::uint32_t genA = 0, genB = 0;
  Handle builtConnected;
  bool builtCollision = false;
  bool dirty = true;
};

// The dynamics world, plus swept contacts for compound bodies (see swept_contacts.cpp).
class SweptWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  ~SweptWorld() override { releasePredictiveContacts(); }
  // A contact manifold made by this step's sweeps (its points may still be apart).
  bool IsPredictive(const btPersistentManifold* m) const;
  // Frees this step's swept contacts once they are read: they name bodies that may be
  // removed before the next step.
  void ReleaseSwept() { releasePredictiveContacts(); }

 protected:
  void createPredictiveContacts(btScalar dt) override;

 private:
  void SweepBody(btRigidBody* body, btScalar dt);
};

struct PairKey {
  std::uint64_t a = 0, b = 0;
  auto operator<=>(const PairKey&) const = default;
};

struct TriggerPair {
  Ref<Collider> a, b;  // a has the lower sequence number
};

struct CollisionPair {
  Ref<Collider> colA, colB;  // the touching colliders, side a first
  Collision lastA, lastB;    // what each side was last told: its exit when the other side goes
};

// An exit owed to the side that stays when the other side's body or collider goes away.
struct LostCollision {
  Ref<Collider> self, other;
  Collision collision;
};

// Poses and shape keys, shared by the building, the sync and the contacts.
inline Transform* BodyTransform(const BodyRec& b) { return b.rb->transform(); }

inline btTransform ObjectPose(const BodyRec& b) {
  return b.body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), ToBt(-b.com));
}

inline btTransform TransformPose(const Transform* t) { return MakeTransform(t->position(), t->rotation()); }


// The collider's shape type as ShapeKey::kind numbers it: 1 box, 2 sphere, 3 capsule, 4 mesh,
// 5 character, 0 none of these. A component's type never changes, so the records keep it: the
// sync compares every collider's key every step, and the casts were most of that cost.
inline int ShapeKindOf(const Collider* c) {
  if (dynamic_cast<const BoxCollider*>(c)) return 1;
  if (dynamic_cast<const SphereCollider*>(c)) return 2;
  if (dynamic_cast<const CharacterController*>(c)) return 5;
  if (dynamic_cast<const CapsuleCollider*>(c)) return 3;
  if (dynamic_cast<const MeshCollider*>(c)) return 4;
  return 0;
}

inline ShapeKey KeyOf(const Collider* c, int kind) {
  ShapeKey k;
  k.v[0] = c->center().x;
  k.v[1] = c->center().y;
  k.v[2] = c->center().z;
  k.v[7] = c->isTrigger() ? 1.0f : 0.0f;
  k.kind = kind;
  switch (kind) {
    case 1: {
      auto* b = static_cast<const BoxCollider*>(c);
      k.v[3] = b->size().x;
      k.v[4] = b->size().y;
      k.v[5] = b->size().z;
      break;
    }
    case 2: k.v[3] = static_cast<const SphereCollider*>(c)->radius(); break;
    case 5: {
      auto* cc = static_cast<const CharacterController*>(c);
      k.v[3] = cc->radius();
      k.v[4] = cc->height();
      break;
    }
    case 3: {
      auto* cp = static_cast<const CapsuleCollider*>(c);
      k.v[3] = cp->radius();
      k.v[4] = cp->height();
      k.v[5] = static_cast<float>(cp->direction());
      break;
    }
    case 4: {
      auto* m = static_cast<const MeshCollider*>(c);
      k.v[3] = static_cast<float>(m->vertices().size());
      k.v[4] = static_cast<float>(m->triangles().size());
      break;
    }
    default: break;
  }
  return k;
}
inline ShapeKey KeyOf(const Collider* c) { return KeyOf(c, ShapeKindOf(c)); }

inline bool IsMesh(const Collider* c) { return dynamic_cast<const MeshCollider*>(c) != nullptr; }
inline bool IsCharacter(const Collider* c) { return dynamic_cast<const CharacterController*>(c) != nullptr; }

}  // namespace physics_detail

struct PhysicsSubsystem::Impl {
  Impl();
  ~Impl();

  // Registration from component hooks.
  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb);
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);
  void AddWheel(WheelCollider* w);
  void RemoveWheel(WheelCollider* w);
  void AddJoint(Joint* j);
  void RemoveJoint(Joint* j);

  // Brings Bullet up to date with the components (rebuilds, teleports, kinematic poses).
  void Sync();
  void Step(float dt);
  void Interpolate();

  physics_detail::BodyRec* FindBody(const Rigidbody* rb);
  // Builds pending bodies first so the body exists.
  btRigidBody* BodyOf(const Rigidbody* rb);
  physics_detail::ColliderRec* FindCollider(const Collider* c);
  // A setter changed a shape parameter: the next Sync compares this collider's key.
  void ColliderChanged(physics_detail::ColliderRec& r);
  // The collider's Bullet objects are made again at the next Sync.
  void MarkBuild(physics_detail::ColliderRec& r);

  // Queries.
  struct RayHitRaw {
    float fraction = 0;
    btVector3 point, normal;
    Collider* collider = nullptr;
  };
  std::vector<RayHitRaw> RayCast(const btVector3& from, const btVector3& to, int layerMask,
                                 bool triggers, bool all, const btCollisionObject* ignore);
  std::vector<Collider*> Overlap(btCollisionShape* shape, const btTransform& pose, int layerMask,
                                 bool triggers);
  // Collider behind a contact or ray hit (child index of a compound, else the object's own).
  static Collider* ColliderOf(const btCollisionObject* obj, int childIndex);

  // Character sweeps: closest hit of the shape moving from -> to against solid objects.
  bool Sweep(btConvexShape* shape, const btTransform& from, const btTransform& to,
             const btCollisionObject* ignore, float& fraction, btVector3& normal, btVector3& point);

  btVector3 gravity{0, -9.81f, 0};
  std::uint64_t steps = 0;
  std::uint64_t nextSeq = 1;

  // Bullet (declaration order is construction order).
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  physics_detail::SweptWorld world{&dispatcher, &broadphase, &solver, &config};
  std::unique_ptr<btOverlapFilterCallback> filter;

  std::map<std::uint64_t, physics_detail::BodyRec> bodies;
  std::map<std::uint64_t, physics_detail::ColliderRec> colliders;
  std::map<std::uint64_t, physics_detail::WheelRec> wheels;
  std::map<std::uint64_t, physics_detail::JointRec> joints;
  std::unordered_map<const Object*, std::uint64_t> seqOf;
  bool structureDirty = true;
  // Which colliders and wheels may have a new owning body since owners were last assigned
  // (by sequence number; stale entries are skipped). A full pass runs instead when any object
  // changed parent meanwhile, since that can move any collider to another body.
  std::vector<std::uint64_t> ownerPending;
  // Colliders whose parameters were set since the last Sync (sequence numbers, each once).
  std::vector<std::uint64_t> changedColliders;
  // Colliders marked for building since the last Sync (sequence numbers, may repeat), the
  // character controllers, and the count of watched transform changes the last Sync saw.
  std::vector<std::uint64_t> buildPending;
  std::vector<std::uint64_t> characters;
  std::uint64_t watchedSeen = ~0ull;
  // Bumped whenever a collider comes or goes or changes owner or standalone state; `carried`
  // lists the standalone colliders a body carries (its triggers) as of `carriedLayout`.
  std::uint64_t colliderLayout = 0;
  std::vector<physics_detail::ColliderRec*> carried;
  std::uint64_t carriedLayout = ~0ull;
  // Bumped whenever a body joins or leaves this world or its Bullet body is made or dropped.
  std::uint64_t bodyLayout = 0;
  bool ownersAllPending = true;
  std::uint64_t ownersReparentCount = 0;
  // Scratch for the wheel step: objects near one body's wheel rays.
  std::vector<const btCollisionObject*> wheelCandidates;

  std::map<physics_detail::PairKey, physics_detail::TriggerPair> triggerPairs;
  std::map<physics_detail::PairKey, physics_detail::CollisionPair> collisionPairs;

 private:
  void AssignOwners();
  void AssignOwner(physics_detail::ColliderRec& r);
  void SetOwner(physics_detail::ColliderRec& r, physics_detail::BodyRec* owner);
  void AssignWheelBody(physics_detail::WheelRec& w);
  void MarkSubtreeOwnersPending(const Transform* root);
  void RebuildBody(physics_detail::BodyRec& b);
  void DestroyBody(physics_detail::BodyRec& b);
  void BuildStandalone(physics_detail::ColliderRec& c);
  void DestroyStandalone(physics_detail::ColliderRec& c);
  void RebuildJoint(physics_detail::JointRec& j);
  void DestroyJoint(physics_detail::JointRec& j);
  void StepWheels(float dt);
  void StepBodyWheels(physics_detail::BodyRec& b, float dt);
  void CollectContacts();
  // Bodies by depth in the hierarchy, parents first, for writing poses.
  const std::vector<std::pair<int, physics_detail::BodyRec*>>& WriteOrder();
  std::vector<std::pair<int, physics_detail::BodyRec*>> writeOrder;
  std::uint64_t writeOrderLayout = ~0ull, writeOrderReparents = 0;
  void DropPairsOf(const Collider* c, bool notify);
  // Removes the running collisions of a body (by sequence number) or of a collider and
  // returns the exits owed to the other sides; SendLost delivers them.
  std::vector<physics_detail::LostCollision> TakeCollisionsOf(std::uint64_t bodySeq, const Collider* c);
  void SendLost(std::vector<physics_detail::LostCollision>& lost);
  std::unique_ptr<btCollisionShape> MakeShape(physics_detail::ColliderRec& c, Vector3 scale);
};

// Accessors for the component files.
struct PhysicsAccess {
  static bool& grounded(WheelCollider& w) { return w.grounded_; }
  static WheelHit& hit(WheelCollider& w) { return w.hit_; }
  static Ref<Collider>& hitCollider(WheelCollider& w) { return w.hitCollider_; }
  static float& travel(WheelCollider& w) { return w.travel_; }
  static float& spin(WheelCollider& w) { return w.spin_; }
  static float& spinAngle(WheelCollider& w) { return w.spinAngle_; }
  static float& lastBrake(WheelCollider& w) { return w.lastBrake_; }
  static float& lastSteer(WheelCollider& w) { return w.lastSteer_; }
  static bool& explicitCom(Rigidbody& r) { return r.explicitCenterOfMass_; }
  static physics_detail::BodyRec*& rec(const Rigidbody& r) { return const_cast<Rigidbody&>(r).rec_; }
  static physics_detail::ColliderRec*& rec(const Collider& c) { return const_cast<Collider&>(c).rec_; }
  static void*& recWorld(const Collider& c) { return const_cast<Collider&>(c).recWorld_; }
  static const void*& recWorld(const Rigidbody& r) { return const_cast<Rigidbody&>(r).recWorld_; }
  static Vector3& lastCom(Rigidbody& r) { return r.lastCenterOfMass_; }
};

}  // namespace qm
