// Runs in the shell's own script world, in the top-level document only: the one place that can
// reach the shell's message handler. Takes the node that window.ipc offers (see window_ipc.js)
// and forwards every text posted on it.
(function () {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[__TEMPLATE_handler_name__];
  if (!handler) return;
  const helloEvent = __TEMPLATE_hello_event__;
  const linkedEvent = __TEMPLATE_linked_event__;
  const messageEvent = __TEMPLATE_message_event__;
  // The shell reads no posted text longer than its call limit, but the engine would still copy
  // the whole text into the shell's process first. A text of more UTF-16 units than the limit
  // has bytes to match, so nothing the shell would read is held back here.
  const maxTextLength = __TEMPLATE_max_text_length__;
  let linked = false;

  const link = (relayNode) => {
    linked = true;
    relayNode.addEventListener(messageEvent, (event) => {
      const text = event.detail;
      if (typeof text !== 'string') return;
      if (text.length > maxTextLength) {
        console.error(`A message of ${text.length} characters was not posted to the shell: the most it reads is ${maxTextLength} bytes.`);
        return;
      }
      handler.postMessage(text);
    });
    relayNode.dispatchEvent(new CustomEvent(linkedEvent));
  };
  const onHello = (event) => {
    if (linked || !event.relatedTarget) return;
    document.removeEventListener(helloEvent, onHello);
    link(event.relatedTarget);
  };
  document.addEventListener(helloEvent, onHello);
  // Asks for the node, in case window.ipc was defined before this ran.
  document.dispatchEvent(new FocusEvent(helloEvent, { relatedTarget: null }));
})();
