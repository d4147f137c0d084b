// Inlined into the transport script. Byte buffers and arrays travel as raw request bodies;
// everything else as JSON, with the value kinds JSON.stringify cannot express turned into
// plain data first.
const toIpcKey = '__SHELL_TO_IPC_KEY__';

function replaceForIpc(_key, value) {
  if (value instanceof Map) {
    return Object.fromEntries(value.entries());
  }
  if (value instanceof Uint8Array) {
    return Array.from(value);
  }
  if (value instanceof ArrayBuffer) {
    return Array.from(new Uint8Array(value));
  }
  if (value !== null && typeof value === 'object' && typeof value[toIpcKey] === 'function') {
    return value[toIpcKey]();
  }
  return value;
}

function encodePayload(payload) {
  if (
    payload instanceof ArrayBuffer ||
    ArrayBuffer.isView(payload) ||
    Array.isArray(payload)
  ) {
    return { contentType: 'application/octet-stream', data: payload };
  }
  return { contentType: 'application/json', data: JSON.stringify(payload, replaceForIpc) };
}
