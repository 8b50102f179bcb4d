// How the tests print a navigation decision in their failure messages.
#pragma once

#include <ostream>

#include "core/app/engine_policy.h"

namespace porthole {

inline void PrintTo(NavigationDecision decision, std::ostream* os) {
    switch (decision) {
    case NavigationDecision::Allow:
        *os << "Allow";
        return;
    case NavigationDecision::Cancel:
        *os << "Cancel";
        return;
    case NavigationDecision::OpenOnDesktop:
        *os << "OpenOnDesktop";
        return;
    }
    *os << "NavigationDecision(" << static_cast<int>(decision) << ")";
}

}  // namespace porthole
