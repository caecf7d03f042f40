/*
 * Hands the escaping and the cut at maxBytes to Strings::Printable.
 */
#include "platform/runtime/message_text.h"

#include "platform/core/text.h"

namespace qm {

std::string MessageText(std::string_view text, std::size_t maxBytes) { return Strings::Printable(text, maxBytes); }

}  // namespace qm
