// Delivers an event raised by the shell to this page's listeners: the shell names the
// listener ids that passed its filter, and each listener is called with the same envelope,
// its id rewritten just before the call.
(function () {
  const listenersKey = '__internal_unstable_listeners_object_id__';
  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
    value: function deliverEvent(eventData, ids) {
      const table = window[listenersKey];
      const listeners = (table && table[eventData.event]) || {};
      for (const id of ids) {
        const listener = listeners[id];
        if (listener) {
          eventData.id = id;
          window.__SHELL_INTERNALS__.runCallback(listener.handlerId, eventData);
        }
      }
    },
  });
})();
