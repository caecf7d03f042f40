/*
 * Prepares the state that the city tests share and builds small fixtures in it. The constructor
 * points the assets at the content, resets process-wide settings and adds the subsystems, so a
 * test body starts with a ready world. The helpers create their objects straight in that world,
 * and Run advances it in fixed frames.
 */
#include "city_world.h"

#include "city/waypoints_container.h"
#include "platform/audio/audio.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/render/render_subsystem.h"
#include "platform/render/settings.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/ui_subsystem.h"

namespace Gridwell::Testing {

CityWorld::CityWorld() {
  qm::Assets::SetContentRoot(QM_CONTENT_DIR);
  qm::RegisterAudioClipLoader();
  qm::Material::RegisterLoaders();
  qm::RenderSettings::Reset();
  qm::Time::SetTimeScale(1.0f);
  // A fixed seed starts every test from the same random state.
  qm::Random::InitState(12345);
  world.AddSubsystem(std::make_unique<qm::InputSubsystem>());
  world.AddSubsystem(qm::RenderSubsystem::CreateNull());
  world.AddSubsystem(std::make_unique<qm::AudioSubsystem>());
  world.AddSubsystem(std::make_unique<qm::UiSubsystem>());
  world.AddSubsystem(std::make_unique<qm::PhysicsSubsystem>());
}

CityWorld::~CityWorld() {
  // Time scale and render settings are static and would outlive this world, so they are put back
  // for the next test.
  qm::Time::SetTimeScale(1.0f);
  qm::RenderSettings::Reset();
}

void CityWorld::Run(double seconds, const std::function<void()>& everyFrame) {
  // The margin absorbs rounding in the summed time: 0.1 s gives five frames, not six. A part frame
  // rounds up, so 0.05 s gives three.
  for (double t = 0; t < seconds - 1e-9; t += kFrame) {
    Frame();
    if (everyFrame) everyFrame();
  }
}

bool CityWorld::LoadScene(const std::string& path) {
  qm::LoadResult r = qm::SceneLoader::Load(path, world.activeScene());
  return r.ok;
}

qm::GameObject* CityWorld::Ground(float half) {
  qm::GameObject* go = qm::GameObject::Create("Ground");
  // Both triangles wind so that their normals point up (+y).
  go->AddComponent<qm::MeshCollider>()->SetTriangles({{-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}},
                                                     {0, 1, 2, 0, 2, 3});
  return go;
}

GridwellWaypointsContainer* CityWorld::Lanes(const std::string& name, const std::vector<qm::Vector3>& points) {
  qm::GameObject* go = qm::GameObject::Create(name);
  for (std::size_t i = 0; i < points.size(); ++i)
    qm::GameObject::Create("P" + std::to_string(i), go->transform())->transform()->SetPosition(points[i]);
  // Added last, when the points are already its children in lane order.
  return go->AddComponent<GridwellWaypointsContainer>();
}

qm::GameObject* CityWorld::Block(qm::Vector3 centre, qm::Vector3 size) {
  qm::GameObject* go = qm::GameObject::Create("Building");
  go->transform()->SetPosition(centre);
  go->AddComponent<qm::BoxCollider>()->SetSize(size);
  return go;
}

}  // namespace Gridwell::Testing
