#pragma once
// The arguments of a page call as the bridge receives them: one JSON text.

#include "core/json.h"

#include <string>
#include <string_view>

namespace core {

// Page strings may hold half of a surrogate pair (a label cut inside an emoji), which the page's
// JSON writer sends as a lone \u escape that a strict reader refuses. Each such escape becomes
// \ufffd; everything else is left as it is.
std::string replace_lone_surrogate_escapes(std::string_view json_text);

// The arguments value of one call; a text that is no JSON at all counts as an object without
// keys, so the command answers with its usual argument errors.
Json parse_call_arguments(std::string_view json_text);

} // namespace core
