#pragma once
// Cycles the level's cameras by enabling exactly one camera component of a named list.
// The keyboard camera key calls NextCam; the trailer volumes call ActivateCam and lock the
// cycling with canChangeCamera. A car-kit class (Quillmoor::Kit, see orbit_camera.h).

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/render/camera.h"

namespace Quillmoor::Kit {

class CameraManager final : public qm::Behaviour {
  QM_COMPONENT(CameraManager)

 public:
  std::vector<qm::Ref<qm::Camera>> Cams;   // built at start from camerasName
  std::vector<std::string> camerasName;    // scene object names of the cameras
  bool canChangeCamera = false;            // set at start; false locks NextCam
  int CameraID = 0;                        // index of the active camera

  // Next camera in the list (after the last, the first); nothing while cycling is locked.
  void NextCam();
  // Enables only camera `index`; CameraID is left as it is. An index outside the list
  // changes nothing (logged).
  void ActivateCam(int index);

  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("Cams", Cams);
    v.Field("camerasName", camerasName);
    v.Field("canChangeCamera", canChangeCamera);
    v.Field("CameraID", CameraID);
    v.Method("NextCam", &CameraManager::NextCam);
    v.Method("ActivateCam", &CameraManager::ActivateCam);
  }

 private:
  qm::Routine StartRoutineBody();
  // Disables every camera of the list and enables Cams[index] (false if index is outside).
  bool Show(int index);
};

}  // namespace Quillmoor::Kit
