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

  // A payload too large for one script comes in pieces of its JSON text, a script each, and is
  // read once the last is in. A raise's pieces are numbered from 0: pieces that do not follow
  // on (those of a raise whose start went to the document before this one) are dropped, and
  // so is the delivery they end.
  const parse = JSON.parse;
  const join = Array.prototype.join;
  let piecesOf = null;
  let pieces = [];
  Object.defineProperty(window, '__internal_unstable_listeners_part_id__', {
    value: function putPiece(serial, index, piece) {
      if (index === 0) {
        piecesOf = serial;
        pieces = [];
      }
      if (piecesOf === serial && pieces.length === index) {
        pieces[index] = piece;
      }
    },
  });
  // The payload whose `count` pieces came under `serial`, or undefined when they did not all
  // come to this document.
  Object.defineProperty(window, '__internal_unstable_listeners_payload_id__', {
    value: function takePayload(serial, count) {
      const whole = piecesOf === serial && pieces.length === count;
      const text = whole ? join.call(pieces, '') : undefined;
      piecesOf = null;
      pieces = [];
      return whole ? parse(text) : undefined;
    },
  });
})();
