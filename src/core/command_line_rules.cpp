/*
 * Holds the out-of-line parts of the command-line rules: quoting one argument alone through
 * append_argument, and splitting an argument string the way the runtime does. It is the inverse of
 * append_argument's quoting.
 */
#include "core/command_line_rules.h"

namespace core::command_line {

std::string quote_argument(std::string_view argument) {
    std::string line;
    append_argument(line, argument);
    return line;
}

std::vector<std::string> split_arguments(std::string_view line) {
    std::vector<std::string> arguments;
    std::string current;
    bool in_argument = false;
    bool quoting = false;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // A run of blanks or tabs produces no empty arguments, since only an argument already
        // begun is pushed.
        if (!quoting && (c == ' ' || c == '\t')) {
            if (in_argument) {
                arguments.push_back(std::move(current));
                current.clear();
                in_argument = false;
            }
            ++i;
            continue;
        }
        in_argument = true;
        if (c == '\\') {
            // run counts the backslashes from i. For three backslashes then a mark, the result is
            // one backslash, a literal mark, and i moves past the mark. For two backslashes, the
            // result is one backslash, and the mark is read next and toggles quoting.
            std::size_t end = line.find_first_not_of('\\', i);
            std::size_t run = (end == std::string_view::npos ? line.size() : end) - i;
            if (i + run < line.size() && line[i + run] == '"') {
                current.append(run / 2, '\\');
                if (run % 2 == 1) {
                    current += '"';
                    i += run + 1;
                } else {
                    i += run; // the mark itself is read next
                }
            } else {
                current.append(run, '\\');
                i += run;
            }
        } else if (c == '"') {
            // A doubled mark inside quotes gives one literal mark and leaves quoting on.
            if (quoting && i + 1 < line.size() && line[i + 1] == '"') {
                current += '"';
                i += 2;
            } else {
                quoting = !quoting;
                ++i;
            }
        } else {
            current += c;
            ++i;
        }
    }
    // A bare pair of marks sets in_argument, so it yields an empty argument.
    if (in_argument) {
        arguments.push_back(std::move(current));
    }
    return arguments;
}

} // namespace core::command_line
