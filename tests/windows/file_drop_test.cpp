/*
 * Plays the system's part in a drag: it calls the drop target that a real main window registered,
 * with a fake data object, and checks the window events that come out. The fixture enters the OLE
 * apartment, creates the window with a callback that gathers events in a vector, and fetches the
 * target from a property of the window. Points go in as screen coordinates and are expected back
 * as client ones, and wide paths are expected back as UTF-8. The last test uses the same fixture
 * to watch focus events while the keyboard passes to a child window.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "settings/application_settings.h"
#include "win/main_window.h"
#include "win/ole_apartment.h"
#include "win/wide_text.h"
#include "win/windows_api.h"

// After windows.h.
#include <ole2.h>
#include <shlobj.h>

namespace marovel {
namespace {

// What a file manager hands over when files are dragged: a CF_HDROP list of wide paths, or
// some other format only.
class FakeDragData final : public IDataObject {
 public:
  // With CF_HDROP the object hands out its paths. With another format, QueryGetData still says yes
  // to that format but GetData refuses, which is how a drag of plain text is played.
  FakeDragData(std::vector<std::wstring> paths, CLIPFORMAT format)
      : paths_(std::move(paths)), format_(format) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDataObject)) {
      *object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }  // lives on the stack

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    // The second condition refuses even the object's own format when it is not a file list, as
    // there is no data to give for it.
    if (format->cfFormat != format_ || format_ != CF_HDROP) return DV_E_FORMATETC;
    std::wstring list;
    // Each path ends in a NUL and one more NUL ends the list. For C:\a.txt that is 8 + 1 + 1 = 10
    // characters, so 20 bytes after the header.
    for (const auto& path : paths_) list += path + L'\0';
    list += L'\0';
    const SIZE_T size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    // Zeroed memory leaves the drop point and the non-client flag of the header at zero. A movable
    // block has to be locked before it can be written through a pointer.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // The list's offset in bytes from the start of the header, which is where the receiver looks
    // for the first path.
    drop->pFiles = sizeof(DROPFILES);
    // Marks the list as wide characters; without it the receiver would read the bytes as ANSI
    // text.
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(),
                list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    // A null here makes the receiver the owner, so ReleaseStgMedium on its side frees the block.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    // Compares the clipboard format only; the medium and aspect in the request are not looked at.
    return format->cfFormat == format_ ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  // Starts at one for the test's own variable, so balanced AddRef and Release calls by the target
  // do not bring it to zero.
  std::atomic<ULONG> references_{1};
  std::vector<std::wstring> paths_;
  CLIPFORMAT format_;
};

class FileDropTest : public ::testing::Test {
 protected:
  // OLE has to be initialised on this thread before a window can register a drop target, so the
  // apartment comes first. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    // As the desktop does for its loop thread.
    auto apartment = OleApartment::enter();
    ASSERT_TRUE(apartment.ok()) << apartment.error().message;
    apartment_ = std::move(apartment).value();
    auto settings = makeApplicationSettings("https://desk.example.com/login");
    auto window =
        MainWindow::create(settings.value().windows.at(0), std::nullopt, darkMode_,
                           [this](const WindowEvent& event) { events_.push_back(event); });
    ASSERT_TRUE(window.ok()) << window.error().message;
    window_ = std::move(window).value();
    // The target the window registered, where the system's drag and drop finds it.
    target_ = static_cast<IDropTarget*>(GetPropW(window_->handle(), L"OleDropTargetInterface"));
    ASSERT_NE(target_, nullptr) << "the window registered no drop target";
  }

  // A point inside the client area, in screen coordinates, and the same in client ones.
  POINTL screenPoint(LONG x, LONG y) const {
    POINT point{x, y};
    // Adds the window's place on the screen, so the expected client positions hold wherever the
    // window opens.
    ClientToScreen(window_->handle(), &point);
    return {point.x, point.y};
  }

  // Picks the events of one type out of the variant, in the order they arrived.
  template <typename T>
  std::vector<T> eventsOf() const {
    std::vector<T> found;
    for (const auto& event : events_) {
      if (const auto* typed = std::get_if<T>(&event)) found.push_back(*typed);
    }
    return found;
  }

  // Members are destroyed in reverse order: the window goes first, while the vector its callback
  // writes to still exists, and the apartment goes last.
  std::unique_ptr<OleApartment> apartment_;
  DarkModeSupport darkMode_;
  std::vector<WindowEvent> events_;
  std::unique_ptr<MainWindow> window_;
  // Borrowed from the window's property without a reference, so a test that uses it after the
  // window's end must take one first.
  IDropTarget* target_ = nullptr;
};

TEST_F(FileDropTest, DroppedFilesReachTheWindowsEventsWithTheirPathsAndClientPosition) {
  FakeDragData files({L"C:\\deals\\charter party.pdf", L"C:\\deals\\r\u00e9capitulatif.txt"},
                     CF_HDROP);
  // Offers copy and move together, so the check below shows that the target narrows the choice to
  // copy.
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  ASSERT_EQ(target_->DragEnter(&files, MK_LBUTTON, screenPoint(10, 20), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  // The effect is both input and output, so it is set again before the next call.
  effect = DROPEFFECT_COPY;
  target_->DragOver(MK_LBUTTON, screenPoint(30, 40), &effect);
  target_->Drop(&files, 0, screenPoint(50, 60), &effect);

  // U+00E9 becomes the two bytes C3 A9. The literal is split after them because the following "c"
  // would otherwise be read as another hex digit of the escape.
  const std::vector<std::string> paths{"C:\\deals\\charter party.pdf",
                                       "C:\\deals\\r\xC3\xA9"
                                       "capitulatif.txt"};
  const auto enter = eventsOf<window_events::DragEnter>();
  ASSERT_EQ(enter.size(), 1u);
  EXPECT_EQ(enter[0].paths, paths);
  EXPECT_EQ(enter[0].position.x, 10);
  EXPECT_EQ(enter[0].position.y, 20);
  const auto over = eventsOf<window_events::DragOver>();
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0].position.x, 30);
  const auto drop = eventsOf<window_events::DragDrop>();
  ASSERT_EQ(drop.size(), 1u);
  EXPECT_EQ(drop[0].paths, paths);
  EXPECT_EQ(drop[0].position.y, 60);
}

TEST_F(FileDropTest, DragsWithoutAFileListAreRefusedAndReportNothing) {
  FakeDragData text({}, CF_UNICODETEXT);
  DWORD effect = DROPEFFECT_COPY;
  target_->DragEnter(&text, MK_LBUTTON, screenPoint(10, 20), &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  target_->DragOver(MK_LBUTTON, screenPoint(30, 40), &effect);
  target_->DragLeave();
  // Even a drop that follows the refusal must stay silent, so all four event types are checked.
  target_->Drop(&text, 0, screenPoint(50, 60), &effect);
  EXPECT_TRUE(eventsOf<window_events::DragEnter>().empty());
  EXPECT_TRUE(eventsOf<window_events::DragOver>().empty());
  EXPECT_TRUE(eventsOf<window_events::DragLeave>().empty());
  EXPECT_TRUE(eventsOf<window_events::DragDrop>().empty());
}

TEST_F(FileDropTest, ALeftDragIsReportedOnceAndNothingAfterTheWindowsEnd) {
  FakeDragData files({L"C:\\a.txt"}, CF_HDROP);
  DWORD effect = DROPEFFECT_COPY;
  target_->DragEnter(&files, MK_LBUTTON, screenPoint(1, 1), &effect);
  target_->DragLeave();
  EXPECT_EQ(eventsOf<window_events::DragLeave>().size(), 1u);
  target_->AddRef();  // as the system holds a drag's target until the drag ends
  window_->destroy();
  EXPECT_EQ(eventsOf<window_events::Destroyed>().size(), 1u);
  // Counted after the Destroyed event, so that event is not mistaken for one the late drag caused.
  const std::size_t reported = events_.size();
  // The point is written out because screenPoint needs a live window to convert from.
  target_->DragEnter(&files, MK_LBUTTON, POINTL{1, 1}, &effect);
  target_->Drop(&files, 0, POINTL{1, 1}, &effect);
  EXPECT_EQ(events_.size(), reported) << "a drag that outlives its window reports nothing";
  // Gives back the reference taken before the window was destroyed.
  target_->Release();
}

}  // namespace
}  // namespace marovel

namespace marovel {
namespace {

// The same window, for what it reports of its focus.
using MainWindowFocusTest = FileDropTest;

TEST_F(MainWindowFocusTest, TheKeyboardMovingIntoItsOwnChildWindowIsNoLossOfFocus) {
  const HWND window = window_->handle();
  SetActiveWindow(window);
  SetFocus(window);
  const HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(child, nullptr);
  // Takes the keyboard away first, so that the SetFocus below is a real change of focus.
  SetFocus(nullptr);
  // Drops what the setup reported, leaving the events of the hand-over alone to be judged.
  events_.clear();
  // The window takes the keyboard and hands it on to its content, as to the view.
  SetFocus(window);
  EXPECT_EQ(GetFocus(), child) << "the window passes the keyboard to its content";
  // Passes as well when no focus event is reported; what it rules out is one that says the focus
  // was lost.
  for (const auto& focused : eventsOf<window_events::Focused>()) {
    EXPECT_TRUE(focused.focused) << "reported unfocused while its own content has the keyboard";
  }
  DestroyWindow(child);
}

}  // namespace
}  // namespace marovel
