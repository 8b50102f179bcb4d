// The stand-in engine's objects as the scenario player sees them.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "stand_in_engine/com_object.h"
#include "win32/com_ptr.h"

namespace stand_in {

using porthole::win32::ComPtr;

// The handlers the shell registered on the one web view, and the state its getters report.
struct Engine {
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> webview;
    ComPtr<ICoreWebView2NavigationStartingEventHandler> navigationStarting;
    ComPtr<ICoreWebView2ContentLoadingEventHandler> contentLoading;
    ComPtr<ICoreWebView2NavigationCompletedEventHandler> navigationCompleted;
    ComPtr<ICoreWebView2NewWindowRequestedEventHandler> newWindowRequested;
    ComPtr<ICoreWebView2WindowCloseRequestedEventHandler> windowCloseRequested;
    ComPtr<ICoreWebView2WebMessageReceivedEventHandler> webMessageReceived;
    ComPtr<ICoreWebView2WebResourceRequestedEventHandler> webResourceRequested;
    ComPtr<ICoreWebView2ContainsFullScreenElementChangedEventHandler> fullscreenChanged;
    ComPtr<ICoreWebView2FocusChangedEventHandler> gotFocus;
    ComPtr<ICoreWebView2FocusChangedEventHandler> lostFocus;
    ComPtr<ICoreWebView2DownloadStartingEventHandler> downloadStarting;
    ComPtr<ICoreWebView2ProcessFailedEventHandler> processFailed;
    std::string invokeKey;
    BOOL containsFullscreenElement = FALSE;
    bool closed = false;               // the shell closed the controller
    bool insideCloseRequest = false;   // a WindowCloseRequested handler is running
    bool scenarioStarted = false;
    BOOL allowExternalDrop = TRUE;     // as the controller was told
    std::map<std::string, std::string> answerBodies;  // resource request id -> body of its answer
    // Bumped when the scenario ends the browser process: objects made before answer every call
    // with kBrowserGone, as the real engine's closed web views do.
    unsigned browserGeneration = 0;
    bool recreationExpected = false;  // the browser process ended since the last controller was made
    unsigned controllersMade = 0;
    unsigned loadsAsked = 0;        // Navigate or Reload calls on a live web view
    std::string lastLoad;           // the last of them, as logged
};

Engine& engine();

// What calls on the objects of an ended browser process answer.
constexpr HRESULT kBrowserGone = static_cast<HRESULT>(0x8007139FL);  // HRESULT_FROM_WIN32(ERROR_INVALID_STATE)

// Creates an environment object (one reference, owned by the caller).
ICoreWebView2Environment* makeEnvironment();

// A response object as CreateWebResourceResponse makes it.
ICoreWebView2WebResourceResponse* makeResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers);

// Raises one scenario "resource" event on the registered handler; `done` runs once it is answered.
void raiseResourceRequest(const nlohmann::json& event, std::function<void()> done);
// Logs every resource request still waiting for its answer.
void recordUnansweredRequests();

// Starts raising the scenario's events (once).
void startScenario();

// Replaces "{{key}}" with the invoke key, "{{answer:ID}}" with the body of the answer to the
// resource request ID and "{{answer:ID#N}}" with item N of that body read as a JSON list.
std::string withKey(std::string text);

}  // namespace stand_in
