#pragma once
// Particles, glow decals and the camera's screen effects.

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/transform.h"
#include "platform/core/reflect.h"
#include "platform/render/material.h"

namespace qm {

// A small particle system for hit sparks and collect effects. Particles start at the object's
// position with a random direction inside a cone of `spreadAngle` degrees around its forward,
// fly at `startSpeed` m/s, fall with gravity × `gravityModifier` and live `startLifetime`
// seconds (scaled time), fading from startColor to endColor. Deterministic for a given seed.
class ParticleSystem final : public Component {
  QM_COMPONENT(ParticleSystem)

 public:
  float duration = 1.0f;  // seconds of emission per Play; with looping, repeats
  bool looping = false;
  bool playOnAwake = false;
  float startLifetime = 1.0f;
  float startSpeed = 5.0f;
  float startSize = 0.1f;
  Color startColor{1.0f, 0.8f, 0.3f, 1.0f};
  Color endColor{1.0f, 0.3f, 0.0f, 0.0f};
  float gravityModifier = 1.0f;
  float spreadAngle = 60.0f;
  float emissionRate = 0.0f;  // particles a second while playing
  int burstCount = 20;        // emitted at once by Play
  int maxParticles = 200;
  int seed = 1;
  Asset<Material> material;  // "glow" by default when empty

  void Play();
  void Stop();  // stops emitting; live particles finish their lives
  void Emit(int count);
  void Clear() { particles_.clear(); }
  bool isPlaying() const { return playing_; }
  bool isAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }

  struct Particle {
    Vector3 position, velocity;
    float age, lifetime, size;
  };
  const std::vector<Particle>& particles() const { return particles_; }
  Color ColorAt(const Particle& p) const;

  static const std::vector<ParticleSystem*>& allSystems();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // Advances the simulation by dt seconds (Update does it with the frame's delta time).
  void Simulate(float dt);

  template <class V>
  void Reflect(V& v) {
    v.Field("duration", duration);
    v.Field("looping", looping);
    v.Field("playOnAwake", playOnAwake);
    v.Field("startLifetime", startLifetime);
    v.Field("startSpeed", startSpeed);
    v.Field("startSize", startSize);
    v.Field("startColor", startColor);
    v.Field("endColor", endColor);
    v.Field("gravityModifier", gravityModifier);
    v.Field("spreadAngle", spreadAngle);
    v.Field("emissionRate", emissionRate);
    v.Field("burstCount", burstCount);
    v.Field("maxParticles", maxParticles);
    v.Field("seed", seed);
    v.Field("material", material);
    v.Method("Play", &ParticleSystem::Play);
    v.Method("Stop", &ParticleSystem::Stop);
    v.Method("Emit", &ParticleSystem::Emit);
  }

 private:
  float NextRandom();  // [0, 1)
  std::vector<Particle> particles_;
  bool playing_ = false;
  float playTime_ = 0;
  float emitCarry_ = 0;
  std::uint32_t rng_ = 0;
};

// A glow decal thrown along the object's forward: a `size` × `size` patch centred
// `distance` metres ahead, facing back at the projector (underglow: point it down).
class Projector final : public Component {
  QM_COMPONENT(Projector)

 public:
  Asset<Material> material;  // "glow" material; _Color tints it
  float size = 2.0f;
  float distance = 0.5f;

  static const std::vector<Projector*>& allProjectors();
  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("material", material);
    v.Field("size", size);
    v.Field("distance", distance);
  }
};

// Screen effects: components on a camera, each applied while it is enabled.
class Bloom final : public Component {
  QM_COMPONENT(Bloom)

 public:
  float intensity = 0.6f;
  float threshold = 0.95f;  // brightness (0..1) above which pixels glow
  template <class V>
  void Reflect(V& v) {
    v.Field("intensity", intensity);
    v.Field("threshold", threshold);
  }
};

class SunShafts final : public Component {
  QM_COMPONENT(SunShafts)

 public:
  float intensity = 0.35f;
  Color sunColor{1.0f, 0.92f, 0.75f, 1.0f};
  // Where the shafts come from; without one, the sun light's direction.
  Ref<Transform> sunTransform;
  template <class V>
  void Reflect(V& v) {
    v.Field("intensity", intensity);
    v.Field("sunColor", sunColor);
    v.Field("sunTransform", sunTransform);
  }
};

class ColorGrading final : public Component {
  QM_COMPONENT(ColorGrading)

 public:
  float exposure = 0.0f;  // stops
  float contrast = 1.1f;
  float saturation = 1.15f;
  Color tint = Color::white();
  template <class V>
  void Reflect(V& v) {
    v.Field("exposure", exposure);
    v.Field("contrast", contrast);
    v.Field("saturation", saturation);
    v.Field("tint", tint);
  }
};

}  // namespace qm
