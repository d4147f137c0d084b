// The platform's path separator and path-list delimiter, for page code that builds paths.
window.__SHELL_INTERNALS__.plugins.path = {
  sep: __TEMPLATE_sep__,
  delimiter: __TEMPLATE_delimiter__,
};
