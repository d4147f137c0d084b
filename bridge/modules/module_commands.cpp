/*
 * Keeps one fixed table from module name to command names and answers two questions from it: which
 * commands a module has, and which modules there are. The table is built on first use and not
 * changed afterwards, so the references handed out stay valid until static destruction. The name
 * list is derived from the table's keys, which means a module added to the table appears in both
 * answers.
 */
#include "bridge/modules/module_commands.h"

#include <map>

namespace marovel {
namespace {

using CommandLists = std::map<std::string, std::vector<std::string>, std::less<>>;

// A function-local static is initialised once, even with concurrent first calls, and is ready when
// another static initialiser asks for it early. The map orders modules by name, but nothing sorts
// the command vectors: a new command must be written at its alphabetical place to keep name order.
// Two rows with the same module name would not be merged; one of them would be lost. Command names
// repeat between modules, as `set_icon` does in menu, tray and window, so a name identifies a
// command only together with its module. Being listed makes a command known, not runnable: the
// window module runs only `close` and `destroy`.
const CommandLists& commandLists() {
  static const CommandLists kLists = {
      {"app",
       {"app_hide", "app_show", "bundle_type", "default_window_icon",
        "fetch_data_store_identifiers", "identifier", "name", "register_listener",
        "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
        "shell_version", "supports_multiple_windows", "version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"webview",
       {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
        "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
        "set_webview_background_color", "set_webview_focus", "set_webview_position",
        "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
        "webview_show", "webview_size"}},
      {"window",
       {"activity_name",
        "available_monitors",
        "center",
        "close",
        "create",
        "current_monitor",
        "cursor_position",
        "destroy",
        "get_all_windows",
        "hide",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "maximize",
        "minimize",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "request_user_attention",
        "scale_factor",
        "scene_identifier",
        "set_always_on_bottom",
        "set_always_on_top",
        "set_background_color",
        "set_badge_count",
        "set_badge_label",
        "set_closable",
        "set_content_protected",
        "set_cursor_grab",
        "set_cursor_icon",
        "set_cursor_position",
        "set_cursor_visible",
        "set_decorations",
        "set_effects",
        "set_enabled",
        "set_focus",
        "set_focusable",
        "set_fullscreen",
        "set_icon",
        "set_ignore_cursor_events",
        "set_max_size",
        "set_maximizable",
        "set_min_size",
        "set_minimizable",
        "set_overlay_icon",
        "set_position",
        "set_progress_bar",
        "set_resizable",
        "set_shadow",
        "set_simple_fullscreen",
        "set_size",
        "set_size_constraints",
        "set_skip_taskbar",
        "set_theme",
        "set_title",
        "set_title_bar_style",
        "set_visible_on_all_workspaces",
        "show",
        "start_dragging",
        "start_resize_dragging",
        "theme",
        "title",
        "toggle_maximize",
        "unmaximize",
        "unminimize"}},
  };
  return kLists;
}

}  // namespace

// Matching is exact and case-sensitive: "event" gives four names, "Event" gives the shared empty
// vector.
const std::vector<std::string>& commandsOf(std::string_view module) {
  static const std::vector<std::string> kNone;
  const auto& lists = commandLists();
  // The map's std::less<> comparator lets find take the string_view directly, without building a
  // std::string.
  auto it = lists.find(module);
  // Both arms are const lvalues with static lifetime. A temporary empty vector in place of kNone
  // would leave the caller with a dangling reference.
  return it == lists.end() ? kNone : it->second;
}

const std::vector<std::string>& builtInModuleNames() {
  // The lambda runs once, on the first call. Walking the map yields the keys sorted, from app to
  // window, whatever order the rows are written in.
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const auto& [name, commands] : commandLists()) names.push_back(name);
    return names;
  }();
  return kNames;
}

}  // namespace marovel
