/*
 * Keeps each window, its view and the plan's event sink under a label, and lets the window's own
 * events remove the entry. Windows and views get a reporter that carries their label, so whatever
 * they report arrives in report(), which calls the tap, finds the entry and then calls its sink.
 * Objects that may still be running their own handlers wait in released_ for a posted task. Posted
 * tasks hold a weak pointer to self_, so they do nothing once the table is gone.
 */
#include "gtk/window_table.h"

#include <utility>

#include "gtk/ui_thread.h"

namespace marovel {

WindowTable::WindowTable(EventTap tap) : tap_(std::move(tap)) {}

WindowTable::~WindowTable() { releaseAll(); }

Result<void> WindowTable::open(WindowPlan plan, ThemeMonitor& themes, const ViewGate& beforeView) {
  const std::string label = plan.window.label;
  if (contains(label)) return Error{"a webview with label `" + label + "` already exists"};
  auto reporter = [this, label](const WindowEvent& event) { report(label, event); };
  auto window = MainWindow::create(plan.window, plan.defaultIcon, themes, reporter);
  if (!window) return window.error();
  // Stored before the view is built, so events reported meanwhile reach the plan's sink. Events
  // from inside MainWindow::create find no entry yet and reach only the tap.
  Entry& entry = entries_[label];
  entry.events = plan.events;
  entry.window = std::move(window).value();

  if (beforeView) {
    // The entry stays when this or the view's creation fails: the label remains taken, so a second
    // open() fails, while replaceView() can still build a view there.
    if (auto allowed = beforeView(); !allowed) return allowed;
  }
  auto view = BrowserView::create(*entry.window, std::move(plan), reporter);
  if (!view) return view.error();
  entry.view = std::move(view).value();
  return success();
}

Result<void> WindowTable::replaceView(WindowPlan plan) {
  const std::string label = plan.window.label;
  auto it = entries_.find(label);
  if (it == entries_.end()) return Error{"no window is labelled `" + label + "`"};
  if (it->second.view) releaseLater(Entry{{}, nullptr, std::move(it->second.view)});
  auto reporter = [this, label](const WindowEvent& event) { report(label, event); };
  auto view = BrowserView::create(*it->second.window, std::move(plan), reporter);
  if (!view) return view.error();
  it->second.view = std::move(view).value();
  return success();
}

void WindowTable::report(const std::string& label, const WindowEvent& event) {
  if (tap_) tap_(label, event);
  auto it = entries_.find(label);
  if (it == entries_.end()) return;
  // Copied because a Destroyed event moves the entry out and erases it before the sink is called;
  // the sink then runs with contains(label) already false.
  WindowEventSink events = it->second.events;
  if (std::holds_alternative<window_events::Destroyed>(event)) {
    // The window is still inside its own destroy handler: free it once that returns.
    releaseLater(std::move(it->second));
    entries_.erase(it);
  }
  if (events) events(label, event);
}

void WindowTable::releaseLater(Entry entry) {
  // Entry declares its view after its window, so clearing released_ destroys the view first.
  released_.push_back(std::move(entry));
  runOnUiThread([table = std::weak_ptr<WindowTable*>(self_)] {
    if (auto alive = table.lock()) (*alive)->released_.clear();
  });
}

void WindowTable::destroy(const std::string& label) {
  auto it = entries_.find(label);
  if (it == entries_.end()) return;
  it->second.view.reset();
  // The Destroyed event erases the entry, so `it` must not be used after this call.
  it->second.window->destroy();
}

void WindowTable::close(const std::string& label) {
  auto it = entries_.find(label);
  if (it == entries_.end()) return;
  if (!it->second.view) {
    it->second.window->destroy();
    return;
  }
  it->second.view->askPageToLeave([table = std::weak_ptr<WindowTable*>(self_), label] {
    // Called from inside the view's own signals. The view is released first and its window
    // then, as every other close does, once those signals have returned.
    runOnUiThread([table, label] {
      if (auto alive = table.lock()) (*alive)->destroy(label);
    });
  });
}

void WindowTable::releaseAll() {
  for (auto& [label, entry] : entries_) {
    entry.view.reset();
    entry.window.reset();
  }
  entries_.clear();
  released_.clear();
}

MainWindow* WindowTable::window(const std::string& label) const {
  auto it = entries_.find(label);
  return it != entries_.end() ? it->second.window.get() : nullptr;
}

BrowserView* WindowTable::view(const std::string& label) const {
  auto it = entries_.find(label);
  return it != entries_.end() ? it->second.view.get() : nullptr;
}

bool WindowTable::hasView(const std::string& label) const {
  const BrowserView* found = view(label);
  return found != nullptr && found->webView() != nullptr;
}

void WindowTable::forEach(const Visitor& visit) const {
  for (const auto& [label, entry] : entries_) visit(label, *entry.window, entry.view.get());
}

void WindowTable::evaluateScript(const std::string& label, std::string script) {
  // The view is looked up when the task runs, so a script posted just before replaceView() can
  // land in the new view.
  runOnUiThread([table = std::weak_ptr<WindowTable*>(self_), label, script = std::move(script)] {
    auto alive = table.lock();
    if (!alive) return;
    if (BrowserView* target = (*alive)->view(label)) target->evaluateScript(script);
  });
}

}  // namespace marovel
