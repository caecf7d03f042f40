#pragma once
// The car's tow hitch: a trigger on a child of the car that couples the trailer whose
// coupling trigger (an object named connectionName) touches it. Coupling ties the trailer's
// joint to the car, hands the car's brake, reverse and indicator lamps over to the trailer's,
// moves the level's checkpoint chain on and gives the camera cycling back. It happens once:
// the hitch removes itself.
//
// Lives with the level code because it reaches the checkpoint chain and the camera manager.

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/gameobject.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace Quillmoor {

class TrailerConnection final : public qm::Behaviour {
  QM_COMPONENT(TrailerConnection)

 public:
  // The trailer: its joint and its Trailer. Empty (a hitch placed on a car cannot point at a
  // trailer of the scene): the first Trailer in the scene, found at start.
  qm::Ref<qm::GameObject> cJoint;
  std::string connectionName = "Connect_Trigger";
  qm::Ref<qm::AudioSource> connectionSound;   // empty: the source on the hitch's own object
  qm::Ref<qm::Rigidbody> player;              // the body tagged "Player", found at start
  // The trailer's lamps; the first two of each take over from the car's. An empty list is
  // filled at start from the trailer's objects named BrakeLightL/R, ReverseLightL/R and
  // IndicatorL/R.
  std::vector<qm::Ref<qm::Light>> brakeLights;
  std::vector<qm::Ref<qm::Light>> reverseLights;
  std::vector<qm::Ref<qm::Light>> flashLights;  // [0] left, [1] right

  void Start() override;
  void OnTriggerEnter(qm::Collider* other) override;
  bool coupled() const { return coupled_; }

  template <class V>
  void Reflect(V& v) {
    v.Field("cJoint", cJoint);
    v.Field("connectionName", connectionName);
    v.Field("connectionSound", connectionSound);
    v.Field("player", player);
    v.Field("brakeLights", brakeLights);
    v.Field("reverseLights", reverseLights);
    v.Field("flashLights", flashLights);
  }

 private:
  void Couple();
  bool coupled_ = false;
};

// Gives the player's car a tow hitch in a level with a trailer: the car templates carry none,
// and the car only exists once the scene's InstantiateCar has run. On the first frame with a
// car (the object tagged "Player") the hitch template is placed on it, centred across the
// car, `_behindBack` metres behind the car's "Back" end collider (wherever a car of any
// length has it) at `_height` above the car's origin. Once. When the hitch has coupled the
// trailer, the chase camera (SmoothFollow) moves back to `_towDistance` and up to
// `_towHeight`, so the trailer does not fill the view.
class HitchMount final : public qm::Behaviour {
  QM_COMPONENT(HitchMount)

 public:
  qm::Ref<qm::GameObject> _hitch;  // template, normally Prefabs/Trailer/Hitch
  float _behindBack = 0.3f;        // metres behind the car's Back collider
  float _height = 0.5f;            // metres above the car's origin (the trailer's coupling height)
  float _towDistance = 13.0f;      // metres: the chase camera's distance while towing
  float _towHeight = 5.0f;         // metres: and its height

  void Update() override;
  // The hitch placed on the car (null before).
  qm::GameObject* mounted() const { return mounted_.get(); }

  template <class V>
  void Reflect(V& v) {
    v.Field("_hitch", _hitch);
    v.Field("_behindBack", _behindBack);
    v.Field("_height", _height);
    v.Field("_towDistance", _towDistance);
    v.Field("_towHeight", _towHeight);
  }

 private:
  qm::Ref<qm::GameObject> mounted_;
  bool done_ = false;
  bool towView_ = false;
};

}  // namespace Quillmoor
