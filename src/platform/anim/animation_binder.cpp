/*
 * Mixes weighted clip samples into slots, one per animated channel, and writes the result to the
 * objects. Within a frame, Accumulate adds each clip's samples to its slots, then Apply divides by
 * the total weight, resolves each slot's target and writes the value. Clips that animate the same
 * channel share a slot, which is what blends them. FireEvents is separate from the pose: it works
 * out which event times fall inside a stretch of play and calls the matching operations on the
 * owner's object.
 */
#include "platform/anim/animation_binder.h"

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"

namespace qm {

namespace {
struct FieldFinder final : FieldVisitor {
  const std::string& wanted;
  bool found = false;
  FieldPtr field{FieldKind::Float, nullptr};
  explicit FieldFinder(const std::string& name) : wanted(name) {}
  // The reflection visits every field; the first with the wanted name is kept and later ones are
  // ignored.
  void Visit(const char* name, const FieldPtr& f) override {
    if (!found && wanted == name) {
      found = true;
      field = f;
    }
  }
};

// 0 marks a kind that has no channels; Resolve has already dealt with float, int and bool before
// it asks.
int ChannelCount(FieldKind k) {
  switch (k) {
    case FieldKind::Vector2: return 2;
    case FieldKind::Vector3: return 3;
    case FieldKind::Vector4:
    case FieldKind::Color: return 4;
    default: return 0;
  }
}

// For warnings only: path "Arm", component "Transform", property "localPosition" and channel 1
// give "Arm: Transform.localPosition.y". An empty path, meaning the root itself, adds no prefix.
std::string CurveName(const CurveBinding& b) {
  static const char* kChannel = "xyzw";
  std::string s = (b.path.empty() ? "" : b.path + ": ") + b.component + "." + b.property;
  if (b.channel >= 0) s += std::string(".") + kChannel[b.channel];
  return s;
}
}  // namespace

void AnimationBinder::Clear() {
  slots_.clear();
  clips_.clear();
  euler_.clear();
}

// Maps each curve of the clip to a slot index, in curve order, and remembers the list per clip.
// Indexes are kept rather than pointers because `slots_` may reallocate as it grows. The returned
// reference holds only until another clip is added to `clips_`.
const std::vector<int>& AnimationBinder::SlotsOf(const std::shared_ptr<const AnimationClip>& clip) {
  for (const ClipSlots& c : clips_)
    if (c.clip == clip) return c.slots;
  ClipSlots entry{clip, {}};
  for (const CurveBinding& b : clip->curves) {
    int found = -1;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      const Slot& s = slots_[i];
      // Equal path, component, property and channel mean the same target, even when the curves
      // come from different clips.
      if (s.channel == b.channel && s.property == b.property && s.component == b.component && s.path == b.path) {
        found = static_cast<int>(i);
        break;
      }
    }
    if (found < 0) {
      Slot s;
      s.path = b.path;
      s.component = b.component;
      s.property = b.property;
      s.channel = b.channel;
      slots_.push_back(std::move(s));
      found = static_cast<int>(slots_.size() - 1);
    }
    entry.slots.push_back(found);
  }
  clips_.push_back(std::move(entry));
  return clips_.back().slots;
}

void AnimationBinder::Accumulate(const std::shared_ptr<const AnimationClip>& clip, float t, float weight) {
  if (!clip || weight <= 0.0f) return;
  const std::vector<int>& slots = SlotsOf(clip);
  for (std::size_t i = 0; i < clip->curves.size(); ++i) {
    Slot& s = slots_[static_cast<std::size_t>(slots[i])];
    // For example, 2 at weight 0.25 and 4 at weight 0.75 give sum 3.5 and weight 1, so Apply
    // writes 3.5.
    s.sum += clip->curves[i].curve.Evaluate(t) * weight;
    s.weight += weight;
  }
}

void AnimationBinder::WarnOnce(Slot& s, const std::string& what) {
  // Stays set for the slot's life: a later failure of the same slot, even for another reason, is
  // silent until Clear drops the slots.
  s.warned = true;
  CurveBinding b{s.path, s.component, s.property, s.channel, {}};
  Log::Warning("animation curve " + CurveName(b) + ": " + what);
}

// A curve whose target is missing is looked up again every frame (it may appear later); the
// message is built only the first time.
template <class Message>
bool AnimationBinder::Fail(Slot& s, Message&& message) {
  if (!s.warned) WarnOnce(s, message());
  return false;
}

// Finds what the slot writes to, or confirms that the earlier find still lives. Returns false when
// there is nothing to write this frame.
bool AnimationBinder::Resolve(Slot& s, GameObject* root) {
  GameObject* go = static_cast<GameObject*>(s.object.object());
  if (go && (s.target == Target::Active || s.target == Target::Position || s.target == Target::Euler ||
             s.target == Target::Scale))
    return true;
  // A field also needs its component alive, as `s.field` points to memory inside it. If the object
  // lives on without the component, the lookup below starts afresh.
  if (go && s.target == Target::Field && s.component_.object()) return true;

  // Cleared first, so a lookup that fails halfway leaves no old target behind and the next Apply
  // tries again.
  s.target = Target::None;
  s.field = nullptr;
  go = root;
  if (!s.path.empty()) {
    Transform* t = root->transform()->Find(s.path);
    if (!t) return Fail(s, [&] { return "'" + root->name() + "' has no child '" + s.path + "'"; });
    go = t->gameObject();
  }
  s.object.handle = go->handle();
  if (s.component == "GameObject") {
    s.target = Target::Active;
    return true;
  }
  if (s.component == "Transform") {
    s.component_.handle = go->transform()->handle();
    // Any Transform property other than these two is handled as Euler angles.
    s.target = s.property == "localPosition" ? Target::Position
               : s.property == "localScale"  ? Target::Scale
                                             : Target::Euler;
    return true;
  }
  Component* comp = nullptr;
  for (const auto& c : go->components())
    if (c->GetType().name == s.component) {
      comp = c.get();
      break;
    }
  if (!comp) return Fail(s, [&] { return "'" + go->name() + "' has no " + s.component; });
  FieldFinder finder(s.property);
  // Runs the component's reflection over the finder, which yields the field's kind and address.
  if (comp->GetType().reflect) comp->GetType().reflect(comp, finder);
  if (!finder.found) return Fail(s, [&] { return s.component + " has no field '" + s.property + "'"; });
  const FieldKind k = finder.field.kind;
  const bool scalar = k == FieldKind::Float || k == FieldKind::Int || k == FieldKind::Bool;
  // A scalar must be bound without a channel (-1), a vector or colour with one below its size:
  // channel 2 is refused on a Vector2. Write relies on this, since it indexes by channel without
  // checking.
  if (scalar && s.channel >= 0) return Fail(s, [&] { return "'" + s.property + "' has no channels"; });
  if (!scalar) {
    int n = ChannelCount(k);
    if (n == 0) return Fail(s, [&] { return "'" + s.property + "' is not a number, bool, vector or colour"; });
    if (s.channel < 0 || s.channel >= n) return Fail(s, [&] { return "'" + s.property + "' has no such channel"; });
  }
  s.component_.handle = comp->handle();
  s.target = Target::Field;
  s.kind = k;
  s.field = finder.field.ptr;
  return true;
}

void AnimationBinder::Write(Slot& s, float v) {
  switch (s.target) {
    case Target::None: return;
    case Target::Active: {
      auto* go = static_cast<GameObject*>(s.object.object());
      // A curve yields floats, so anything above 0.5 counts as on. SetActive is called only on a
      // change, not every frame.
      bool on = v > 0.5f;
      if (go && go->activeSelf() != on) go->SetActive(on);
      return;
    }
    case Target::Position:
    case Target::Scale: {
      auto* t = static_cast<Transform*>(s.component_.object());
      if (!t) return;
      // Each slot carries one channel, so the others are read back and kept.
      Vector3 p = s.target == Target::Position ? t->localPosition() : t->localScale();
      p[s.channel] = v;
      if (s.target == Target::Position) t->SetLocalPosition(p);
      else t->SetLocalScale(p);
      return;
    }
    case Target::Euler: {
      auto* t = static_cast<Transform*>(s.component_.object());
      if (!t) return;
      // Angles read back from a rotation come out normalised (x = 100 reads as 80, 180, 180),
      // so channels animated one by one start from the angles written last, unless something
      // else turned the transform since.
      EulerMemo* memo = nullptr;
      for (EulerMemo& m : euler_)
        if (m.transform.handle == t->handle()) memo = &m;
      if (!memo) {
        // The memo pointer is taken after the push, which may have moved the vector's contents.
        euler_.push_back({RefBase{t->handle()}, t->localRotation(), t->localEulerAngles()});
        memo = &euler_.back();
      }
      Vector3 e = memo->written == t->localRotation() ? memo->euler : t->localEulerAngles();
      e[s.channel] = v;
      t->SetLocalEulerAngles(e);
      // Stores the rotation as the transform returns it, not as computed here, so the equality
      // test above compares like with like next time.
      memo->written = t->localRotation();
      memo->euler = e;
      return;
    }
    case Target::Field: break;
  }
  if (!s.component_.object() || !s.field) return;
  switch (s.kind) {
    case FieldKind::Float: *static_cast<float*>(s.field) = v; break;
    // Rounds to the nearest whole number instead of cutting off: 2.7 writes 3.
    case FieldKind::Int: *static_cast<int*>(s.field) = static_cast<int>(std::nearbyint(v)); break;
    case FieldKind::Bool: *static_cast<bool*>(s.field) = v > 0.5f; break;
    case FieldKind::Vector2: {
      auto* p = static_cast<Vector2*>(s.field);
      (s.channel == 0 ? p->x : p->y) = v;
      break;
    }
    case FieldKind::Vector3: (*static_cast<Vector3*>(s.field))[s.channel] = v; break;
    case FieldKind::Vector4: {
      auto* p = static_cast<Vector4*>(s.field);
      float* c[4] = {&p->x, &p->y, &p->z, &p->w};
      *c[s.channel] = v;
      break;
    }
    case FieldKind::Color: {
      auto* p = static_cast<Color*>(s.field);
      float* c[4] = {&p->r, &p->g, &p->b, &p->a};
      *c[s.channel] = v;
      break;
    }
    default: break;
  }
  // Lets the component react to the new value. It is called per slot, so a three-channel curve set
  // reports three times a frame.
  static_cast<Component*>(s.component_.object())->OnFieldsWritten();
}

void AnimationBinder::Apply(GameObject* root) {
  for (Slot& s : slots_) {
    // No clip touched this slot since the last Apply; its target keeps the value it has. This also
    // rules out dividing by zero.
    if (s.weight <= 0.0f) continue;
    float v = s.sum / s.weight;
    // Reset even if the target cannot be resolved, or sums from several frames would pile up until
    // it appears.
    s.sum = 0;
    s.weight = 0;
    if (root && Resolve(s, root)) Write(s, v);
  }
}

void AnimationBinder::CallEvent(Component* owner, const AnimationClip& clip, const AnimationEvent& e) {
  // By index, the size read each time: an operation may add components (destruction waits for
  // the end of the frame, so none go away meanwhile).
  const auto& comps = owner->gameObject()->components();
  bool called = false;
  for (std::size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    // Every component that has the operation gets the call, not just the first.
    if (const MethodInfo* m = c->GetType().FindMethod(e.function)) {
      called = true;
      m->invoke(c, e.arg);
    }
  }
  if (called) return;
  // The warning is given once per clip and function name; the line break keeps the two names apart
  // in the key.
  std::string key = clip.name + "\n" + e.function;
  if (std::find(warnedEvents_.begin(), warnedEvents_.end(), key) != warnedEvents_.end()) return;
  warnedEvents_.push_back(key);
  Log::Warning("animation event '" + e.function + "' of clip '" + clip.name + "' on '" + owner->name() +
               "': no component of the object has this operation");
}

bool AnimationBinder::FireEvents(Component* owner, const AnimationClip& clip, WrapMode mode, double from,
                                 double to, bool includeFrom, const std::function<bool()>& stillValid) {
  // With no time passed, the call goes on only for the first advance, so an event at 0 fires even
  // if that frame's delta is 0.
  if (clip.events.empty() || to < from || (to == from && !includeFrom)) return true;
  const double L = clip.length;
  const bool loop = mode == WrapMode::Loop && L > 0.0;
  const bool pingPong = mode == WrapMode::PingPong && L > 0.0;
  const double period = loop ? L : 2.0 * L;
  // (from, to], both ends moved by the tolerance, so consecutive windows still meet exactly.
  const double lo = from + kAnimTimeEpsilon, hi = to + kAnimTimeEpsilon;
  auto inWindow = [&](double t) { return t <= hi && (t > lo || (includeFrom && t >= from - kAnimTimeEpsilon)); };

  // The scratch list is taken while in use, so an event that reaches this binder again
  // (through another component's operation) gets a list of its own.
  std::vector<Hit> hits;
  hits.swap(hitScratch_);
  hits.clear();
  constexpr std::size_t kMaxHits = 10000;  // a frame far longer than a tiny looping clip
  for (std::size_t i = 0; i < clip.events.size(); ++i) {
    const double e = clip.events[i].time;
    if (!loop && !pingPong) {
      if (inWindow(e)) hits.push_back({e, i});
      continue;
    }
    // Occurrences e + k * period, and for ping-pong the way back at 2L - e + k * 2L.
    const double bases[2] = {e, 2.0 * L - e};
    // On the way back an event passes a second time, except at the turning points: for e = L both
    // formulas give L, and for e = 0 the second gives 2L, which is already the next period's
    // occurrence.
    const int baseCount = pingPong && e > 0.0 && e < L ? 2 : 1;
    for (int b = 0; b < baseCount; ++b) {
      const double base = bases[b];
      // Starts near the window instead of walking from the first loop. With L = 2, e = 0.5 and a
      // window of 4.4 to 4.6, k starts at 1: t = 2.5 is rejected and t = 4.5 is kept.
      double k = std::max(0.0, std::floor((from - kAnimTimeEpsilon - base) / period));
      for (double t = base + k * period; t <= hi && hits.size() < kMaxHits; t = base + (++k) * period)
        if (inWindow(t)) hits.push_back({t, i});
    }
  }
  // Insertion sort: stable, in place (no temporary buffer), and the list is short.
  for (std::size_t i = 1; i < hits.size(); ++i)
    for (std::size_t j = i; j > 0 && hits[j].at < hits[j - 1].at; --j) std::swap(hits[j], hits[j - 1]);

  const Handle self = owner->handle();
  bool completed = true;
  for (const Hit& h : hits) {
    CallEvent(owner, clip, clip.events[h.index]);
    // Checked after each call, since the operation may have changed anything. The handle comes
    // first: `owner` may be used only while it still resolves.
    if (!Object::Resolve(self) || !owner->isActiveAndEnabled() || (stillValid && !stillValid())) {
      completed = false;
      break;
    }
  }
  // Hands back the list with the larger capacity, since a nested call may have left its own there.
  if (hitScratch_.capacity() < hits.capacity()) hitScratch_.swap(hits);
  return completed;
}

}  // namespace qm
