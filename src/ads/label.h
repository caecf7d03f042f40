#pragma once
// Writes the text of a label component (the interface toolkit's Text, or any component with a
// reflected string field "text") without this folder depending on the toolkit's headers.
// A component without such a field stands for its object: the first component there that has
// one is used (so a scene may refer to the label's object). A null label does nothing; an
// object with no text at all is reported once.

#include <string>
#include <string_view>

#include "platform/core/component.h"

namespace Quillmoor::Ads {

void SetLabelText(qm::Component* label, std::string_view text);
// The label's current text; empty for a null label or one without the field.
std::string LabelText(qm::Component* label);

}  // namespace Quillmoor::Ads
