#pragma once
// Cameras and lights.
//
// A camera looks along its object's forward (+z) with +y up. Screen points are pixels with the
// origin at the bottom left; viewport points run 0..1 from the bottom left. The z of a screen
// or viewport point is the distance in metres along the camera's forward.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace qm {

enum class CameraClearFlags : int { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
QM_ENUM_NAMES(CameraClearFlags, CameraClearFlags::Skybox, CameraClearFlags::SolidColor, CameraClearFlags::Depth, CameraClearFlags::Nothing)

class Camera final : public Component {
  QM_COMPONENT(Camera)

 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  float depth = 0.0f;  // cameras draw in increasing depth; the highest is on top
  Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  // Normalised viewport rectangle: x, y (bottom left) and width, height.
  Vector4 rect{0, 0, 1, 1};

  // Width / height. Follows the screen until set; ResetAspect() makes it follow again.
  float aspect() const;
  void SetAspect(float a);
  void ResetAspect() { aspectSet_ = false; }

  int pixelWidth() const;
  int pixelHeight() const;

  // The enabled camera on an active object tagged "MainCamera" (the first enabled), or null.
  static Camera* main();
  // Every enabled camera on an active object, in increasing depth (ties: creation order).
  // The reference stays valid until the next call.
  static const std::vector<Camera*>& allCameras();
  static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  // Through the screen point, starting on the near plane (unit direction away from the camera).
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;

  // World to camera space in the engine's frame (camera at the origin looking along +z).
  Matrix4x4 worldToCameraMatrix() const;

  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("fieldOfView", fieldOfView);
    v.Field("nearClipPlane", nearClipPlane);
    v.Field("farClipPlane", farClipPlane);
    v.Field("depth", depth);
    v.Field("clearColor", backgroundColor);
    v.Field("clearFlags", clearFlags);
    v.Field("rect", rect);
    v.Method("ResetAspect", &Camera::ResetAspect);
  }

 private:
  float aspect_ = 16.0f / 9.0f;
  bool aspectSet_ = false;
};

enum class LightType : int { Spot = 0, Directional = 1, Point = 2 };
QM_ENUM_NAMES(LightType, LightType::Spot, LightType::Directional, LightType::Point)
enum class LightShadows : int { None = 0, Hard = 1, Soft = 2 };
QM_ENUM_NAMES(LightShadows, LightShadows::None, LightShadows::Hard, LightShadows::Soft)

class Light final : public Component {
  QM_COMPONENT(Light)

 public:
  LightType type = LightType::Point;
  Color color = Color::white();
  float intensity = 1.0f;
  float range = 10.0f;      // point and spot: metres to where the light reaches 0
  float spotAngle = 30.0f;  // spot: full cone angle in degrees
  LightShadows shadows = LightShadows::None;  // only the sun (a directional light) casts them

  // Every enabled light on an active object, in the order they were enabled.
  static const std::vector<Light*>& allLights();

  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("type", type);
    v.Field("color", color);
    v.Field("intensity", intensity);
    v.Field("range", range);
    v.Field("spotAngle", spotAngle);
    v.Field("shadows", shadows);
  }
};

}  // namespace qm
