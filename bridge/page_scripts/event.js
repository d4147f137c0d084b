// Lets page code drop the callback of a listener it no longer wants. The listener record
// stays in the table; without its callback a later delivery only warns.
Object.defineProperty(window, '__SHELL_EVENT_PLUGIN_INTERNALS__', {
  value: {
    unregisterListener(event, eventId) {
      const table = window['__internal_unstable_listeners_object_id__'];
      const listeners = table && table[event];
      const listener = listeners && listeners[eventId];
      if (listener) {
        window.__SHELL_INTERNALS__.unregisterCallback(listener.handlerId);
      }
    },
  },
});
