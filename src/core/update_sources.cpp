#include "core/update_sources.h"

#include "core/text.h"
#include "core/version_text.h"

#include <algorithm>
#include <array>
#include <vector>

namespace core {
namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

bool names_this_program(const Json& element) {
    if (!element.is_object()) {
        return false;
    }
    for (const char* key : {"slug", "id", "key", "programme", "program", "name"}) {
        auto member = element.find(key);
        if (member != element.end() && member->is_string()) {
            const auto& name = member->get_ref<const std::string&>();
            if (equals_ignoring_ascii_case(name, "dezuro") ||
                equals_ignoring_ascii_case(name, "corvel loader") ||
                equals_ignoring_ascii_case(name, "corvel dezuro")) {
                return true;
            }
        }
    }
    return false;
}

const Json* member_or_null(const Json& object, const char* key) {
    auto member = object.find(key);
    return member == object.end() ? nullptr : &*member;
}

// Only the first of these that exists is ever searched.
const Json* own_entry(const Json& object) {
    if (const Json* entry = member_or_null(object, "dezuro")) {
        return entry;
    }
    for (const char* group : {"programmes", "programs"}) {
        const Json* members = member_or_null(object, group);
        if (members && members->is_object()) {
            if (const Json* entry = member_or_null(*members, "dezuro")) {
                return entry;
            }
        }
    }
    return nullptr;
}

std::optional<std::string> usable_version(const Json& object) {
    const Json* version = member_or_null(object, "version");
    if (version && version->is_string()) {
        const auto& text = version->get_ref<const std::string&>();
        if (parse_version(text)) {
            return clean_version_text(text);
        }
    }
    return std::nullopt;
}

// One value being searched and the step of its search to take next.
struct SearchFrame {
    const Json* value;
    int step = 0;
};

} // namespace

// Depth-first with its own stack rather than by recursion, so that a deeply nested answer
// cannot exhaust the worker thread's stack.
std::optional<std::string> find_dezuro_version(const Json& feed) {
    constexpr std::array<const char*, 3> nested_lists = {"updates", "items", "data"};
    std::vector<SearchFrame> stack{{&feed}};
    while (!stack.empty()) {
        const Json& value = *stack.back().value;
        int step = stack.back().step++;
        if (value.is_array()) {
            // The first element naming this program decides, even when it holds no version.
            auto element =
                step == 0 ? std::ranges::find_if(value, names_this_program) : value.end();
            if (element != value.end()) {
                stack.push_back({&*element});
            } else {
                stack.pop_back();
            }
            continue;
        }
        if (!value.is_object()) {
            stack.pop_back();
            continue;
        }
        if (step == 0) {
            if (const Json* entry = own_entry(value)) {
                stack.push_back({entry});
            }
        } else if (step == 1) {
            if (auto version = usable_version(value)) {
                return version;
            }
        } else if (step - 2 < static_cast<int>(nested_lists.size())) {
            if (const Json* nested = member_or_null(value, nested_lists[step - 2])) {
                stack.push_back({nested});
            }
        } else {
            stack.pop_back();
        }
    }
    return std::nullopt;
}

namespace {

constexpr std::u32string_view scanned_word = U"dezuro";
constexpr std::size_t scan_window = 40;

// What lower-casing the page changes for the scan: only ASCII letters lower-case into the word
// searched, and only U+0130 (capital I with dot above) lower-cases into two characters, which
// moves every later character one further from a "dezuro" before it. Every other character
// keeps its count and can neither become a letter of the word, a digit nor a dot.
std::u32string lower_case_for_scan(std::string_view page) {
    std::u32string lowered;
    lowered.reserve(page.size());
    std::size_t position = 0;
    while (position < page.size()) {
        char32_t c = text::next_code_point(page, position);
        if (c >= U'A' && c <= U'Z') {
            lowered += static_cast<char32_t>(c + 32);
        } else if (c == 0x130) {
            lowered += U"i\u0307";
        } else {
            lowered += c;
        }
    }
    return lowered;
}

bool is_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// The version run starting at the first digit of the window, if it makes a candidate.
std::optional<VersionNumbers> candidate_after(std::u32string_view window) {
    auto first_digit = std::ranges::find_if(window, is_digit);
    if (first_digit == window.end()) {
        return std::nullopt;
    }
    std::string run;
    for (auto c = first_digit; c != window.end() && (is_digit(*c) || *c == U'.'); ++c) {
        run += static_cast<char>(*c);
    }
    while (run.ends_with('.')) {
        run.pop_back();
    }
    if (std::ranges::count(run, '.') != 2) {
        return std::nullopt;
    }
    return parse_version(run);
}

} // namespace

std::optional<std::string> scan_download_page(std::string_view page) {
    std::string lossy;
    if (!text::is_valid_utf8(page)) {
        lossy = text::utf8_lossy(page);
        page = lossy;
    }
    std::u32string lowered = lower_case_for_scan(page);
    std::u32string_view rest = lowered;
    std::optional<VersionNumbers> greatest;
    for (auto found = rest.find(scanned_word); found != std::u32string_view::npos;
         found = rest.find(scanned_word)) {
        rest.remove_prefix(found + scanned_word.size());
        auto candidate = candidate_after(rest.substr(0, scan_window));
        if (candidate && (!greatest || *candidate > *greatest)) {
            greatest = std::move(candidate);
        }
    }
    if (!greatest) {
        return std::nullopt;
    }
    return std::to_string((*greatest)[0]) + "." + std::to_string((*greatest)[1]) + "." +
           std::to_string((*greatest)[2]);
}

} // namespace core
