/*
 * Parses a comma-separated list of "name:milliseconds" items from an environment variable and puts
 * the calling process to sleep when an item matches its name; delay_if_asked reads the variable
 * and delay_for does the parsing.
 */
#include "standins/test_delay.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace standins {

long long delay_for(std::string_view setting, std::string_view name) {
    while (!setting.empty()) {
        std::size_t end = setting.find(',');
        std::string_view item = setting.substr(0, end);
        setting = end == std::string_view::npos ? std::string_view() : setting.substr(end + 1);
        std::size_t colon = item.find(':');
        // Names match exactly and case-sensitively; a later item is still checked when this one
        // has a bad number, so "tasklist:x,tasklist:50" gives 50.
        if (colon == std::string_view::npos || item.substr(0, colon) != name) {
            continue;
        }
        std::string_view digits = item.substr(colon + 1);
        long long milliseconds = 0;
        auto [last, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), milliseconds);
        // Zero, negative or partly numeric values such as "12ms" count as no delay.
        if (error == std::errc() && last == digits.data() + digits.size() && milliseconds > 0) {
            return milliseconds;
        }
    }
    return 0;
}

void delay_if_asked(std::string_view name) {
    const char* setting = std::getenv("CORVEL_STANDIN_DELAY");
    if (long long milliseconds = setting ? delay_for(setting, name) : 0; milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

} // namespace standins
