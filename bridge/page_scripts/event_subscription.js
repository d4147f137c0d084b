// Records one listener of this page where the delivery function looks for it. The table and
// the event's entry are made on first use and cannot be replaced; the record itself can be,
// by a later subscription under the same id.
(function () {
  const tableKey = '__internal_unstable_listeners_object_id__';
  const event = __TEMPLATE_event__;
  if (window[tableKey] === undefined) {
    Object.defineProperty(window, tableKey, { value: Object.create(null) });
  }
  const table = window[tableKey];
  if (table[event] === undefined) {
    Object.defineProperty(table, event, { value: Object.create(null) });
  }
  Object.defineProperty(table[event], __TEMPLATE_event_id__, {
    value: { target: __TEMPLATE_target__, handlerId: __TEMPLATE_handler__ },
    configurable: true,
  });
})();
