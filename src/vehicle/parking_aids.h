#pragma once
// Parking aids of the player's car, each a settings switch ("ParkingSensors",
// "RearViewCamera"), off by default:
//
// - Distance sensors: three rays from each bumper (left corner, middle, right corner) measure
//   the nearest obstacle ahead of and behind the car while it is slower than 15 km/h. Beeps
//   start when something is nearer than 1.5 m and come faster as it closes in, until under
//   0.3 m they become one steady tone. A bar of four segments per end shows the distance
//   (green far, red near).
// - Rear-view inset: a camera at the tail shows what is behind the car while it reverses (or
//   reverse is being selected), with two guide lines where the car's rear corners will go
//   at the present steering angle: the bicycle model's arc at the car's wheelbase, turning
//   about the point on the rear axle's line at wheelbase / tan(steer angle).

#include <limits>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/validation.h"

namespace qm {
class AudioClip;
class AudioSource;
class Camera;
}  // namespace qm

namespace Quillmoor {

class VehicleController2017;

class ParkingAids final : public qm::Behaviour {
  QM_COMPONENT(ParkingAids)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("beepSource", beepSource);
    p.Require("rearView", rearView);
  }
  static constexpr float kRange = 1.5f;       // m: nothing beeps beyond
  static constexpr float kSteady = 0.3f;      // m: a steady tone under this
  static constexpr float kSlowPeriod = 0.75f; // s between beeps at kRange
  static constexpr float kFastPeriod = 0.12f; // s between beeps just outside kSteady
  static constexpr float kActiveBelow = 15.0f / 3.6f;  // m/s

  // Scene data (the car generator writes them per car).
  qm::Ref<qm::AudioSource> beepSource;  // 2D source of the beeps and the tone
  qm::Asset<qm::AudioClip> beepClip;
  qm::Asset<qm::AudioClip> toneClip;
  qm::Ref<qm::Camera> rearView;         // off until the car reverses
  float frontZ = 2.0f;                  // car-local z of the front bumper
  float rearZ = -2.0f;                  // and of the rear one
  float halfWidth = 0.8f;
  float sensorHeight = 0.45f;
  qm::Vector4 insetRect{0.35f, 0.56f, 0.30f, 0.30f};  // viewport rectangle of the inset
  float guideLength = 3.0f;             // m of path the guide lines show

  // Switches, read from the settings when the component starts.
  bool sensorsOn = false;
  bool rearViewOn = false;

  // Seconds between beeps at distance d: below 0 silent (d >= kRange or nothing seen), 0 the
  // steady tone (d < kSteady), else rising linearly from kFastPeriod to kSlowPeriod.
  static float BeepPeriod(float d);

  float frontDistance() const { return front_; }  // m; infinity when nothing is in range
  float rearDistance() const { return rear_; }
  bool insetShown() const { return insetShown_; }
  // Car-local point of a rear guide line `side` (-1 left, +1 right) after `s` metres of
  // reversing at `steerDeg` (positive right), for a car with `wheelbase` and `halfTrack`,
  // the rear axle at local z `rearAxleZ`.
  static qm::Vector3 GuidePoint(float s, int side, float steerDeg, float wheelbase, float halfTrack, float rearAxleZ);

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnGUI() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("beepSource", beepSource);
    v.Field("beepClip", beepClip);
    v.Field("toneClip", toneClip);
    v.Field("rearView", rearView);
    v.Field("frontZ", frontZ);
    v.Field("rearZ", rearZ);
    v.Field("halfWidth", halfWidth);
    v.Field("sensorHeight", sensorHeight);
    v.Field("insetRect", insetRect);
    v.Field("guideLength", guideLength);
  }

 private:
  float Measure(float z, float dir) const;
  void Sound(float d);
  void StopTone();

  qm::Ref<VehicleController2017> controller_;
  float front_ = std::numeric_limits<float>::infinity();
  float rear_ = std::numeric_limits<float>::infinity();
  float sinceBeep_ = 0;
  bool beeping_ = false;
  bool toneOn_ = false;
  bool insetShown_ = false;
  float reverseHold_ = 0;  // s the inset stays after reversing stops
  float wheelbase_ = 2.5f, halfTrack_ = 0.75f, rearAxleZ_ = -1.2f;
};

}  // namespace Quillmoor
