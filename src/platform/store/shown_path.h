#pragma once
// A path or key as the store's messages show it: quoted, control bytes and broken UTF-8
// escaped, cut past 400 bytes, so that a data folder given on the command line can make
// neither a line of a hundred kilobytes nor one that breaks in two.

#include <string>
#include <string_view>

#include "platform/core/text.h"

namespace qm::store_detail {

inline std::string ShownPath(std::string_view path) { return "'" + Strings::Printable(path, 400) + "'"; }

}  // namespace qm::store_detail
