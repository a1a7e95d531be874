#pragma once
// Tests only: the end-to-end tests slow a stand-in down, or make it hang, to play a Windows tool
// that answers late or never. The variable CORVEL_STANDIN_DELAY holds "name:milliseconds" items
// separated by commas ("tasklist:600000,powershell:2000"); the stand-in of that name waits that
// long before it does anything ("powershell-launch" holds back only a launch, after its script
// was read). The host reads no such variable: its children inherit it.

#include <string_view>

namespace standins {

// The delay that `setting` gives the stand-in `name`, in milliseconds; 0 when none.
long long delay_for(std::string_view setting, std::string_view name);

// Waits as CORVEL_STANDIN_DELAY asks of the stand-in `name`.
void delay_if_asked(std::string_view name);

} // namespace standins
