// Our own COM declarations of the browser engine's interfaces (the ones the shell calls or
// implements), written against the engine's published ABI.
//
// Every interface is a table of its own methods in vtable order (PORTHOLE_WV2_SLOTS_<name>) plus one
// row of PORTHOLE_WV2_INTERFACES (name, parent, IID, total vtable slots); the C++ declarations are
// expanded from those tables, so the tables are the one place to edit. tests/win lists the slots
// the compiler actually laid out from the same tables and compares them with the ABI facts file.
//
// Rules the tables follow; breaking one shifts a slot and the engine crashes:
// - an interface lists every one of its methods, used by us or not, in the engine's order; get_/put_
//   pairs keep that order (it is not always get_ first);
// - versioned interfaces (ICoreWebView2_N, ...SettingsN, ...ControllerN, ...EnvironmentN) each derive
//   from the previous version; ICoreWebView2EnvironmentOptions2..8 all derive from IUnknown, so an
//   options object answers each of their IIDs with a separate vtable;
// - RECT, POINT, COREWEBVIEW2_COLOR and EventRegistrationToken go by value where a table says so;
// - every LPWSTR out-parameter is allocated with CoTaskMemAlloc and freed by the receiver with
//   CoTaskMemFree, in both directions;
// - all enums are 32 bits wide.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <objidl.h>
#include <oaidl.h>
#include <eventtoken.h>

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Value types

struct COREWEBVIEW2_COLOR {
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
};

// Enums whose values we use: PORTHOLE_WV2_ENUMS(X) gives X(name, underlying type), and
// PORTHOLE_WV2_VALUES_<name>(V) gives V(constant, value).
#define PORTHOLE_WV2_ENUMS(X) \
    X(COREWEBVIEW2_CHANNEL_SEARCH_KIND, std::int32_t) \
    X(COREWEBVIEW2_MOVE_FOCUS_REASON, std::int32_t) \
    X(COREWEBVIEW2_PERMISSION_KIND, std::int32_t) \
    X(COREWEBVIEW2_PERMISSION_STATE, std::int32_t) \
    X(COREWEBVIEW2_PREFERRED_COLOR_SCHEME, std::int32_t) \
    X(COREWEBVIEW2_PROCESS_FAILED_KIND, std::int32_t) \
    X(COREWEBVIEW2_RELEASE_CHANNELS, std::int32_t) \
    X(COREWEBVIEW2_SCROLLBAR_STYLE, std::int32_t) \
    X(COREWEBVIEW2_WEB_RESOURCE_CONTEXT, std::int32_t) \
    X(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS, std::uint32_t)

#define PORTHOLE_WV2_VALUES_COREWEBVIEW2_CHANNEL_SEARCH_KIND(V) \
    V(COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE, 0) \
    V(COREWEBVIEW2_CHANNEL_SEARCH_KIND_LEAST_STABLE, 1)

#define PORTHOLE_WV2_VALUES_COREWEBVIEW2_MOVE_FOCUS_REASON(V) \
    V(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC, 0) \
    V(COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT, 1) \
    V(COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS, 2)

#define PORTHOLE_WV2_VALUES_COREWEBVIEW2_PERMISSION_KIND(V) \
    V(COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION, 0) \
    V(COREWEBVIEW2_PERMISSION_KIND_MICROPHONE, 1) \
    V(COREWEBVIEW2_PERMISSION_KIND_CAMERA, 2) \
    V(COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION, 3) \
    V(COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, 4) \
    V(COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS, 5) \
    V(COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ, 6) \
    V(COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS, 7) \
    V(COREWEBVIEW2_PERMISSION_KIND_FILE_READ_WRITE, 8) \
    V(COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY, 9) \
    V(COREWEBVIEW2_PERMISSION_KIND_LOCAL_FONTS, 10) \
    V(COREWEBVIEW2_PERMISSION_KIND_MIDI_SYSTEM_EXCLUSIVE_MESSAGES, 11) \
    V(COREWEBVIEW2_PERMISSION_KIND_WINDOW_MANAGEMENT, 12)

#define PORTHOLE_WV2_VALUES_COREWEBVIEW2_PERMISSION_STATE(V) \
    V(COREWEBVIEW2_PERMISSION_STATE_DEFAULT, 0) \
    V(COREWEBVIEW2_PERMISSION_STATE_ALLOW, 1) \
    V(COREWEBVIEW2_PERMISSION_STATE_DENY, 2)

#define PORTHOLE_WV2_VALUES_COREWEBVIEW2_PREFERRED_COLOR_SCHEME(V) \
    V(COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO, 0) \
    V(COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT, 1) \
    V(COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK, 2)

#define PORTHOLE_WV2_VALUES_COREWEBVIEW2_PROCESS_FAILED_KIND(V) \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, 0) \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, 1) \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, 2) \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, 3) \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED, 4) \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED, 5) \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, 6) \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED, 7) \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED, 8) \
    V(COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED, 9)

#define PORTHOLE_WV2_VALUES_COREWEBVIEW2_RELEASE_CHANNELS(V) \
    V(COREWEBVIEW2_RELEASE_CHANNELS_NONE, 0) \
    V(COREWEBVIEW2_RELEASE_CHANNELS_STABLE, 1) \
    V(COREWEBVIEW2_RELEASE_CHANNELS_BETA, 2) \
    V(COREWEBVIEW2_RELEASE_CHANNELS_DEV, 4) \
    V(COREWEBVIEW2_RELEASE_CHANNELS_CANARY, 8)

#define PORTHOLE_WV2_VALUES_COREWEBVIEW2_SCROLLBAR_STYLE(V) \
    V(COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT, 0) \
    V(COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY, 1)

#define PORTHOLE_WV2_VALUES_COREWEBVIEW2_WEB_RESOURCE_CONTEXT(V) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, 0) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, 1) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET, 2) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE, 3) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA, 4) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT, 5) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT, 6) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST, 7) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH, 8) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_TEXT_TRACK, 9) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_EVENT_SOURCE, 10) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET, 11) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST, 12) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SIGNED_EXCHANGE, 13) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING, 14) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_CSP_VIOLATION_REPORT, 15) \
    V(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER, 16)

#define PORTHOLE_WV2_VALUES_COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS(V) \
    V(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_NONE, 0) \
    V(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT, 1) \
    V(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SHARED_WORKER, 2) \
    V(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER, 4) \
    V(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL, 0xffffffffu)

// Enums that only appear in parameter lists of methods we never call.
#define PORTHOLE_WV2_OPAQUE_ENUMS(X) \
    X(COREWEBVIEW2_BOUNDS_MODE) \
    X(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT) \
    X(COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND) \
    X(COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT) \
    X(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON) \
    X(COREWEBVIEW2_DOWNLOAD_STATE) \
    X(COREWEBVIEW2_FAVICON_IMAGE_FORMAT) \
    X(COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND) \
    X(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL) \
    X(COREWEBVIEW2_PDF_TOOLBAR_ITEMS) \
    X(COREWEBVIEW2_PRINT_DIALOG_KIND) \
    X(COREWEBVIEW2_PRINT_STATUS) \
    X(COREWEBVIEW2_SHARED_BUFFER_ACCESS) \
    X(COREWEBVIEW2_WEB_ERROR_STATUS)

#define PORTHOLE_WV2_ENUM_VALUE(name, value) name = value,
#define PORTHOLE_WV2_DEFINE_ENUM(name, type) enum name : type { PORTHOLE_WV2_VALUES_##name(PORTHOLE_WV2_ENUM_VALUE) };
#define PORTHOLE_WV2_DECLARE_OPAQUE_ENUM(name) enum name : std::int32_t;
PORTHOLE_WV2_ENUMS(PORTHOLE_WV2_DEFINE_ENUM)
PORTHOLE_WV2_OPAQUE_ENUMS(PORTHOLE_WV2_DECLARE_OPAQUE_ENUM)

// ---------------------------------------------------------------------------------------------
// Interfaces that only appear in parameter lists of methods we never call: names, no layout.

#define PORTHOLE_WV2_OPAQUE_INTERFACES(X) \
    X(ICoreWebView2AcceleratorKeyPressedEventArgs) \
    X(ICoreWebView2AcceleratorKeyPressedEventHandler) \
    X(ICoreWebView2BasicAuthenticationRequestedEventArgs) \
    X(ICoreWebView2BasicAuthenticationRequestedEventHandler) \
    X(ICoreWebView2BrowserProcessExitedEventArgs) \
    X(ICoreWebView2BrowserProcessExitedEventHandler) \
    X(ICoreWebView2BytesReceivedChangedEventHandler) \
    X(ICoreWebView2CallDevToolsProtocolMethodCompletedHandler) \
    X(ICoreWebView2CapturePreviewCompletedHandler) \
    X(ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler) \
    X(ICoreWebView2ClientCertificateRequestedEventArgs) \
    X(ICoreWebView2ClientCertificateRequestedEventHandler) \
    X(ICoreWebView2CompositionController) \
    X(ICoreWebView2ContextMenuItem) \
    X(ICoreWebView2ContextMenuRequestedEventArgs) \
    X(ICoreWebView2ContextMenuRequestedEventHandler) \
    X(ICoreWebView2CookieManager) \
    X(ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler) \
    X(ICoreWebView2CustomSchemeRegistration) \
    X(ICoreWebView2DOMContentLoadedEventArgs) \
    X(ICoreWebView2DOMContentLoadedEventHandler) \
    X(ICoreWebView2DevToolsProtocolEventReceiver) \
    X(ICoreWebView2EstimatedEndTimeChangedEventHandler) \
    X(ICoreWebView2ExecuteScriptResult) \
    X(ICoreWebView2ExecuteScriptWithResultCompletedHandler) \
    X(ICoreWebView2FaviconChangedEventHandler) \
    X(ICoreWebView2FrameCreatedEventArgs) \
    X(ICoreWebView2FrameCreatedEventHandler) \
    X(ICoreWebView2GetFaviconCompletedHandler) \
    X(ICoreWebView2HistoryChangedEventHandler) \
    X(ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler) \
    X(ICoreWebView2IsDocumentPlayingAudioChangedEventHandler) \
    X(ICoreWebView2IsMutedChangedEventHandler) \
    X(ICoreWebView2LaunchingExternalUriSchemeEventArgs) \
    X(ICoreWebView2LaunchingExternalUriSchemeEventHandler) \
    X(ICoreWebView2MoveFocusRequestedEventArgs) \
    X(ICoreWebView2MoveFocusRequestedEventHandler) \
    X(ICoreWebView2NewBrowserVersionAvailableEventHandler) \
    X(ICoreWebView2PointerInfo) \
    X(ICoreWebView2PrintCompletedHandler) \
    X(ICoreWebView2PrintSettings) \
    X(ICoreWebView2PrintToPdfCompletedHandler) \
    X(ICoreWebView2PrintToPdfStreamCompletedHandler) \
    X(ICoreWebView2ProcessInfoCollection) \
    X(ICoreWebView2ProcessInfosChangedEventHandler) \
    X(ICoreWebView2RasterizationScaleChangedEventHandler) \
    X(ICoreWebView2ScriptDialogOpeningEventArgs) \
    X(ICoreWebView2ScriptDialogOpeningEventHandler) \
    X(ICoreWebView2ServerCertificateErrorDetectedEventArgs) \
    X(ICoreWebView2ServerCertificateErrorDetectedEventHandler) \
    X(ICoreWebView2SharedBuffer) \
    X(ICoreWebView2SourceChangedEventArgs) \
    X(ICoreWebView2SourceChangedEventHandler) \
    X(ICoreWebView2StateChangedEventHandler) \
    X(ICoreWebView2StatusBarTextChangedEventHandler) \
    X(ICoreWebView2TrySuspendCompletedHandler) \
    X(ICoreWebView2WebResourceResponseReceivedEventArgs) \
    X(ICoreWebView2WebResourceResponseReceivedEventHandler) \
    X(ICoreWebView2WindowFeatures) \
    X(ICoreWebView2ZoomFactorChangedEventHandler)

// ---------------------------------------------------------------------------------------------
// Method tables: PORTHOLE_WV2_SLOTS_<interface>(X) gives X(method, (parameters)) for the interface's
// own methods in vtable order. Every method returns HRESULT and is STDMETHODCALLTYPE.

// Completion and event handlers, implemented by the shell: IUnknown plus Invoke.
#define PORTHOLE_WV2_SLOTS_ICoreWebView2ContainsFullScreenElementChangedEventHandler(X) \
    X(Invoke, (ICoreWebView2* sender, IUnknown* args))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2ContentLoadingEventHandler(X) \
    X(Invoke, (ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs* args))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2DocumentTitleChangedEventHandler(X) \
    X(Invoke, (ICoreWebView2* sender, IUnknown* args))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2NavigationCompletedEventHandler(X) \
    X(Invoke, (ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2NavigationStartingEventHandler(X) \
    X(Invoke, (ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2NewWindowRequestedEventHandler(X) \
    X(Invoke, (ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2ProcessFailedEventHandler(X) \
    X(Invoke, (ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2PermissionRequestedEventHandler(X) \
    X(Invoke, (ICoreWebView2* sender, ICoreWebView2PermissionRequestedEventArgs* args))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2WebMessageReceivedEventHandler(X) \
    X(Invoke, (ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2WebResourceRequestedEventHandler(X) \
    X(Invoke, (ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2WindowCloseRequestedEventHandler(X) \
    X(Invoke, (ICoreWebView2* sender, IUnknown* args))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler(X) \
    X(Invoke, (HRESULT errorCode, LPCWSTR result))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2ExecuteScriptCompletedHandler(X) \
    X(Invoke, (HRESULT errorCode, LPCWSTR result))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2DownloadStartingEventHandler(X) \
    X(Invoke, (ICoreWebView2* sender, ICoreWebView2DownloadStartingEventArgs* args))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2FocusChangedEventHandler(X) \
    X(Invoke, (ICoreWebView2Controller* sender, IUnknown* args))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler(X) \
    X(Invoke, (HRESULT errorCode, ICoreWebView2Environment* result))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler(X) \
    X(Invoke, (HRESULT errorCode, ICoreWebView2Controller* result))

// Environment options, implemented by the shell; 2..8 are separate IUnknown interfaces.
#define PORTHOLE_WV2_SLOTS_ICoreWebView2EnvironmentOptions(X) \
    X(get_AdditionalBrowserArguments, (LPWSTR* value)) \
    X(put_AdditionalBrowserArguments, (LPCWSTR value)) \
    X(get_Language, (LPWSTR* value)) \
    X(put_Language, (LPCWSTR value)) \
    X(get_TargetCompatibleBrowserVersion, (LPWSTR* value)) \
    X(put_TargetCompatibleBrowserVersion, (LPCWSTR value)) \
    X(get_AllowSingleSignOnUsingOSPrimaryAccount, (BOOL* allow)) \
    X(put_AllowSingleSignOnUsingOSPrimaryAccount, (BOOL allow))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2EnvironmentOptions2(X) \
    X(get_ExclusiveUserDataFolderAccess, (BOOL* value)) \
    X(put_ExclusiveUserDataFolderAccess, (BOOL value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2EnvironmentOptions3(X) \
    X(get_IsCustomCrashReportingEnabled, (BOOL* value)) \
    X(put_IsCustomCrashReportingEnabled, (BOOL value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2EnvironmentOptions4(X) \
    X(GetCustomSchemeRegistrations, (UINT32* count, \
        ICoreWebView2CustomSchemeRegistration*** schemeRegistrations)) \
    X(SetCustomSchemeRegistrations, (UINT32 count, \
        ICoreWebView2CustomSchemeRegistration** schemeRegistrations))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2EnvironmentOptions5(X) \
    X(get_EnableTrackingPrevention, (BOOL* value)) \
    X(put_EnableTrackingPrevention, (BOOL value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2EnvironmentOptions6(X) \
    X(get_AreBrowserExtensionsEnabled, (BOOL* value)) \
    X(put_AreBrowserExtensionsEnabled, (BOOL value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2EnvironmentOptions7(X) \
    X(get_ChannelSearchKind, (COREWEBVIEW2_CHANNEL_SEARCH_KIND* value)) \
    X(put_ChannelSearchKind, (COREWEBVIEW2_CHANNEL_SEARCH_KIND value)) \
    X(get_ReleaseChannels, (COREWEBVIEW2_RELEASE_CHANNELS* value)) \
    X(put_ReleaseChannels, (COREWEBVIEW2_RELEASE_CHANNELS value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2EnvironmentOptions8(X) \
    X(get_ScrollBarStyle, (COREWEBVIEW2_SCROLLBAR_STYLE* value)) \
    X(put_ScrollBarStyle, (COREWEBVIEW2_SCROLLBAR_STYLE value))

// Environment.
#define PORTHOLE_WV2_SLOTS_ICoreWebView2Environment(X) \
    X(CreateCoreWebView2Controller, (HWND parentWindow, \
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler)) \
    X(CreateWebResourceResponse, (IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers, \
        ICoreWebView2WebResourceResponse** response)) \
    X(get_BrowserVersionString, (LPWSTR* versionInfo)) \
    X(add_NewBrowserVersionAvailable, (ICoreWebView2NewBrowserVersionAvailableEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_NewBrowserVersionAvailable, (EventRegistrationToken token))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Environment2(X) \
    X(CreateWebResourceRequest, (LPCWSTR uri, LPCWSTR Method, IStream* postData, LPCWSTR Headers, \
        ICoreWebView2WebResourceRequest** value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Environment3(X) \
    X(CreateCoreWebView2CompositionController, (HWND ParentWindow, \
        ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler)) \
    X(CreateCoreWebView2PointerInfo, (ICoreWebView2PointerInfo** value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Environment4(X) \
    X(GetAutomationProviderForWindow, (HWND hwnd, IUnknown** value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Environment5(X) \
    X(add_BrowserProcessExited, (ICoreWebView2BrowserProcessExitedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_BrowserProcessExited, (EventRegistrationToken token))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Environment6(X) \
    X(CreatePrintSettings, (ICoreWebView2PrintSettings** value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Environment7(X) \
    X(get_UserDataFolder, (LPWSTR* value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Environment8(X) \
    X(add_ProcessInfosChanged, (ICoreWebView2ProcessInfosChangedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_ProcessInfosChanged, (EventRegistrationToken token)) \
    X(GetProcessInfos, (ICoreWebView2ProcessInfoCollection** value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Environment9(X) \
    X(CreateContextMenuItem, (LPCWSTR Label, IStream* iconStream, \
        COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND Kind, ICoreWebView2ContextMenuItem** value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Environment10(X) \
    X(CreateCoreWebView2ControllerOptions, (ICoreWebView2ControllerOptions** value)) \
    X(CreateCoreWebView2ControllerWithOptions, (HWND ParentWindow, \
        ICoreWebView2ControllerOptions* options, \
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler)) \
    X(CreateCoreWebView2CompositionControllerWithOptions, (HWND ParentWindow, \
        ICoreWebView2ControllerOptions* options, \
        ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler))

// Controller and its options.
#define PORTHOLE_WV2_SLOTS_ICoreWebView2ControllerOptions(X) \
    X(get_ProfileName, (LPWSTR* value)) \
    X(put_ProfileName, (LPCWSTR value)) \
    X(get_IsInPrivateModeEnabled, (BOOL* value)) \
    X(put_IsInPrivateModeEnabled, (BOOL value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Controller(X) \
    X(get_IsVisible, (BOOL* isVisible)) \
    X(put_IsVisible, (BOOL isVisible)) \
    X(get_Bounds, (RECT* bounds)) \
    X(put_Bounds, (RECT bounds)) \
    X(get_ZoomFactor, (double* zoomFactor)) \
    X(put_ZoomFactor, (double zoomFactor)) \
    X(add_ZoomFactorChanged, (ICoreWebView2ZoomFactorChangedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_ZoomFactorChanged, (EventRegistrationToken token)) \
    X(SetBoundsAndZoomFactor, (RECT bounds, double zoomFactor)) \
    X(MoveFocus, (COREWEBVIEW2_MOVE_FOCUS_REASON reason)) \
    X(add_MoveFocusRequested, (ICoreWebView2MoveFocusRequestedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_MoveFocusRequested, (EventRegistrationToken token)) \
    X(add_GotFocus, (ICoreWebView2FocusChangedEventHandler* eventHandler, EventRegistrationToken* token)) \
    X(remove_GotFocus, (EventRegistrationToken token)) \
    X(add_LostFocus, (ICoreWebView2FocusChangedEventHandler* eventHandler, EventRegistrationToken* token)) \
    X(remove_LostFocus, (EventRegistrationToken token)) \
    X(add_AcceleratorKeyPressed, (ICoreWebView2AcceleratorKeyPressedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_AcceleratorKeyPressed, (EventRegistrationToken token)) \
    X(get_ParentWindow, (HWND* parentWindow)) \
    X(put_ParentWindow, (HWND parentWindow)) \
    X(NotifyParentWindowPositionChanged, ()) \
    X(Close, ()) \
    X(get_CoreWebView2, (ICoreWebView2** coreWebView2))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Controller2(X) \
    X(get_DefaultBackgroundColor, (COREWEBVIEW2_COLOR* value)) \
    X(put_DefaultBackgroundColor, (COREWEBVIEW2_COLOR value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Controller3(X) \
    X(get_RasterizationScale, (double* scale)) \
    X(put_RasterizationScale, (double scale)) \
    X(get_ShouldDetectMonitorScaleChanges, (BOOL* value)) \
    X(put_ShouldDetectMonitorScaleChanges, (BOOL value)) \
    X(add_RasterizationScaleChanged, (ICoreWebView2RasterizationScaleChangedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_RasterizationScaleChanged, (EventRegistrationToken token)) \
    X(get_BoundsMode, (COREWEBVIEW2_BOUNDS_MODE* boundsMode)) \
    X(put_BoundsMode, (COREWEBVIEW2_BOUNDS_MODE boundsMode))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Controller4(X) \
    X(get_AllowExternalDrop, (BOOL* value)) \
    X(put_AllowExternalDrop, (BOOL value))

// Core web view.
#define PORTHOLE_WV2_SLOTS_ICoreWebView2(X) \
    X(get_Settings, (ICoreWebView2Settings** settings)) \
    X(get_Source, (LPWSTR* uri)) \
    X(Navigate, (LPCWSTR uri)) \
    X(NavigateToString, (LPCWSTR htmlContent)) \
    X(add_NavigationStarting, (ICoreWebView2NavigationStartingEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_NavigationStarting, (EventRegistrationToken token)) \
    X(add_ContentLoading, (ICoreWebView2ContentLoadingEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_ContentLoading, (EventRegistrationToken token)) \
    X(add_SourceChanged, (ICoreWebView2SourceChangedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_SourceChanged, (EventRegistrationToken token)) \
    X(add_HistoryChanged, (ICoreWebView2HistoryChangedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_HistoryChanged, (EventRegistrationToken token)) \
    X(add_NavigationCompleted, (ICoreWebView2NavigationCompletedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_NavigationCompleted, (EventRegistrationToken token)) \
    X(add_FrameNavigationStarting, (ICoreWebView2NavigationStartingEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_FrameNavigationStarting, (EventRegistrationToken token)) \
    X(add_FrameNavigationCompleted, (ICoreWebView2NavigationCompletedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_FrameNavigationCompleted, (EventRegistrationToken token)) \
    X(add_ScriptDialogOpening, (ICoreWebView2ScriptDialogOpeningEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_ScriptDialogOpening, (EventRegistrationToken token)) \
    X(add_PermissionRequested, (ICoreWebView2PermissionRequestedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_PermissionRequested, (EventRegistrationToken token)) \
    X(add_ProcessFailed, (ICoreWebView2ProcessFailedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_ProcessFailed, (EventRegistrationToken token)) \
    X(AddScriptToExecuteOnDocumentCreated, (LPCWSTR javaScript, \
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler)) \
    X(RemoveScriptToExecuteOnDocumentCreated, (LPCWSTR id)) \
    X(ExecuteScript, (LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler)) \
    X(CapturePreview, (COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat, IStream* imageStream, \
        ICoreWebView2CapturePreviewCompletedHandler* handler)) \
    X(Reload, ()) \
    X(PostWebMessageAsJson, (LPCWSTR webMessageAsJson)) \
    X(PostWebMessageAsString, (LPCWSTR webMessageAsString)) \
    X(add_WebMessageReceived, (ICoreWebView2WebMessageReceivedEventHandler* handler, \
        EventRegistrationToken* token)) \
    X(remove_WebMessageReceived, (EventRegistrationToken token)) \
    X(CallDevToolsProtocolMethod, (LPCWSTR methodName, LPCWSTR parametersAsJson, \
        ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler)) \
    X(get_BrowserProcessId, (UINT32* value)) \
    X(get_CanGoBack, (BOOL* canGoBack)) \
    X(get_CanGoForward, (BOOL* canGoForward)) \
    X(GoBack, ()) \
    X(GoForward, ()) \
    X(GetDevToolsProtocolEventReceiver, (LPCWSTR eventName, \
        ICoreWebView2DevToolsProtocolEventReceiver** receiver)) \
    X(Stop, ()) \
    X(add_NewWindowRequested, (ICoreWebView2NewWindowRequestedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_NewWindowRequested, (EventRegistrationToken token)) \
    X(add_DocumentTitleChanged, (ICoreWebView2DocumentTitleChangedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_DocumentTitleChanged, (EventRegistrationToken token)) \
    X(get_DocumentTitle, (LPWSTR* title)) \
    X(AddHostObjectToScript, (LPCWSTR name, VARIANT* object)) \
    X(RemoveHostObjectFromScript, (LPCWSTR name)) \
    X(OpenDevToolsWindow, ()) \
    X(add_ContainsFullScreenElementChanged, (ICoreWebView2ContainsFullScreenElementChangedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_ContainsFullScreenElementChanged, (EventRegistrationToken token)) \
    X(get_ContainsFullScreenElement, (BOOL* containsFullScreenElement)) \
    X(add_WebResourceRequested, (ICoreWebView2WebResourceRequestedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_WebResourceRequested, (EventRegistrationToken token)) \
    X(AddWebResourceRequestedFilter, (const LPCWSTR uri, \
        const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext)) \
    X(RemoveWebResourceRequestedFilter, (const LPCWSTR uri, \
        const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext)) \
    X(add_WindowCloseRequested, (ICoreWebView2WindowCloseRequestedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_WindowCloseRequested, (EventRegistrationToken token))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_2(X) \
    X(add_WebResourceResponseReceived, (ICoreWebView2WebResourceResponseReceivedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_WebResourceResponseReceived, (EventRegistrationToken token)) \
    X(NavigateWithWebResourceRequest, (ICoreWebView2WebResourceRequest* request)) \
    X(add_DOMContentLoaded, (ICoreWebView2DOMContentLoadedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_DOMContentLoaded, (EventRegistrationToken token)) \
    X(get_CookieManager, (ICoreWebView2CookieManager** cookieManager)) \
    X(get_Environment, (ICoreWebView2Environment** environment))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_3(X) \
    X(TrySuspend, (ICoreWebView2TrySuspendCompletedHandler* handler)) \
    X(Resume, ()) \
    X(get_IsSuspended, (BOOL* isSuspended)) \
    X(SetVirtualHostNameToFolderMapping, (LPCWSTR hostName, LPCWSTR folderPath, \
        COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND accessKind)) \
    X(ClearVirtualHostNameToFolderMapping, (LPCWSTR hostName))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_4(X) \
    X(add_FrameCreated, (ICoreWebView2FrameCreatedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_FrameCreated, (EventRegistrationToken token)) \
    X(add_DownloadStarting, (ICoreWebView2DownloadStartingEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_DownloadStarting, (EventRegistrationToken token))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_5(X) \
    X(add_ClientCertificateRequested, (ICoreWebView2ClientCertificateRequestedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_ClientCertificateRequested, (EventRegistrationToken token))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_6(X) \
    X(OpenTaskManagerWindow, ())

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_7(X) \
    X(PrintToPdf, (LPCWSTR ResultFilePath, ICoreWebView2PrintSettings* printSettings, \
        ICoreWebView2PrintToPdfCompletedHandler* handler))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_8(X) \
    X(add_IsMutedChanged, (ICoreWebView2IsMutedChangedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_IsMutedChanged, (EventRegistrationToken token)) \
    X(get_IsMuted, (BOOL* value)) \
    X(put_IsMuted, (BOOL value)) \
    X(add_IsDocumentPlayingAudioChanged, (ICoreWebView2IsDocumentPlayingAudioChangedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_IsDocumentPlayingAudioChanged, (EventRegistrationToken token)) \
    X(get_IsDocumentPlayingAudio, (BOOL* value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_9(X) \
    X(add_IsDefaultDownloadDialogOpenChanged, (ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler* handler, \
        EventRegistrationToken* token)) \
    X(remove_IsDefaultDownloadDialogOpenChanged, (EventRegistrationToken token)) \
    X(get_IsDefaultDownloadDialogOpen, (BOOL* value)) \
    X(OpenDefaultDownloadDialog, ()) \
    X(CloseDefaultDownloadDialog, ()) \
    X(get_DefaultDownloadDialogCornerAlignment, (COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT* value)) \
    X(put_DefaultDownloadDialogCornerAlignment, (COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT value)) \
    X(get_DefaultDownloadDialogMargin, (POINT* value)) \
    X(put_DefaultDownloadDialogMargin, (POINT value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_10(X) \
    X(add_BasicAuthenticationRequested, (ICoreWebView2BasicAuthenticationRequestedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_BasicAuthenticationRequested, (EventRegistrationToken token))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_11(X) \
    X(CallDevToolsProtocolMethodForSession, (LPCWSTR sessionId, LPCWSTR methodName, \
        LPCWSTR parametersAsJson, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler)) \
    X(add_ContextMenuRequested, (ICoreWebView2ContextMenuRequestedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_ContextMenuRequested, (EventRegistrationToken token))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_12(X) \
    X(add_StatusBarTextChanged, (ICoreWebView2StatusBarTextChangedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_StatusBarTextChanged, (EventRegistrationToken token)) \
    X(get_StatusBarText, (LPWSTR* value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_13(X) \
    X(get_Profile, (ICoreWebView2Profile** value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_14(X) \
    X(add_ServerCertificateErrorDetected, (ICoreWebView2ServerCertificateErrorDetectedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_ServerCertificateErrorDetected, (EventRegistrationToken token)) \
    X(ClearServerCertificateErrorActions, (ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler* handler))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_15(X) \
    X(add_FaviconChanged, (ICoreWebView2FaviconChangedEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_FaviconChanged, (EventRegistrationToken token)) \
    X(get_FaviconUri, (LPWSTR* value)) \
    X(GetFavicon, (COREWEBVIEW2_FAVICON_IMAGE_FORMAT format, \
        ICoreWebView2GetFaviconCompletedHandler* completedHandler))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_16(X) \
    X(Print, (ICoreWebView2PrintSettings* printSettings, ICoreWebView2PrintCompletedHandler* handler)) \
    X(ShowPrintUI, (COREWEBVIEW2_PRINT_DIALOG_KIND printDialogKind)) \
    X(PrintToPdfStream, (ICoreWebView2PrintSettings* printSettings, \
        ICoreWebView2PrintToPdfStreamCompletedHandler* handler))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_17(X) \
    X(PostSharedBufferToScript, (ICoreWebView2SharedBuffer* sharedBuffer, \
        COREWEBVIEW2_SHARED_BUFFER_ACCESS access, LPCWSTR additionalDataAsJson))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_18(X) \
    X(add_LaunchingExternalUriScheme, (ICoreWebView2LaunchingExternalUriSchemeEventHandler* eventHandler, \
        EventRegistrationToken* token)) \
    X(remove_LaunchingExternalUriScheme, (EventRegistrationToken token))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_19(X) \
    X(get_MemoryUsageTargetLevel, (COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL* value)) \
    X(put_MemoryUsageTargetLevel, (COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_20(X) \
    X(get_FrameId, (UINT32* value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_21(X) \
    X(ExecuteScriptWithResult, (LPCWSTR javaScript, \
        ICoreWebView2ExecuteScriptWithResultCompletedHandler* handler))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2_22(X) \
    X(AddWebResourceRequestedFilterWithRequestSourceKinds, (LPCWSTR uri, \
        COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext, \
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds)) \
    X(RemoveWebResourceRequestedFilterWithRequestSourceKinds, (LPCWSTR uri, \
        COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext, \
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds))

// Settings and profile.
#define PORTHOLE_WV2_SLOTS_ICoreWebView2Settings(X) \
    X(get_IsScriptEnabled, (BOOL* isScriptEnabled)) \
    X(put_IsScriptEnabled, (BOOL isScriptEnabled)) \
    X(get_IsWebMessageEnabled, (BOOL* isWebMessageEnabled)) \
    X(put_IsWebMessageEnabled, (BOOL isWebMessageEnabled)) \
    X(get_AreDefaultScriptDialogsEnabled, (BOOL* areDefaultScriptDialogsEnabled)) \
    X(put_AreDefaultScriptDialogsEnabled, (BOOL areDefaultScriptDialogsEnabled)) \
    X(get_IsStatusBarEnabled, (BOOL* isStatusBarEnabled)) \
    X(put_IsStatusBarEnabled, (BOOL isStatusBarEnabled)) \
    X(get_AreDevToolsEnabled, (BOOL* areDevToolsEnabled)) \
    X(put_AreDevToolsEnabled, (BOOL areDevToolsEnabled)) \
    X(get_AreDefaultContextMenusEnabled, (BOOL* enabled)) \
    X(put_AreDefaultContextMenusEnabled, (BOOL enabled)) \
    X(get_AreHostObjectsAllowed, (BOOL* allowed)) \
    X(put_AreHostObjectsAllowed, (BOOL allowed)) \
    X(get_IsZoomControlEnabled, (BOOL* enabled)) \
    X(put_IsZoomControlEnabled, (BOOL enabled)) \
    X(get_IsBuiltInErrorPageEnabled, (BOOL* enabled)) \
    X(put_IsBuiltInErrorPageEnabled, (BOOL enabled))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Settings2(X) \
    X(get_UserAgent, (LPWSTR* value)) \
    X(put_UserAgent, (LPCWSTR value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Settings3(X) \
    X(get_AreBrowserAcceleratorKeysEnabled, (BOOL* value)) \
    X(put_AreBrowserAcceleratorKeysEnabled, (BOOL value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Settings4(X) \
    X(get_IsPasswordAutosaveEnabled, (BOOL* value)) \
    X(put_IsPasswordAutosaveEnabled, (BOOL value)) \
    X(get_IsGeneralAutofillEnabled, (BOOL* value)) \
    X(put_IsGeneralAutofillEnabled, (BOOL value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Settings5(X) \
    X(get_IsPinchZoomEnabled, (BOOL* value)) \
    X(put_IsPinchZoomEnabled, (BOOL value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Settings6(X) \
    X(get_IsSwipeNavigationEnabled, (BOOL* value)) \
    X(put_IsSwipeNavigationEnabled, (BOOL value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Settings7(X) \
    X(get_HiddenPdfToolbarItems, (COREWEBVIEW2_PDF_TOOLBAR_ITEMS* value)) \
    X(put_HiddenPdfToolbarItems, (COREWEBVIEW2_PDF_TOOLBAR_ITEMS value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Settings8(X) \
    X(get_IsReputationCheckingRequired, (BOOL* value)) \
    X(put_IsReputationCheckingRequired, (BOOL value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Settings9(X) \
    X(get_IsNonClientRegionSupportEnabled, (BOOL* value)) \
    X(put_IsNonClientRegionSupportEnabled, (BOOL value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Profile(X) \
    X(get_ProfileName, (LPWSTR* value)) \
    X(get_IsInPrivateModeEnabled, (BOOL* value)) \
    X(get_ProfilePath, (LPWSTR* value)) \
    X(get_DefaultDownloadFolderPath, (LPWSTR* value)) \
    X(put_DefaultDownloadFolderPath, (LPCWSTR value)) \
    X(get_PreferredColorScheme, (COREWEBVIEW2_PREFERRED_COLOR_SCHEME* value)) \
    X(put_PreferredColorScheme, (COREWEBVIEW2_PREFERRED_COLOR_SCHEME value))

// Event arguments, web resource requests and responses, headers, deferral.
#define PORTHOLE_WV2_SLOTS_ICoreWebView2ContentLoadingEventArgs(X) \
    X(get_IsErrorPage, (BOOL* value)) \
    X(get_NavigationId, (UINT64* value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2Deferral(X) \
    X(Complete, ())

#define PORTHOLE_WV2_SLOTS_ICoreWebView2HttpHeadersCollectionIterator(X) \
    X(GetCurrentHeader, (LPWSTR* name, LPWSTR* value)) \
    X(get_HasCurrentHeader, (BOOL* hasCurrent)) \
    X(MoveNext, (BOOL* hasNext))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2HttpRequestHeaders(X) \
    X(GetHeader, (LPCWSTR name, LPWSTR* value)) \
    X(GetHeaders, (LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value)) \
    X(Contains, (LPCWSTR name, BOOL* value)) \
    X(SetHeader, (LPCWSTR name, LPCWSTR value)) \
    X(RemoveHeader, (LPCWSTR name)) \
    X(GetIterator, (ICoreWebView2HttpHeadersCollectionIterator** value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2HttpResponseHeaders(X) \
    X(AppendHeader, (LPCWSTR name, LPCWSTR value)) \
    X(Contains, (LPCWSTR name, BOOL* value)) \
    X(GetHeader, (LPCWSTR name, LPWSTR* value)) \
    X(GetHeaders, (LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value)) \
    X(GetIterator, (ICoreWebView2HttpHeadersCollectionIterator** value))

// The download a navigation became, and the arguments of its start. The shell only reads them: the
// engine's own download prompt and folder apply.
#define PORTHOLE_WV2_SLOTS_ICoreWebView2DownloadOperation(X) \
    X(add_BytesReceivedChanged, (ICoreWebView2BytesReceivedChangedEventHandler* eventHandler, \
                                 EventRegistrationToken* token)) \
    X(remove_BytesReceivedChanged, (EventRegistrationToken token)) \
    X(add_EstimatedEndTimeChanged, (ICoreWebView2EstimatedEndTimeChangedEventHandler* eventHandler, \
                                    EventRegistrationToken* token)) \
    X(remove_EstimatedEndTimeChanged, (EventRegistrationToken token)) \
    X(add_StateChanged, (ICoreWebView2StateChangedEventHandler* eventHandler, EventRegistrationToken* token)) \
    X(remove_StateChanged, (EventRegistrationToken token)) \
    X(get_Uri, (LPWSTR* uri)) \
    X(get_ContentDisposition, (LPWSTR* contentDisposition)) \
    X(get_MimeType, (LPWSTR* mimeType)) \
    X(get_TotalBytesToReceive, (INT64* totalBytesToReceive)) \
    X(get_BytesReceived, (INT64* bytesReceived)) \
    X(get_EstimatedEndTime, (LPWSTR* estimatedEndTime)) \
    X(get_ResultFilePath, (LPWSTR* resultFilePath)) \
    X(get_State, (COREWEBVIEW2_DOWNLOAD_STATE* downloadState)) \
    X(get_InterruptReason, (COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* interruptReason)) \
    X(Cancel, ()) \
    X(Pause, ()) \
    X(Resume, ()) \
    X(get_CanResume, (BOOL* canResume))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2DownloadStartingEventArgs(X) \
    X(get_DownloadOperation, (ICoreWebView2DownloadOperation** downloadOperation)) \
    X(get_Cancel, (BOOL* cancel)) \
    X(put_Cancel, (BOOL cancel)) \
    X(get_ResultFilePath, (LPWSTR* resultFilePath)) \
    X(put_ResultFilePath, (LPCWSTR resultFilePath)) \
    X(get_Handled, (BOOL* handled)) \
    X(put_Handled, (BOOL handled)) \
    X(GetDeferral, (ICoreWebView2Deferral** deferral))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2NavigationCompletedEventArgs(X) \
    X(get_IsSuccess, (BOOL* isSuccess)) \
    X(get_WebErrorStatus, (COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus)) \
    X(get_NavigationId, (UINT64* navigationId))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2NavigationStartingEventArgs(X) \
    X(get_Uri, (LPWSTR* uri)) \
    X(get_IsUserInitiated, (BOOL* isUserInitiated)) \
    X(get_IsRedirected, (BOOL* isRedirected)) \
    X(get_RequestHeaders, (ICoreWebView2HttpRequestHeaders** requestHeaders)) \
    X(get_Cancel, (BOOL* cancel)) \
    X(put_Cancel, (BOOL cancel)) \
    X(get_NavigationId, (UINT64* navigationId))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2NewWindowRequestedEventArgs(X) \
    X(get_Uri, (LPWSTR* uri)) \
    X(put_NewWindow, (ICoreWebView2* newWindow)) \
    X(get_NewWindow, (ICoreWebView2** newWindow)) \
    X(put_Handled, (BOOL handled)) \
    X(get_Handled, (BOOL* handled)) \
    X(get_IsUserInitiated, (BOOL* isUserInitiated)) \
    X(GetDeferral, (ICoreWebView2Deferral** deferral)) \
    X(get_WindowFeatures, (ICoreWebView2WindowFeatures** value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2PermissionRequestedEventArgs(X) \
    X(get_Uri, (LPWSTR* uri)) \
    X(get_PermissionKind, (COREWEBVIEW2_PERMISSION_KIND* permissionKind)) \
    X(get_IsUserInitiated, (BOOL* isUserInitiated)) \
    X(get_State, (COREWEBVIEW2_PERMISSION_STATE* state)) \
    X(put_State, (COREWEBVIEW2_PERMISSION_STATE state)) \
    X(GetDeferral, (ICoreWebView2Deferral** deferral))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2ProcessFailedEventArgs(X) \
    X(get_ProcessFailedKind, (COREWEBVIEW2_PROCESS_FAILED_KIND* processFailedKind))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2WebMessageReceivedEventArgs(X) \
    X(get_Source, (LPWSTR* value)) \
    X(get_WebMessageAsJson, (LPWSTR* value)) \
    X(TryGetWebMessageAsString, (LPWSTR* value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2WebResourceRequest(X) \
    X(get_Uri, (LPWSTR* uri)) \
    X(put_Uri, (LPCWSTR uri)) \
    X(get_Method, (LPWSTR* method)) \
    X(put_Method, (LPCWSTR method)) \
    X(get_Content, (IStream** content)) \
    X(put_Content, (IStream* content)) \
    X(get_Headers, (ICoreWebView2HttpRequestHeaders** headers))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2WebResourceRequestedEventArgs(X) \
    X(get_Request, (ICoreWebView2WebResourceRequest** request)) \
    X(get_Response, (ICoreWebView2WebResourceResponse** response)) \
    X(put_Response, (ICoreWebView2WebResourceResponse* response)) \
    X(GetDeferral, (ICoreWebView2Deferral** deferral)) \
    X(get_ResourceContext, (COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2WebResourceRequestedEventArgs2(X) \
    X(get_RequestedSourceKind, (COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* value))

#define PORTHOLE_WV2_SLOTS_ICoreWebView2WebResourceResponse(X) \
    X(get_Content, (IStream** content)) \
    X(put_Content, (IStream* content)) \
    X(get_Headers, (ICoreWebView2HttpResponseHeaders** headers)) \
    X(get_StatusCode, (int* statusCode)) \
    X(put_StatusCode, (int statusCode)) \
    X(get_ReasonPhrase, (LPWSTR* reasonPhrase)) \
    X(put_ReasonPhrase, (LPCWSTR reasonPhrase))

// ---------------------------------------------------------------------------------------------
// Declaration order (every parent before its children): X(interface, parent, IID, total vtable slots
// including the inherited ones).

#define PORTHOLE_WV2_INTERFACES(X) \
    X(ICoreWebView2ContainsFullScreenElementChangedEventHandler, IUnknown, \
        "e45d98b1-afef-45be-8baf-6c7728867f73", 4) \
    X(ICoreWebView2ContentLoadingEventHandler, IUnknown, "364471e7-f2be-4910-bdba-d72077d51c4b", 4) \
    X(ICoreWebView2DocumentTitleChangedEventHandler, IUnknown, "f5f2b923-953e-4042-9f95-f3a118e1afd4", 4) \
    X(ICoreWebView2NavigationCompletedEventHandler, IUnknown, "d33a35bf-1c49-4f98-93ab-006e0533fe1c", 4) \
    X(ICoreWebView2NavigationStartingEventHandler, IUnknown, "9adbe429-f36d-432b-9ddc-f8881fbd76e3", 4) \
    X(ICoreWebView2NewWindowRequestedEventHandler, IUnknown, "d4c185fe-c81c-4989-97af-2d3fa7ab5651", 4) \
    X(ICoreWebView2PermissionRequestedEventHandler, IUnknown, "15e1c6a3-c72a-4df3-91d7-d097fbec6bfd", 4) \
    X(ICoreWebView2ProcessFailedEventHandler, IUnknown, "79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1", 4) \
    X(ICoreWebView2WebMessageReceivedEventHandler, IUnknown, "57213f19-00e6-49fa-8e07-898ea01ecbd2", 4) \
    X(ICoreWebView2WebResourceRequestedEventHandler, IUnknown, "ab00b74c-15f1-4646-80e8-e76341d25d71", 4) \
    X(ICoreWebView2WindowCloseRequestedEventHandler, IUnknown, "5c19e9e0-092f-486b-affa-ca8231913039", 4) \
    X(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, IUnknown, \
        "b99369f3-9b11-47b5-bc6f-8e7895fcea17", 4) \
    X(ICoreWebView2ExecuteScriptCompletedHandler, IUnknown, "49511172-cc67-4bca-9923-137112f4c4cc", 4) \
    X(ICoreWebView2DownloadStartingEventHandler, IUnknown, "efedc989-c396-41ca-83f7-07f845a55724", 4) \
    X(ICoreWebView2FocusChangedEventHandler, IUnknown, "05ea24bd-6452-4926-9014-4b82b498135d", 4) \
    X(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, IUnknown, \
        "4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d", 4) \
    X(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, IUnknown, \
        "6c4819f3-c9b7-4260-8127-c9f5bde7f68c", 4) \
    X(ICoreWebView2EnvironmentOptions, IUnknown, "2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5", 11) \
    X(ICoreWebView2EnvironmentOptions2, IUnknown, "ff85c98a-1ba7-4a6b-90c8-2b752c89e9e2", 5) \
    X(ICoreWebView2EnvironmentOptions3, IUnknown, "4a5c436e-a9e3-4a2e-89c3-910d3513f5cc", 5) \
    X(ICoreWebView2EnvironmentOptions4, IUnknown, "ac52d13f-0d38-475a-9dca-876580d6793e", 5) \
    X(ICoreWebView2EnvironmentOptions5, IUnknown, "0ae35d64-c47f-4464-814e-259c345d1501", 5) \
    X(ICoreWebView2EnvironmentOptions6, IUnknown, "57d29cc3-c84f-42a0-b0e2-effbd5e179de", 5) \
    X(ICoreWebView2EnvironmentOptions7, IUnknown, "c48d539f-e39f-441c-ae68-1f66e570bdc5", 7) \
    X(ICoreWebView2EnvironmentOptions8, IUnknown, "7c7ecf51-e918-5caf-853c-e9a2bcc27775", 5) \
    X(ICoreWebView2Environment, IUnknown, "b96d755e-0319-4e92-a296-23436f46a1fc", 8) \
    X(ICoreWebView2Environment2, ICoreWebView2Environment, "41f3632b-5ef4-404f-ad82-2d606c5a9a21", 9) \
    X(ICoreWebView2Environment3, ICoreWebView2Environment2, "80a22ae3-be7c-4ce2-afe1-5a50056cdeeb", 11) \
    X(ICoreWebView2Environment4, ICoreWebView2Environment3, "20944379-6dcf-41d6-a0a0-abc0fc50de0d", 12) \
    X(ICoreWebView2Environment5, ICoreWebView2Environment4, "319e423d-e0d7-4b8d-9254-ae9475de9b17", 14) \
    X(ICoreWebView2Environment6, ICoreWebView2Environment5, "e59ee362-acbd-4857-9a8e-d3644d9459a9", 15) \
    X(ICoreWebView2Environment7, ICoreWebView2Environment6, "43c22296-3bbd-43a4-9c00-5c0df6dd29a2", 16) \
    X(ICoreWebView2Environment8, ICoreWebView2Environment7, "d6eb91dd-c3d2-45e5-bd29-6dc2bc4de9cf", 19) \
    X(ICoreWebView2Environment9, ICoreWebView2Environment8, "f06f41bf-4b5a-49d8-b9f6-fa16cd29f274", 20) \
    X(ICoreWebView2Environment10, ICoreWebView2Environment9, "ee0eb9df-6f12-46ce-b53f-3f47b9c928e0", 23) \
    X(ICoreWebView2ControllerOptions, IUnknown, "12aae616-8ccb-44ec-bcb3-eb1831881635", 7) \
    X(ICoreWebView2Controller, IUnknown, "4d00c0d1-9434-4eb6-8078-8697a560334f", 26) \
    X(ICoreWebView2Controller2, ICoreWebView2Controller, "c979903e-d4ca-4228-92eb-47ee3fa96eab", 28) \
    X(ICoreWebView2Controller3, ICoreWebView2Controller2, "f9614724-5d2b-41dc-aef7-73d62b51543b", 36) \
    X(ICoreWebView2Controller4, ICoreWebView2Controller3, "97d418d5-a426-4e49-a151-e1a10f327d9e", 38) \
    X(ICoreWebView2, IUnknown, "76eceacb-0462-4d94-ac83-423a6793775e", 61) \
    X(ICoreWebView2_2, ICoreWebView2, "9e8f0cf8-e670-4b5e-b2bc-73e061e3184c", 68) \
    X(ICoreWebView2_3, ICoreWebView2_2, "a0d6df20-3b92-416d-aa0c-437a9c727857", 73) \
    X(ICoreWebView2_4, ICoreWebView2_3, "20d02d59-6df2-42dc-bd06-f98a694b1302", 77) \
    X(ICoreWebView2_5, ICoreWebView2_4, "bedb11b8-d63c-11eb-b8bc-0242ac130003", 79) \
    X(ICoreWebView2_6, ICoreWebView2_5, "499aadac-d92c-4589-8a75-111bfc167795", 80) \
    X(ICoreWebView2_7, ICoreWebView2_6, "79c24d83-09a3-45ae-9418-487f32a58740", 81) \
    X(ICoreWebView2_8, ICoreWebView2_7, "e9632730-6e1e-43ab-b7b8-7b2c9e62e094", 88) \
    X(ICoreWebView2_9, ICoreWebView2_8, "4d7b2eab-9fdc-468d-b998-a9260b5ed651", 97) \
    X(ICoreWebView2_10, ICoreWebView2_9, "b1690564-6f5a-4983-8e48-31d1143fecdb", 99) \
    X(ICoreWebView2_11, ICoreWebView2_10, "0be78e56-c193-4051-b943-23b460c08bdb", 102) \
    X(ICoreWebView2_12, ICoreWebView2_11, "35d69927-bcfa-4566-9349-6b3e0d154cac", 105) \
    X(ICoreWebView2_13, ICoreWebView2_12, "f75f09a8-667e-4983-88d6-c8773f315e84", 106) \
    X(ICoreWebView2_14, ICoreWebView2_13, "6daa4f10-4a90-4753-8898-77c5df534165", 109) \
    X(ICoreWebView2_15, ICoreWebView2_14, "517b2d1d-7dae-4a66-a4f4-10352ffb9518", 113) \
    X(ICoreWebView2_16, ICoreWebView2_15, "0eb34dc9-9f91-41e1-8639-95cd5943906b", 116) \
    X(ICoreWebView2_17, ICoreWebView2_16, "702e75d4-fd44-434d-9d70-1a68a6b1192a", 117) \
    X(ICoreWebView2_18, ICoreWebView2_17, "7a626017-28be-49b2-b865-3ba2b3522d90", 119) \
    X(ICoreWebView2_19, ICoreWebView2_18, "6921f954-79b0-437f-a997-c85811897c68", 121) \
    X(ICoreWebView2_20, ICoreWebView2_19, "b4bc1926-7305-11ee-b962-0242ac120002", 122) \
    X(ICoreWebView2_21, ICoreWebView2_20, "c4980dea-587b-43b9-8143-3ef3bf552d95", 123) \
    X(ICoreWebView2_22, ICoreWebView2_21, "db75dfc7-a857-4632-a398-6969dde26c0a", 125) \
    X(ICoreWebView2Settings, IUnknown, "e562e4f0-d7fa-43ac-8d71-c05150499f00", 21) \
    X(ICoreWebView2Settings2, ICoreWebView2Settings, "ee9a0f68-f46c-4e32-ac23-ef8cac224d2a", 23) \
    X(ICoreWebView2Settings3, ICoreWebView2Settings2, "fdb5ab74-af33-4854-84f0-0a631deb5eba", 25) \
    X(ICoreWebView2Settings4, ICoreWebView2Settings3, "cb56846c-4168-4d53-b04f-03b6d6796ff2", 29) \
    X(ICoreWebView2Settings5, ICoreWebView2Settings4, "183e7052-1d03-43a0-ab99-98e043b66b39", 31) \
    X(ICoreWebView2Settings6, ICoreWebView2Settings5, "11cb3acd-9bc8-43b8-83bf-f40753714f87", 33) \
    X(ICoreWebView2Settings7, ICoreWebView2Settings6, "488dc902-35ef-42d2-bc7d-94b65c4bc49c", 35) \
    X(ICoreWebView2Settings8, ICoreWebView2Settings7, "9e6b0e8f-86ad-4e81-8147-a9b5edb68650", 37) \
    X(ICoreWebView2Settings9, ICoreWebView2Settings8, "0528a73b-e92d-49f4-927a-e547dddaa37d", 39) \
    X(ICoreWebView2Profile, IUnknown, "79110ad3-cd5d-4373-8bc3-c60658f17a5f", 10) \
    X(ICoreWebView2ContentLoadingEventArgs, IUnknown, "0c8a1275-9b6b-4901-87ad-70df25bafa6e", 5) \
    X(ICoreWebView2Deferral, IUnknown, "c10e7f7b-b585-46f0-a623-8befbf3e4ee0", 4) \
    X(ICoreWebView2DownloadOperation, IUnknown, "3d6b6cf2-afe1-44c7-a995-c65117714336", 22) \
    X(ICoreWebView2DownloadStartingEventArgs, IUnknown, "e99bbe21-43e9-4544-a732-282764eafa60", 11) \
    X(ICoreWebView2HttpHeadersCollectionIterator, IUnknown, "0702fc30-f43b-47bb-ab52-a42cb552ad9f", 6) \
    X(ICoreWebView2HttpRequestHeaders, IUnknown, "e86cac0e-5523-465c-b536-8fb9fc8c8c60", 9) \
    X(ICoreWebView2HttpResponseHeaders, IUnknown, "03c5ff5a-9b45-4a88-881c-89a9f328619c", 8) \
    X(ICoreWebView2NavigationCompletedEventArgs, IUnknown, "30d68b7d-20d9-4752-a9ca-ec8448fbb5c1", 6) \
    X(ICoreWebView2NavigationStartingEventArgs, IUnknown, "5b495469-e119-438a-9b18-7604f25f2e49", 10) \
    X(ICoreWebView2NewWindowRequestedEventArgs, IUnknown, "34acb11c-fc37-4418-9132-f9c21d1eafb9", 11) \
    X(ICoreWebView2PermissionRequestedEventArgs, IUnknown, "973ae2ef-ff18-4894-8fb2-3c758f046810", 9) \
    X(ICoreWebView2ProcessFailedEventArgs, IUnknown, "8155a9a4-1474-4a86-8cae-151b0fa6b8ca", 4) \
    X(ICoreWebView2WebMessageReceivedEventArgs, IUnknown, "0f99a40c-e962-4207-9e92-e3d542eff849", 6) \
    X(ICoreWebView2WebResourceRequest, IUnknown, "97055cd4-512c-4264-8b5f-e3f446cea6a5", 10) \
    X(ICoreWebView2WebResourceRequestedEventArgs, IUnknown, "453e667f-12c7-49d4-be6d-ddbe7956f57a", 8) \
    X(ICoreWebView2WebResourceRequestedEventArgs2, ICoreWebView2WebResourceRequestedEventArgs, \
        "9c562c24-b219-4d7f-92f6-b187fbbadd56", 9) \
    X(ICoreWebView2WebResourceResponse, IUnknown, "aafcc94f-fa27-48fd-97df-830ef75aaec9", 10)

#define PORTHOLE_WV2_FORWARD_DECLARE(name, ...) struct name;
PORTHOLE_WV2_OPAQUE_INTERFACES(PORTHOLE_WV2_FORWARD_DECLARE)
PORTHOLE_WV2_INTERFACES(PORTHOLE_WV2_FORWARD_DECLARE)

#define PORTHOLE_WV2_DECLARE_METHOD(method, params) virtual HRESULT STDMETHODCALLTYPE method params = 0;
#define PORTHOLE_WV2_DECLARE_INTERFACE(name, parent, iid, slots) \
    struct name : public parent { \
        PORTHOLE_WV2_SLOTS_##name(PORTHOLE_WV2_DECLARE_METHOD) \
    protected: \
        ~name() = default; \
    };

// COM objects are released through Release, never deleted through an interface: the interfaces have
// a protected, non-virtual destructor (a virtual one would add a vtable slot).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
PORTHOLE_WV2_INTERFACES(PORTHOLE_WV2_DECLARE_INTERFACE)
#pragma GCC diagnostic pop

static_assert(sizeof(COREWEBVIEW2_COLOR) == 4);
static_assert(sizeof(EventRegistrationToken) == 8);
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8);
#define PORTHOLE_WV2_CHECK_ENUM_SIZE(name, ...) static_assert(sizeof(name) == 4, #name " must be 32 bits");
PORTHOLE_WV2_ENUMS(PORTHOLE_WV2_CHECK_ENUM_SIZE)
PORTHOLE_WV2_OPAQUE_ENUMS(PORTHOLE_WV2_CHECK_ENUM_SIZE)

// ---------------------------------------------------------------------------------------------
// Interface identity: iidOf<I>() and the total slot count, checked here against each method table.

namespace porthole::win32 {

namespace detail {

constexpr unsigned hexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    throw "not a hexadecimal digit";  // rejected at compile time: the caller is constexpr-evaluated
}

constexpr unsigned long long hexField(const char* text, int digits) {
    unsigned long long value = 0;
    for (int i = 0; i < digits; ++i) value = value * 16 + hexValue(text[i]);
    return value;
}

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" to a GUID.
constexpr GUID guidFromText(const char (&text)[37]) {
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') throw "malformed GUID text";
    GUID guid{};
    guid.Data1 = static_cast<unsigned long>(hexField(text, 8));
    guid.Data2 = static_cast<unsigned short>(hexField(text + 9, 4));
    guid.Data3 = static_cast<unsigned short>(hexField(text + 14, 4));
    guid.Data4[0] = static_cast<unsigned char>(hexField(text + 19, 2));
    guid.Data4[1] = static_cast<unsigned char>(hexField(text + 21, 2));
    for (int i = 0; i < 6; ++i) guid.Data4[2 + i] = static_cast<unsigned char>(hexField(text + 24 + 2 * i, 2));
    return guid;
}

}  // namespace detail

template <class Interface>
struct InterfaceTraits;

template <>
struct InterfaceTraits<IUnknown> {
    static constexpr GUID iid = detail::guidFromText("00000000-0000-0000-c000-000000000046");
    static constexpr int slotCount = 3;
};

#define PORTHOLE_WV2_COUNT_SLOT(method, params) +1
#define PORTHOLE_WV2_DEFINE_TRAITS(name, parent, iidText, slots) \
    template <> \
    struct InterfaceTraits<::name> { \
        static constexpr GUID iid = detail::guidFromText(iidText); \
        static constexpr int slotCount = slots; \
    }; \
    static_assert(InterfaceTraits<::parent>::slotCount PORTHOLE_WV2_SLOTS_##name(PORTHOLE_WV2_COUNT_SLOT) == (slots), \
                  #name ": method table and total slot count disagree");
PORTHOLE_WV2_INTERFACES(PORTHOLE_WV2_DEFINE_TRAITS)

template <class Interface>
constexpr const GUID& iidOf() {
    return InterfaceTraits<Interface>::iid;
}

// QueryInterface with the IID taken from the requested type.
template <class Interface>
HRESULT queryInterface(IUnknown* object, Interface** result) {
    return object->QueryInterface(iidOf<Interface>(), reinterpret_cast<void**>(result));
}

}  // namespace porthole::win32
