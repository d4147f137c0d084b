// The generated fakes as the view glue's tests lean on them: COM objects that answer for their
// whole chain of versions, refuse what they are not, and go away on their last Release.

#include <gtest/gtest.h>
#include <webview2_fakes.h>

#include <string>

#include "win/com_ptr.h"

namespace marovel::fakes {
namespace {

// Only Navigate is overridden here, so other calls fall through to the base's stubs. The flag may
// be null when a test has no interest in deletion; otherwise it must outlive the object, since the
// destructor writes to it.
class FakeView : public NotImplemented<ICoreWebView2_28> {
 public:
  explicit FakeView(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  ~FakeView() override {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }

  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    // Copies the text, because the address belongs to the caller and may be gone when the test
    // looks.
    navigated = uri;
    return S_OK;
  }

  std::wstring navigated;

 private:
  bool* destroyed_;
};

// One object behind two unrelated interfaces, as the runtime's request arguments are.
class FakeRequestArguments
    : public NotImplemented<ICoreWebView2WebResourceRequestedEventArgs2, ICoreWebView2Deferral> {
 public:
  // Complete belongs to the deferral interface alone, so this count shows that a call made through
  // the second base reached the same object.
  HRESULT STDMETHODCALLTYPE Complete() override {
    ++completed;
    return S_OK;
  }

  int completed = 0;
};

// COM promises one IUnknown pointer per object, whichever interface is asked, so equal results
// here mean one object. Comparing the interface pointers themselves would not do, as several bases
// can sit at different addresses.
ComPtr<IUnknown> identityOf(IUnknown* object) {
  ComPtr<IUnknown> identity;
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.put())), S_OK);
  return identity;
}

TEST(WebView2Fakes, AnswersEveryVersionOfItsChainAsOneObject) {
  const ComPtr<FakeView> view = makeFake<FakeView>();
  const ComPtr<ICoreWebView2> first = view.query<ICoreWebView2>();
  const ComPtr<ICoreWebView2_13> middle = view.query<ICoreWebView2_13>();
  // Goes from the oldest version up to the newest through QueryInterface, not through a cast.
  const ComPtr<ICoreWebView2_28> newest = first.query<ICoreWebView2_28>();
  ASSERT_TRUE(first);
  ASSERT_TRUE(middle);
  ASSERT_TRUE(newest);
  EXPECT_EQ(identityOf(first.get()).get(), identityOf(middle.get()).get());
  EXPECT_EQ(identityOf(first.get()).get(), identityOf(newest.get()).get());
}

TEST(WebView2Fakes, RefusesAnInterfaceOutsideItsChain) {
  const ComPtr<FakeView> view = makeFake<FakeView>();
  // Starts out non-null, so the null found afterwards proves that the refusal cleared it.
  void* settings = view.get();
  EXPECT_EQ(view->QueryInterface(__uuidof(ICoreWebView2Settings), &settings), E_NOINTERFACE);
  EXPECT_EQ(settings, nullptr);
  EXPECT_EQ(view->QueryInterface(__uuidof(ICoreWebView2), nullptr), E_POINTER);
}

TEST(WebView2Fakes, CallsTheOverrideThroughTheOldestInterfaceAndStubsTheRest) {
  const ComPtr<FakeView> view = makeFake<FakeView>();
  const ComPtr<ICoreWebView2> seenByTheGlue = view.query<ICoreWebView2>();
  ASSERT_TRUE(seenByTheGlue);

  EXPECT_EQ(seenByTheGlue->Navigate(L"https://desk.example/login"), S_OK);
  EXPECT_EQ(view->navigated, L"https://desk.example/login");
  // Reload is not overridden, so the generated stub answers.
  EXPECT_EQ(seenByTheGlue->Reload(), E_NOTIMPL);
  BOOL muted = FALSE;
  EXPECT_EQ(view.query<ICoreWebView2_8>()->get_IsMuted(&muted), E_NOTIMPL);
}

TEST(WebView2Fakes, IsDeletedOnItsLastReleaseOnly) {
  bool destroyed = false;
  // The temporary from makeFake is gone when this statement ends, which leaves `held` with the one
  // reference: AddRef then makes two and Release returns one.
  ComPtr<ICoreWebView2_3> held = makeFake<FakeView>(&destroyed).query<ICoreWebView2_3>();
  ASSERT_TRUE(held);
  EXPECT_FALSE(destroyed);
  held->AddRef();
  EXPECT_EQ(held->Release(), 1u);
  EXPECT_FALSE(destroyed);
  // Assigning an empty pointer drops the last reference, and the destructor sets the flag.
  held = ComPtr<ICoreWebView2_3>();
  EXPECT_TRUE(destroyed);
}

TEST(WebView2Fakes, JoinsUnrelatedInterfacesUnderOneIdentity) {
  const ComPtr<FakeRequestArguments> arguments = makeFake<FakeRequestArguments>();
  const ComPtr<ICoreWebView2WebResourceRequestedEventArgs> requested =
      arguments.query<ICoreWebView2WebResourceRequestedEventArgs>();
  ASSERT_TRUE(requested);
  // Crosses from one unrelated base to the other by asking the object.
  const ComPtr<ICoreWebView2Deferral> deferral = requested.query<ICoreWebView2Deferral>();
  ASSERT_TRUE(deferral);

  EXPECT_EQ(deferral->Complete(), S_OK);
  EXPECT_EQ(arguments->completed, 1);
  EXPECT_EQ(identityOf(requested.get()).get(), identityOf(deferral.get()).get());
  EXPECT_FALSE(deferral.query<ICoreWebView2_28>());
  ICoreWebView2Deferral* unset = nullptr;
  EXPECT_EQ(requested->GetDeferral(&unset), E_NOTIMPL);
}

}  // namespace
}  // namespace marovel::fakes
