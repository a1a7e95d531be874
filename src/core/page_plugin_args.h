#pragma once
// Reading the arguments of the framework commands the host carries out for the page, and shaping
// their answers. The dialogs and windows themselves are the desktop shell's.

#include "core/json.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct FileDialogOptions {
    bool multiple = false;
    bool directory = false;
    std::string title;
    std::string default_path;
    std::vector<FileFilter> filters;
};

enum class MessageKind { info, warning, error };

struct MessageOptions {
    std::string message;
    std::string title;
    MessageKind kind = MessageKind::info;
    bool ok_cancel = false;
};

struct NotificationOptions {
    std::string title;
    std::string body;
};

// The window a window command names: "label", "main" when absent. The host has only that one
// window, so any other label is refused with "window not found".
std::expected<std::string, std::string> read_window_label(std::string_view command,
                                                          const Json& arguments);

std::expected<MessageOptions, std::string> read_message_options(std::string_view command,
                                                                const Json& arguments);

// {options: {...}}; every option may be left out.
std::expected<FileDialogOptions, std::string> read_file_dialog_options(std::string_view command,
                                                                       const Json& arguments);

std::expected<NotificationOptions, std::string> read_notification_options(std::string_view command,
                                                                          const Json& arguments);

// {event, handler} of "plugin:event|listen" and {event, eventId} of "plugin:event|unlisten".
struct ListenRequest {
    std::string event;
    std::int64_t handler = 0;
};
struct UnlistenRequest {
    std::string event;
    std::uint32_t id = 0;
};
std::expected<ListenRequest, std::string> read_listen_request(std::string_view command,
                                                              const Json& arguments);
std::expected<UnlistenRequest, std::string> read_unlisten_request(std::string_view command,
                                                                  const Json& arguments);

// Named filters in the file dialog's own form: "Executable (*.exe *.bat);;JSON (*.json)".
// Characters that would end a filter early are dropped from names and extensions.
std::string file_dialog_filter_text(const std::vector<FileFilter>& filters);

// null when nothing was chosen; one path, or the list of paths when several were asked for.
Json file_dialog_answer(const std::vector<std::string>& chosen, bool multiple);

} // namespace core
