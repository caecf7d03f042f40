#pragma once
// "Show me" in the pause pop-up of a career level: the planner finds a way from where the car
// stands into the bay, and a ghost car drives it, to be followed. A hint costs nothing: the
// referee never learns of it. Outside career levels (no referee) the button hides itself.

#include "platform/core/component.h"

namespace Quillmoor::Game {

class ShowMe final : public qm::Behaviour {
  QM_COMPONENT(ShowMe)

 public:
  float speed = 3.0f;         // m/s the ghost drives forward
  float reverseSpeed = 1.5f;  // m/s backing

  void Start() override;
  // Plans and puts the ghost on the way (a second press starts it again from the car).
  void Play();

  template <class V>
  void Reflect(V& v) {
    v.Field("speed", speed);
    v.Field("reverseSpeed", reverseSpeed);
    v.Method("Play", &ShowMe::Play);
  }
};

}  // namespace Quillmoor::Game
