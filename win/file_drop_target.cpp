/*
 * Turns an OLE drag over a window into the window's own drag events. Entering reads the file list
 * and keeps only whether there was one; moving, leaving and dropping go by that flag, and the drop
 * reads the list afresh from its own data object. Leaving and dropping both clear the flag, so it
 * holds for one drag. Events go out through the sink, with screen points turned into client ones.
 */
#include "win/file_drop_target.h"

#include <memory>

#include "win/wide_text.h"

namespace marovel {
namespace {

// The list a drag carries, released when done with it.
struct StorageRelease {
  void operator()(STGMEDIUM* medium) const { ReleaseStgMedium(medium); }
};

}  // namespace

std::vector<std::string> droppedFilePaths(IDataObject* data) {
  if (data == nullptr) return {};
  // The index -1 asks for the whole content, and TYMED_HGLOBAL makes hGlobal the member of the
  // medium that may be locked below.
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return {};
  // From here every return releases the medium, a failed lock included; on the full path this runs
  // after GlobalUnlock.
  std::unique_ptr<STGMEDIUM, StorageRelease> release(&medium);
  auto* drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
  if (drop == nullptr) return {};
  std::vector<std::string> paths;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // Without a buffer the call gives the length less the terminator. A path of 8 characters gets
    // a buffer of 9, and the resize then drops the terminator.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(length);
    paths.push_back(utf8FromWide(path));
  }
  GlobalUnlock(medium.hGlobal);
  return paths;
}

ComPtr<FileDropTarget> FileDropTarget::create(HWND window, Sink sink) {
  // The first reference is the one the pointer adopts; COM objects free themselves.
  return ComPtr<FileDropTarget>::adopt(
      std::make_unique<FileDropTarget>(Made{}, window, std::move(sink)).release());
}

HRESULT STDMETHODCALLTYPE FileDropTarget::QueryInterface(REFIID id, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE FileDropTarget::AddRef() { return ++references_; }

ULONG STDMETHODCALLTYPE FileDropTarget::Release() {
  const ULONG left = --references_;
  // The temporary pointer deletes the object at the end of this statement, so the return uses the
  // local count and not the member.
  if (left == 0) std::unique_ptr<FileDropTarget>{this};
  return left;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragEnter(IDataObject* data, DWORD, POINTL point,
                                                    DWORD* effect) {
  std::vector<std::string> paths = droppedFilePaths(data);
  carriesFiles_ = !paths.empty();
  if (carriesFiles_) report(window_events::DragEnter{std::move(paths), clientPoint(point)});
  if (effect != nullptr) *effect = carriesFiles_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
  if (carriesFiles_) report(window_events::DragOver{clientPoint(point)});
  if (effect != nullptr) *effect = carriesFiles_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragLeave() {
  if (carriesFiles_) report(window_events::DragLeave{});
  carriesFiles_ = false;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::Drop(IDataObject* data, DWORD, POINTL point,
                                               DWORD* effect) {
  if (carriesFiles_) {
    report(window_events::DragDrop{droppedFilePaths(data), clientPoint(point)});
  }
  // The effect is read from the flag, so it must be set before the flag is cleared.
  if (effect != nullptr) *effect = carriesFiles_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  carriesFiles_ = false;
  return S_OK;
}

PhysicalPoint FileDropTarget::clientPoint(POINTL screen) const {
  // With the client area's corner at (100, 50) on the screen, the point (130, 90) becomes (30,
  // 40).
  POINT point{screen.x, screen.y};
  ScreenToClient(window_, &point);
  return {static_cast<double>(point.x), static_cast<double>(point.y)};
}

void FileDropTarget::report(const WindowEvent& event) const {
  if (sink_) sink_(event);
}

}  // namespace marovel
