#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "gtk/browser_view.h"
#include "gtk/main_window.h"
#include "gtk/theme_monitor.h"
#include "window/window_event.h"
#include "window/window_plan.h"

namespace marovel {

// The labelled windows of one desk and the views inside them, each built from its plan. The
// program's desktop and the tests' fixture both keep their windows here, so a window is made,
// found, handed scripts and released the same way in both.
class WindowTable {
 public:
  // Sees every event a window reports, before the table and the plan's sink act on it.
  using EventTap = std::function<void(const std::string& label, const WindowEvent& event)>;
  // Asked between the window and its view; a failure leaves the window without a view.
  using ViewGate = std::function<Result<void>()>;
  using Visitor =
      std::function<void(const std::string& label, MainWindow& window, BrowserView* view)>;

  explicit WindowTable(EventTap tap = {});
  // Releases what is left, each view before its window.
  ~WindowTable();
  WindowTable(const WindowTable&) = delete;
  WindowTable& operator=(const WindowTable&) = delete;

  // UI thread. Builds the window `plan` names and, if `beforeView` lets it, its view. A label
  // already in the table fails; so does a window that cannot be made, which leaves nothing.
  Result<void> open(WindowPlan plan, ThemeMonitor& themes, const ViewGate& beforeView = {});
  // UI thread. Builds a new view from `plan` in its window, which keeps its place; the old view
  // object is freed on the loop's next turn, as it may still be inside its own handlers.
  Result<void> replaceView(WindowPlan plan);
  // UI thread. Drops the view, then asks the window to go; its Destroyed event takes it out.
  void destroy(const std::string& label);
  // UI thread. Runs the page's own leave check, and destroys the window once the page lets go.
  void close(const std::string& label);
  // UI thread. Every view and window goes at once, views first.
  void releaseAll();

  std::size_t size() const { return entries_.size(); }
  bool contains(const std::string& label) const { return entries_.count(label) != 0; }
  // Null when there is no such window, or it has no view.
  MainWindow* window(const std::string& label) const;
  BrowserView* view(const std::string& label) const;
  // Whether the view exists and its page has not closed it.
  bool hasView(const std::string& label) const;
  void forEach(const Visitor& visit) const;

  // Any thread. Evaluated on the UI thread after the caller returns, in posting order; a view
  // gone by then drops the script.
  void evaluateScript(const std::string& label, std::string script);

 private:
  struct Entry {
    WindowEventSink events;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<BrowserView> view;
  };

  void report(const std::string& label, const WindowEvent& event);
  // Keeps `entry` until the loop's next turn: its objects may be inside their own handlers.
  void releaseLater(Entry entry);

  EventTap tap_;
  std::map<std::string, Entry> entries_;
  // Windows destroyed inside their own signal handlers, freed on the loop's next turn.
  std::vector<Entry> released_;
  // What posted work holds on to: once the table is gone, its tasks do nothing.
  std::shared_ptr<WindowTable*> self_ = std::make_shared<WindowTable*>(this);
};

}  // namespace marovel
