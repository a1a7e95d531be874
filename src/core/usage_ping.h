#pragma once
// The send_ping command: one anonymous usage record posted to the vendor's web site.

#include "core/dispatch.h"

#include <string>
#include <string_view>

namespace core {

// 8 to 64 characters, each an ASCII letter, an ASCII digit or "-".
bool is_valid_install_id(std::string_view install_id);

struct UsagePingBody {
    std::string app;
    std::string install_id;
    std::string locale;
    std::string os;
    std::string state;
    std::string version;
};

// Cuts the locale to 12 and the state to 8 characters (code points, never inside one).
UsagePingBody make_usage_ping_body(std::string_view install_id, std::string_view locale,
                                   std::string_view state);

// Compact JSON, keys in the record's order, non-ASCII characters written as they are.
std::string usage_ping_json(const UsagePingBody& body);

// The outcome is dropped: a ping that fails is not worth reporting to anyone.
void post_usage_ping(const Context& context, const UsagePingBody& body);

// Answers null whatever became of the request; only argument errors reject the call.
CommandResult send_ping_command(const Context& context, const ArgReader& arguments);

} // namespace core
