// What the stand-in engine was told to do (the scenario file) and what it reports back (the log).
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace stand_in {

// The HRESULT of an engine call the scenario makes fail.
constexpr HRESULT kInjectedFailure = static_cast<HRESULT>(0x8007139FL);  // ERROR_INVALID_STATE

struct Scenario {
    bool extended = false;        // newer interfaces shown (Environment10, _13, _22, Controller2/4, Settings2..9)
    UINT environmentDelayMs = 0;  // environment creation completes this much later
    UINT controllerDelayMs = 0;   // controller creation completes this much later
    UINT scriptDelayMs = 0;       // each document-created script's addition completes this much later
    std::map<std::string, int> failing;  // calls left to fail; -1: every call
    std::vector<nlohmann::json> events;

    // Whether this call of `call` fails (and uses up one of its failures).
    bool fails(const char* call) {
        auto it = failing.find(call);
        if (it == failing.end() || it->second == 0) return false;
        if (it->second > 0) --it->second;
        return true;
    }
};

// Read once, from the file named by STAND_IN_SCENARIO; an empty scenario without it.
Scenario& scenario();

// One line of the log named by STAND_IN_LOG (line breaks inside become spaces).
void record(const std::wstring& line);
void record(const std::string& line);
// "result " followed by the JSON text: an answer the test compares.
void recordResult(const nlohmann::json& result);

// Runs `task` from the calling thread's message queue after `milliseconds`.
void later(UINT milliseconds, std::function<void()> task);

}  // namespace stand_in
