#pragma once
// In the browser build the store's folder (/data) is emscripten's IndexedDB file system: files live in
// memory and reach the browser's storage only when the page copies them over. Persist() asks for that
// copy after a commit, so a purchase survives a reload; the page keeps one copy in flight at a time and
// one queued behind it. Elsewhere the file is already on disk and Persist() does nothing.
namespace BrowserStorage {
void Persist();
// How many times Persist() has asked the page (tests).
unsigned long requests();
}  // namespace BrowserStorage
