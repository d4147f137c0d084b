// Defines window.ipc over WebView2's own message channel, before any other script runs.
//
// The channel's postMessage is taken now, before the page could replace it. Only the top-level
// document posts: posted calls are judged by the top-level document's URL, and frames call the
// bridge scheme, where the browser names their own origin.
(function () {
  const webview = window.chrome && window.chrome.webview;
  const post = window === window.top && webview ? webview.postMessage.bind(webview) : null;
  if (post === null) {
    Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: () => {
      throw new Error('only the top-level document can post to the shell');
    } }) });
    return;
  }
  Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: (text) => post(String(text)) }) });
})();
