// Defines window.ipc, the page's one way to post to the shell, before any other script runs.
//
// The shell's message handler lives in a script world of its own, where pages cannot reach it:
// its relay there, injected into the top-level document only, forwards what window.ipc posts.
// The two meet on a node that never enters the document. The node is handed over through one
// event on the document while both scripts run at the start of the document, before any script
// of the page could listen, and the offer stops once the relay has it.
(function () {
  if (window !== window.top) {
    // Posted calls are judged by the top-level document's URL, so only that document may post.
    // Frames call the bridge scheme, where the browser names their own origin.
    Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: () => {
      throw new Error('only the top-level document can post to the shell');
    } }) });
    return;
  }
  const helloEvent = __TEMPLATE_hello_event__;
  const linkedEvent = __TEMPLATE_linked_event__;
  const messageEvent = __TEMPLATE_message_event__;
  // Taken now, before the page could replace them.
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const unlisten = EventTarget.prototype.removeEventListener;
  const Custom = CustomEvent;
  const Focus = FocusEvent;
  const doc = document;
  const relayNode = doc.createElement('span');
  let linked = false;

  const offer = () => dispatch.call(doc, new Focus(helloEvent, { __proto__: null, relatedTarget: relayNode }));
  const onHello = (event) => {
    if (!linked && event.relatedTarget === null) offer();
  };
  listen.call(relayNode, linkedEvent, () => {
    linked = true;
    unlisten.call(doc, helloEvent, onHello);
  });
  listen.call(doc, helloEvent, onHello);
  offer();

  // The init dictionary has no prototype, so reading its members runs no page code.
  const post = (text) => dispatch.call(relayNode, new Custom(messageEvent, { __proto__: null, detail: String(text) }));
  Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: post }) });
})();
