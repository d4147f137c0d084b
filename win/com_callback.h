/*
 * Wraps a callable in a reference-counted COM object, so a lambda can serve as a handler
 * interface. comCallback takes the parameter types from the interface's Invoke, builds a Callback
 * for them and hands its first reference to a ComPtr. From then on AddRef and Release decide how
 * long the object, and whatever the callable captured, stays alive.
 */
#pragma once

#include "win/windows_api.h"

#include <atomic>
#include <memory>
#include <tuple>
#include <utility>

#include "win/com_ptr.h"

namespace marovel {

namespace com_callback_detail {

// The argument types of an interface's one Invoke method.
template <typename Method>
struct InvokeArguments;
// Matching on the member pointer's type unpacks the parameter list; an Invoke of another shape
// fails to compile.
template <typename Interface, typename... Arguments>
struct InvokeArguments<HRESULT (STDMETHODCALLTYPE Interface::*)(Arguments...)> {
  using Tuple = std::tuple<Arguments...>;
};

template <typename Interface, typename Function, typename Arguments>
class Callback;

template <typename Interface, typename Function, typename... Arguments>
class Callback<Interface, Function, std::tuple<Arguments...>> final : public Interface {
 public:
  explicit Callback(Function function) : function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, __uuidof(Interface))) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    // The temporary unique_ptr deletes the object at the end of this statement, so only the local
    // `left` may be used afterwards.
    if (left == 0) std::unique_ptr<Callback>{this};
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override {
    return function_(arguments...);
  }

 private:
  // Starts at one for the creator, which is why comCallback adopts the pointer instead of
  // retaining it.
  std::atomic<ULONG> references_{1};
  Function function_;
};

}  // namespace com_callback_detail

// A COM object of a one-method handler interface (WebView2's completion and event handlers)
// whose Invoke calls `function` with the same arguments and returns its HRESULT.
template <typename Interface, typename Function>
ComPtr<Interface> comCallback(Function function) {
  using Arguments =
      typename com_callback_detail::InvokeArguments<decltype(&Interface::Invoke)>::Tuple;
  using Made = com_callback_detail::Callback<Interface, Function, Arguments>;
  return ComPtr<Interface>::adopt(std::make_unique<Made>(std::move(function)).release());
}

}  // namespace marovel
