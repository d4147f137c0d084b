#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error_line.h"
#include "base/scheme_request.h"
#include "base/shell_platform.h"
#include "base/url.h"
#include "bridge/call_budget.h"
#include "bridge/call_dispatcher.h"
#include "bridge/call_order.h"
#include "bridge/gate/page_origin.h"
#include "bridge/gate/permission_gate.h"
#include "bridge/key_mismatch_log.h"
#include "bridge/modules/module_registry.h"
#include "bridge/wire/invoke_types.h"
#include "bridge/wire/posted_message_reader.h"

namespace marovel {

// The label of the window that holds a view; nullopt once the view is gone.
using WindowOfView = std::function<std::optional<std::string>(const std::string& viewLabel)>;

// Delivers a posted call's successful result through a callback channel in the given view.
using ViewChannelSend = std::function<void(const std::string& viewLabel, std::uint32_t callbackId,
                                           InvokeResponse result)>;

// What the receiver is built from. The platform, registry and gate must outlive it.
struct BridgeReceiverParts {
  ShellPlatform& platform;
  const ModuleRegistry& registry;
  const PermissionGate& gate;
  std::string invokeKey;
  OriginContext originContext;
  WindowOfView windowOfView;
  ViewChannelSend channelSend;  // empty: posted calls are always answered by callback script
  ErrorLineSink errorLine = writeLineToStandardError;
  // The bytes of event deliveries waiting for a view, counted in its call budget; empty: none.
  std::function<std::size_t(const std::string& viewLabel)> waitingDeliveries;
  // Runs a task on some thread other than the UI thread; empty: everything runs where it came.
  std::function<void(std::function<void()> task)> offUiThread;
};

// The shell's end of the page bridge: takes what pages send by either transport, through the
// dispatcher, and carries each answer back the way the call came. Entered on the UI thread;
// answers may come from any thread. The invoke key is checked first: a call without it costs a
// header read or one scan of the posted text, and gets nothing a page could read. Then the
// view's budget (CallBudget): a view with too much in hand has its call answered at once with
// the error, before the body is read or parsed; only a channel fetch, which drains what is
// parked for the page, is let through. A large call's body is read and parsed off the UI thread,
// and each view's calls, by either transport, still run in the order they came (CallOrder).
class BridgeReceiver {
 public:
  explicit BridgeReceiver(BridgeReceiverParts parts);

  // The bridge scheme's handler.
  void handleSchemeRequest(const std::string& viewLabel, SchemeRequest request,
                           SchemeResponder respond) const;

  // The "ipc" message handler. `documentUrl` is the URL of the document that posted `text`.
  void handlePostedMessage(const std::string& viewLabel, std::string_view text,
                           std::string_view documentUrl) const;

  // The view shows a new document, or is gone.
  void documentChanged(const std::string& viewLabel) const;

  // Calls with a wrong key from the view's current document that were dropped without a line.
  std::size_t unloggedKeyMismatches(const std::string& viewLabel) const;

 private:
  // Whether `received` is the process's key; a wrong one is logged once per document.
  bool checkKey(const std::string& viewLabel, std::string_view received) const;
  // Reads a call (parses it, mostly) and returns what runs it.
  using ReadCall = std::function<std::function<void()>()>;
  // Takes the view's next place in line for a call and runs it there once `read` has read it:
  // a large call is read by a worker, and waits for its turn on the UI thread.
  void readInTurn(const std::string& viewLabel, bool large, ReadCall read) const;
  // Runs a posted call once read, in its turn among the view's calls.
  void runPostedCall(const CallSource& source, Url pageOrigin, Result<PostedCall> call,
                     CallBudget::Hold held) const;
  // Answers a posted call the budget refused, by its error callback when the scan found one and
  // in the page console otherwise.
  void refusePostedCall(const std::string& viewLabel, std::optional<std::uint64_t> errorId,
                        const std::string& message) const;

  ShellPlatform& platform_;
  std::string invokeKey_;
  WindowOfView windowOfView_;
  ViewChannelSend channelSend_;
  CallDispatcher dispatcher_;
  mutable KeyMismatchLog keyMismatches_;
  mutable CallBudget budget_;
  std::function<void(std::function<void()>)> offUiThread_;
  mutable CallOrder order_;
};

}  // namespace marovel
