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

// A plain array is a list of byte values: fetch would send its text ("1,2,255") instead.
function arrayBytes(values) {
  for (const value of values) {
    if (!Number.isInteger(value) || value < 0 || value > 255) {
      throw new TypeError('an array payload must hold byte values, integers from 0 to 255');
    }
  }
  return Uint8Array.from(values);
}

function encodePayload(payload) {
  if (Array.isArray(payload)) {
    return { contentType: 'application/octet-stream', data: arrayBytes(payload) };
  }
  if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload)) {
    return { contentType: 'application/octet-stream', data: payload };
  }
  return { contentType: 'application/json', data: JSON.stringify(payload, replaceForIpc) };
}
