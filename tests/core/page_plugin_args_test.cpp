/*
 * Checks how the JSON arguments of page plugin calls become typed options. Each reader takes the
 * command key and the argument object and fills defaults for missing optional keys. Wrong types
 * and missing required keys get the same invalid args message form launch_program uses, naming
 * that command key. file_dialog_filter_text and file_dialog_answer turn filters and chosen paths
 * back into dialog text or JSON.
 */
#include "core/page_plugin_args.h"

#include <gtest/gtest.h>

namespace {

using core::Json;

TEST(PagePluginArgs, WindowLabelDefaultsToMainAndRefusesOthers) {
    // A missing label defaults to main. main is the only label accepted, and any other string is
    // answered "window not found".
    EXPECT_EQ(core::read_window_label("plugin:window|hide", Json::object()).value(), "main");
    EXPECT_EQ(core::read_window_label("plugin:window|hide", Json::object({{"label", "main"}})),
              "main");
    EXPECT_EQ(
        core::read_window_label("plugin:window|hide", Json::object({{"label", "other"}})).error(),
        "window not found");
    EXPECT_EQ(core::read_window_label("plugin:window|hide", Json::object({{"label", 5}})).error(),
              "invalid args `label` for command `plugin:window|hide`: invalid type: integer `5`, "
              "expected a string");
}

TEST(PagePluginArgs, MessageOptions) {
    // A message alone gets the info kind and no OK/Cancel buttons.
    auto plain =
        core::read_message_options("plugin:dialog|message", Json::object({{"message", "Saved"}}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->message, "Saved");
    EXPECT_EQ(plain->kind, core::MessageKind::info);
    EXPECT_FALSE(plain->ok_cancel);

    auto confirm = core::read_message_options("plugin:dialog|message",
                                              Json::object({{"message", "Delete?"},
                                                            {"title", "Corvel Dezuro"},
                                                            {"kind", "warning"},
                                                            {"buttons", "OkCancel"}}));
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->title, "Corvel Dezuro");
    EXPECT_EQ(confirm->kind, core::MessageKind::warning);
    EXPECT_TRUE(confirm->ok_cancel);

    EXPECT_EQ(core::read_message_options("plugin:dialog|message", Json::object()).error(),
              "invalid args `message` for command `plugin:dialog|message`: command "
              "plugin:dialog|message missing required key message");
}

TEST(PagePluginArgs, FileDialogOptions) {
    // Dialog settings sit under an options key, and each filter has a name and a list of
    // extensions.
    auto options = core::read_file_dialog_options(
        "plugin:dialog|open", Json::parse(R"({"options":{"multiple":true,"title":"Add programs",
                        "filters":[{"name":"Executable","extensions":["exe","bat","cmd","lnk"]}]}})"));
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->multiple);
    EXPECT_FALSE(options->directory);
    EXPECT_EQ(options->title, "Add programs");
    ASSERT_EQ(options->filters.size(), 1u);
    // A name, then its extensions as *.ext joined by spaces inside parentheses.
    EXPECT_EQ(core::file_dialog_filter_text(options->filters),
              "Executable (*.exe *.bat *.cmd *.lnk)");

    // A missing options key reads as all defaults with no filters.
    auto empty = core::read_file_dialog_options("plugin:dialog|save", Json::object());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->filters.empty());

    auto bad = core::read_file_dialog_options("plugin:dialog|open",
                                              Json::parse(R"({"options":{"multiple":"yes"}})"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "invalid args `multiple` for command `plugin:dialog|open`: invalid "
                           "type: string \"yes\", expected a boolean");
}

TEST(PagePluginArgs, FilterTextDropsCharactersThatWouldBreakIt) {
    std::vector<core::FileFilter> filters = {
        {"JSON", {"json"}}, {"Odd (x)", {"a;b", "c d", ""}}, {"Nothing", {}}};
    // Parentheses are dropped from names, and semicolons and spaces from extensions. An empty
    // extension is skipped, a filter with no extensions is left out, and filters are joined by ;;.
    EXPECT_EQ(core::file_dialog_filter_text(filters), "JSON (*.json);;Odd x (*.ab *.cd)");
}

TEST(PagePluginArgs, DialogAnswers) {
    // No paths give null either way. One path gives a string unless multiple is set, which gives a
    // one-element array.
    EXPECT_EQ(core::file_dialog_answer({}, false), Json(nullptr));
    EXPECT_EQ(core::file_dialog_answer({}, true), Json(nullptr));
    EXPECT_EQ(core::file_dialog_answer({"/a"}, false), Json("/a"));
    EXPECT_EQ(core::file_dialog_answer({"/a", "/b"}, true), Json({"/a", "/b"}));
    EXPECT_EQ(core::file_dialog_answer({"/a"}, true), Json::array({"/a"}));
}

TEST(PagePluginArgs, NotificationAndListenRequests) {
    auto notification = core::read_notification_options(
        "plugin:notification|notify", Json::parse(R"({"options":{"title":"Corvel Dezuro"}})"));
    ASSERT_TRUE(notification);
    EXPECT_EQ(notification->title, "Corvel Dezuro");
    EXPECT_EQ(notification->body, "");

    auto listen = core::read_listen_request(
        "plugin:event|listen", Json::object({{"event", "tray-run-requested"}, {"handler", 4}}));
    ASSERT_TRUE(listen);
    EXPECT_EQ(listen->handler, 4);
    // handler must be an integer and is required.
    EXPECT_FALSE(core::read_listen_request("plugin:event|listen",
                                           Json::object({{"event", "x"}, {"handler", "4"}})));
    EXPECT_FALSE(core::read_listen_request("plugin:event|listen", Json::object({{"event", "x"}})));

    auto unlisten = core::read_unlisten_request("plugin:event|unlisten",
                                                Json::object({{"event", "x"}, {"eventId", 2}}));
    ASSERT_TRUE(unlisten);
    EXPECT_EQ(unlisten->id, 2u);
}

} // namespace
