/*
 * Spawns one inactive figure per template in Start, then keeps one of them visible. Start takes
 * _currentIndex from the stored choice; the step methods change it first and hand it to
 * ShowCharacter, which wraps it, hides the figures, stores the choice, shows the chosen figure and
 * writes its name.
 */
#include "menu/character_selection.h"

#include <filesystem>

#include "game/keys.h"
#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/scene/resources.h"

namespace Quillmoor::Menu {

QM_REGISTER_COMPONENT(CharacterSelection);

namespace {
// Templates of a content folder, or none (without an error) when the folder does not exist.
std::vector<qm::GameObject*> TemplatesIn(const std::string& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  // The error_code overload reports a missing folder as false instead of throwing, so Start can
  // fall back to the prefab list.
  if (!std::filesystem::is_directory(std::filesystem::path(qm::Assets::ContentRoot()) / folder, ec)) return {};
  return qm::Resources::LoadAll(folder);
}
}  // namespace

// ---- CharacterSelection ----------------------------------------------------------------------
void CharacterSelection::Start() {
  std::vector<qm::GameObject*> templates = TemplatesIn(_charactersFolder);
  if (templates.empty())
    for (auto& p : _charactersPrefabs)
      if (qm::GameObject* t = p.get()) templates.push_back(t);
  qm::Transform* at = _characterTransform.get();
  for (qm::GameObject* t : templates) {
    qm::GameObject* figure = qm::Instantiate(t, at ? at->position() : qm::Vector3{},
                                             at ? at->rotation() : qm::Quaternion{}, at);
    figure->transform()->SetParent(transform(), true);
    figure->SetActive(false);
    _characters.push_back(figure);
  }
  _currentIndex = Keys::Get(Keys::kCharacterIndex);  // the last choice (out of range wraps)
  ShowCharacter(_currentIndex);
}

void CharacterSelection::IncreaseIndex() { ShowCharacter(++_currentIndex); }
void CharacterSelection::DecreaseIndex() { ShowCharacter(--_currentIndex); }

void CharacterSelection::ShowCharacter(int index) {
  const int last = static_cast<int>(_characters.size()) - 1;
  if (last < 0) return;
  // With 4 figures, 4 wraps to 0 and -1 to 3; a stored 9 gives 0 too.
  if (index > last) _currentIndex = 0;
  else if (index < 0) _currentIndex = last;
  for (auto& c : _characters)
    if (qm::GameObject* g = c.get()) g->SetActive(false);
  // Compared first, so showing the stored figure again writes nothing; a stored index that had to
  // wrap is replaced.
  if (_currentIndex != Keys::Get(Keys::kCharacterIndex)) Keys::Set(Keys::kCharacterIndex, _currentIndex);
  if (qm::GameObject* g = _characters[static_cast<std::size_t>(_currentIndex)].get()) {
    g->SetActive(true);
    if (qm::Text* t = _nameText.get()) {
      std::string name = g->name();
      // Cuts from the marker on, so "Driver(Clone)" is shown as "DRIVER"; only ASCII letters are
      // raised.
      if (const auto clone = name.find("(Clone)"); clone != std::string::npos) name.erase(clone);
      for (char& ch : name)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      t->text = name;
    }
  }
}

}  // namespace Quillmoor::Menu
