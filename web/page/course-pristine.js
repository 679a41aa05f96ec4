// The single file as it was read, before the page changes anything in it: the page
// can then write itself out again with a course inside (course-page.js). First of
// main.js's imports, so that it runs before any other part of the page.
export const pageAsRead = document.querySelector('meta[name="kivo-fichier-unique"]')
  ? `<!doctype html>\n${document.documentElement.outerHTML}`
  : null;
