// Lets pages mark parts of their own UI as a title bar: a left mouse-down on a drag region
// asks the shell to move the window, a double click to toggle maximising it.
const dragAttribute = 'data-shell-drag-region';
const clickableTags = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']);
const clickableRoles = new Set([
  'button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option',
]);

function isClickable(element) {
  if (clickableTags.has(element.tagName)) {
    return true;
  }
  const editable = element.getAttribute('contenteditable');
  if (editable !== null && editable !== 'false') {
    return true;
  }
  const tabIndex = element.getAttribute('tabindex');
  if (tabIndex !== null && tabIndex !== '-1') {
    return true;
  }
  return clickableRoles.has(element.getAttribute('role'));
}

// Walks from the element under the pointer outward. Controls inside a region keep their own
// clicks unless they carry the attribute themselves; an unrecognised attribute value ends the
// walk without a drag.
function startsDrag(event) {
  const path = event.composedPath();
  for (const node of path) {
    if (!(node instanceof HTMLElement)) {
      continue;
    }
    const region = node.getAttribute(dragAttribute);
    if (region === null) {
      if (isClickable(node)) {
        return false;
      }
      continue;
    }
    if (region === 'deep') {
      return true;
    }
    if (region === '' || region === 'true') {
      return node === path[0];
    }
    return false;
  }
  return false;
}

document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) {
    return;
  }
  if (!startsDrag(event)) {
    return;
  }
  event.preventDefault();
  event.stopImmediatePropagation();
  const cmd =
    event.detail === 1 ? 'plugin:window|start_dragging' : 'plugin:window|internal_toggle_maximize';
  window.__SHELL_INTERNALS__.invoke(cmd);
});
