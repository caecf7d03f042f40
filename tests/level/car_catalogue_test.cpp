// The car catalogue of the real content against the car templates that exist.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content_world.h"
#include "game/car_catalogue.h"
#include "level/level_setup.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor::testing {
namespace {

class CarCatalogueContent : public ContentWorld {};

// Every template under Prefabs/Cars is listed once, and every listed car is such a template:
// a car added on one side only fails here instead of shifting players' "CarIndex".
TEST_F(CarCatalogueContent, ListsExactlyTheCarTemplatesOfTheFolder) {
  const Core::CarCatalogue* catalogue = Core::CarCatalogue::Load();
  ASSERT_NE(catalogue, nullptr);
  const std::string folder = Game::InstantiateCar()._carFolderPath;
  const std::vector<qm::GameObject*> templates = qm::Resources::LoadAll(folder);
  ASSERT_FALSE(templates.empty());
  for (const qm::GameObject* t : templates) {
    const auto listed = std::count_if(catalogue->cars().begin(), catalogue->cars().end(),
                                      [&](const Core::CarEntry& e) { return e.Template.get() == t; });
    EXPECT_EQ(listed, 1) << folder << "/" << t->name() << " in the catalogue";
    EXPECT_NE(t->GetComponent<VehicleController2017>(), nullptr) << t->name() << " is a car";
  }
  for (const Core::CarEntry& e : catalogue->cars())
    EXPECT_NE(std::find(templates.begin(), templates.end(), e.Template.get()), templates.end())
        << "catalogue car " << e.Index << " '" << e.Name << "' is a template of " << folder;
  EXPECT_TRUE(catalogue->Problems().empty());
}

}  // namespace
}  // namespace Quillmoor::testing
