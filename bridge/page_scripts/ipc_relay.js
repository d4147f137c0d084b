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
  let linked = false;

  const link = (relayNode) => {
    linked = true;
    relayNode.addEventListener(messageEvent, (event) => {
      if (typeof event.detail === 'string') handler.postMessage(event.detail);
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
