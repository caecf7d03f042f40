#pragma once
// The driver figure shown beside the car in the garage.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/validation.h"
#include "platform/ui/widgets.h"

namespace Quillmoor::Menu {

// The driver figures beside the car; the choice is stored (the walking figure of free driving
// wears it) and shown again on the next visit.
class CharacterSelection final : public qm::Behaviour {
  QM_COMPONENT(CharacterSelection)

 public:
  void Validate(qm::ContentProblems& p) const override { p.Require("_characterTransform", _characterTransform); }
  void IncreaseIndex();
  void DecreaseIndex();
  void ShowCharacter(int index);
  int currentIndex() const { return _currentIndex; }
  int count() const { return static_cast<int>(_characters.size()); }

  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_characterTransform", _characterTransform);
    v.Field("_charactersPrefabs", _charactersPrefabs);
    v.Field("_charactersFolder", _charactersFolder);
    v.Field("_nameText", _nameText);
    v.Method("IncreaseIndex", &CharacterSelection::IncreaseIndex);
    v.Method("DecreaseIndex", &CharacterSelection::DecreaseIndex);
  }

 private:
  qm::Ref<qm::Transform> _characterTransform;
  std::vector<qm::Ref<qm::GameObject>> _charactersPrefabs;
  // When set and the folder holds templates, they replace `_charactersPrefabs`.
  std::string _charactersFolder;
  qm::Ref<qm::Text> _nameText;  // shows the figure's name, when set
  std::vector<qm::Ref<qm::GameObject>> _characters;
  int _currentIndex = 0;
};

}  // namespace Quillmoor::Menu
