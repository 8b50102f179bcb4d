// The stand-in's windows inside the shell's container, as the engine makes them: a host window and
// in it the content window, on which the engine registers its own drop target. That target logs
// every call that reaches it and takes a drag as the engine does: one that started in the page
// always, one from outside only while external drops are allowed (a dropped file is then opened).
#pragma once

#include <windows.h>

#include <nlohmann/json.hpp>

namespace stand_in {

// Makes the windows over the whole of `parent` and registers the target; logs the registration.
void createContentWindow(HWND parent);
void placeContentWindow(const RECT& bounds);
// The engine's windows go with its controller, their drop registration first.
void destroyContentWindow();

// Scenario event "page_drag": the page drags `text` from one point of the content window to another
// and drops it there; logs how the drag ended.
void dragInsidePage(const nlohmann::json& event);

}  // namespace stand_in
