#pragma once
// What the page around the browser build provides (web/shell.html). Outside a browser every call does
// nothing and `active()` is false.
#include <string>

namespace Browser {
bool active();
// The run is over: the page gets its JSON line (or "" when there is none) and the exit code.
void RunEnded(const std::string& line, int exitCode);
// The first frame has been drawn (the page keeps the time, for the load-time figure).
void FirstFrameDrawn();
// Opens a link in a new tab; false when the page refused (a pop-up blocker).
bool OpenLink(const std::string& url);
}  // namespace Browser
