#pragma once

#include <nlohmann/json.hpp>

namespace core {

// Key order matters for several answers, so every JSON value keeps its insertion order.
using Json = nlohmann::ordered_json;

} // namespace core
