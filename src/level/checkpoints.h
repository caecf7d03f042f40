#pragma once
// A chain of pulsing checkpoints that leads the player through a level one at a time. The
// checkpoints are children of their manager, listed in route order; passing the active one
// shows the next, and after the last none is shown. Only the shown checkpoint has a live
// volume, so the chain can only be passed in order. The last entry need not be a gate: a
// level's parking bay listed last stays hidden (and cannot be won) until every gate is passed.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/validation.h"
#include "platform/core/gameobject.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"

class CheckpointManager final : public qm::Behaviour {
  QM_COMPONENT(CheckpointManager)

 public:
  int currentCheckpoint = 0;
  std::vector<qm::Ref<qm::GameObject>> checkpoints;  // route order
  // Optional: a marker that hovers arrowHeight metres above the shown checkpoint (an
  // ArrowPointer bobs about that point); hidden once the chain is done.
  qm::Ref<qm::Transform> arrow;
  float arrowHeight = 5.0f;  // metres; the tip stays above a gate at its tallest (4 m)

  void Start() override;
  // Shows the checkpoint after the current one; past the last, none.
  void NextCheckpoint();
  // A chain needs its gates; the arrow is optional.
  void Validate(qm::ContentProblems& p) const override { p.RequireAll("checkpoints", checkpoints); }

  template <class V>
  void Reflect(V& v) {
    v.Field("currentCheckpoint", currentCheckpoint);
    v.Field("checkpoints", checkpoints);
    v.Field("arrow", arrow);
    v.Field("arrowHeight", arrowHeight);
    v.Method("NextCheckpoint", &CheckpointManager::NextCheckpoint);
  }

 private:
  void HideAll();
  void PointArrow();
};

// One checkpoint: its height (local y scale) eases towards maxSize and minSize in turn,
// switching every delayTime seconds; the car driving through it moves the chain on.
class Checkpoint final : public qm::Behaviour {
  QM_COMPONENT(Checkpoint)

 public:
  float maxSize = 4.0f;   // tall height, local y scale
  float minSize = 1.4f;   // short height
  float delayTime = 0.3f; // seconds of scaled time between height changes
  float speed = 7.0f;     // smoothing rate, 1/s
  float sizeTemp = 0.0f;  // target height; the current height on the first frame
  bool state = false;     // which target comes next
  qm::Ref<qm::Transform> trans;
  qm::Ref<CheckpointManager> man;  // found among the parents when created

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void Update() override;
  void OnTriggerEnter(qm::Collider* other) override;

  template <class V>
  void Reflect(V& v) {
    v.Field("maxSize", maxSize);
    v.Field("minSize", minSize);
    v.Field("delayTime", delayTime);
    v.Field("speed", speed);
    v.Field("state", state);
  }

 private:
  qm::Routine ScaleChange();
  bool started_ = false;
};
