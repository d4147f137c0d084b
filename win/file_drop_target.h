#pragma once

#include "win/windows_api.h"

// These assume windows.h before them.
#include <oleidl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win/com_ptr.h"
#include "window/window_event.h"

namespace marovel {

// The paths of a CF_HDROP file list, in the order the source gave them; empty for anything
// else.
std::vector<std::string> droppedFilePaths(IDataObject* data);

// Takes files dragged onto a window and reports them as the window's drag events; anything
// without a file list is refused and reported nowhere. Positions are the window's client
// coordinates in physical pixels.
class FileDropTarget final : public IDropTarget {
 public:
  using Sink = std::function<void(const WindowEvent&)>;
  static ComPtr<FileDropTarget> create(HWND window, Sink sink);

  // Lets go of the sink: a drag still under way reports nothing more.
  void disconnect() { sink_ = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                      DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                 DWORD* effect) override;

 private:
  struct Made {};

 public:
  FileDropTarget(Made, HWND window, Sink sink) : window_(window), sink_(std::move(sink)) {}

 private:
  // Only the last Release frees it.
  friend struct std::default_delete<FileDropTarget>;
  ~FileDropTarget() = default;
  PhysicalPoint clientPoint(POINTL screen) const;
  void report(const WindowEvent& event) const;

  std::atomic<ULONG> references_{1};
  HWND window_;
  Sink sink_;
  bool carriesFiles_ = false;
};

}  // namespace marovel
