#include "core/acl/url_pattern_constructor.h"

#include <cstddef>
#include <vector>

#include "core/acl/url_pattern_tokens.h"

namespace porthole::acl {
namespace {

using Type = PatternTokenType;

enum class State { Init, Protocol, Authority, Hostname, Port, Pathname, Search, Hash, Done };

constexpr std::size_t kProtocol = 0, kHostname = 1, kPort = 2, kPathname = 3, kSearch = 4, kHash = 5;

std::optional<std::size_t> slotOf(State state) {
    switch (state) {
        case State::Protocol: return kProtocol;
        case State::Hostname: return kHostname;
        case State::Port: return kPort;
        case State::Pathname: return kPathname;
        case State::Search: return kSearch;
        case State::Hash: return kHash;
        default: return std::nullopt;
    }
}

class Splitter {
public:
    Splitter(std::string_view input, std::vector<PatternToken> tokens, const SpecialProtocolTest& special)
        : input_(input), tokens_(std::move(tokens)), special_(special) {}

    Result<ComponentStrings> run() {
        while (index_ < tokens_.size()) {
            increment_ = 1;
            if (tokens_[index_].type == Type::End) {
                if (state_ == State::Init) return noProtocol();
                if (state_ == State::Authority) {
                    rewindTo(State::Hostname);
                    index_ += increment_;
                    continue;
                }
                changeState(State::Done, 0);
                break;
            }
            if (tokens_[index_].type == Type::Open) {
                ++groupDepth_;
                index_ += increment_;
                continue;
            }
            if (groupDepth_ > 0) {
                if (tokens_[index_].type != Type::Close) {
                    index_ += increment_;
                    continue;
                }
                --groupDepth_;
            }
            auto step = stepState();
            if (!step) return step.error();
            index_ += increment_;
        }
        if (result_[kHostname] && !result_[kPort]) result_[kPort] = std::string();
        return result_;
    }

private:
    const PatternToken& token(std::size_t i) const { return i < tokens_.size() ? tokens_[i] : tokens_.back(); }

    // A separator is a plain, escaped or stray character: never part of a group, name or wildcard.
    bool separator(std::size_t i, char c) const {
        const PatternToken& t = token(i);
        return (t.type == Type::Char || t.type == Type::EscapedChar || t.type == Type::InvalidChar) &&
               t.value.size() == 1 && t.value[0] == c;
    }
    bool searchPrefix() const {
        if (separator(index_, '?')) return true;
        if (token(index_).value != "?") return false;
        if (index_ == 0) return true;
        // After a name, a regular expression, a group or a wildcard, "?" is a modifier.
        const Type before = token(index_ - 1).type;
        return before != Type::Name && before != Type::Regexp && before != Type::Close && before != Type::Asterisk;
    }

    void rewindTo(State state) {
        index_ = componentStart_;
        increment_ = 0;
        state_ = state;
    }

    std::string componentString() const {
        const std::size_t from = token(componentStart_).index;
        return std::string(input_.substr(from, token(index_).index - from));
    }

    void changeState(State next, std::size_t skip) {
        if (const auto slot = slotOf(state_)) result_[*slot] = componentString();
        const bool beforeHost = state_ == State::Protocol || state_ == State::Authority;
        const bool beforePath = beforeHost || state_ == State::Hostname || state_ == State::Port;
        if (state_ != State::Init && next != State::Done) {
            const bool pastHost = next == State::Port || next == State::Pathname || next == State::Search ||
                                  next == State::Hash;
            if (beforeHost && pastHost && !result_[kHostname]) result_[kHostname] = std::string();
            if (beforePath && (next == State::Search || next == State::Hash) && !result_[kPathname]) {
                result_[kPathname] = protocolSpecial_ ? "/" : "";
            }
            if ((beforePath || state_ == State::Pathname) && next == State::Hash && !result_[kSearch]) {
                result_[kSearch] = std::string();
            }
        }
        state_ = next;
        index_ += skip;
        componentStart_ = index_;
        increment_ = 0;
    }

    Result<void> stepState() {
        switch (state_) {
            case State::Init:
                if (separator(index_, ':')) rewindTo(State::Protocol);
                break;
            case State::Protocol:
                if (separator(index_, ':')) {
                    auto special = special_(componentString());
                    if (!special) return special.error();
                    protocolSpecial_ = special.value();
                    State next = State::Pathname;
                    std::size_t skip = 1;
                    if (separator(index_ + 1, '/') && separator(index_ + 2, '/')) {
                        next = State::Authority;
                        skip = 3;
                    } else if (protocolSpecial_) {
                        next = State::Authority;
                    }
                    changeState(next, skip);
                }
                break;
            case State::Authority:
                if (separator(index_, '@')) return fail("user names and passwords are not supported");
                if (separator(index_, '/') || searchPrefix() || separator(index_, '#')) rewindTo(State::Hostname);
                break;
            case State::Hostname:
                if (separator(index_, '[')) {
                    ++bracketDepth_;
                } else if (separator(index_, ']')) {
                    if (bracketDepth_ > 0) --bracketDepth_;
                } else if (separator(index_, ':') && bracketDepth_ == 0) {
                    changeState(State::Port, 1);
                } else {
                    afterAuthority();
                }
                break;
            case State::Port: afterAuthority(); break;
            case State::Pathname:
                if (searchPrefix()) {
                    changeState(State::Search, 1);
                } else if (separator(index_, '#')) {
                    changeState(State::Hash, 1);
                }
                break;
            case State::Search:
                if (separator(index_, '#')) changeState(State::Hash, 1);
                break;
            case State::Hash:
            case State::Done: break;
        }
        return {};
    }

    void afterAuthority() {
        if (separator(index_, '/')) {
            changeState(State::Pathname, 0);
        } else if (searchPrefix()) {
            changeState(State::Search, 1);
        } else if (separator(index_, '#')) {
            changeState(State::Hash, 1);
        }
    }

    Error noProtocol() const {
        for (std::size_t i = 0; i + 1 < tokens_.size(); ++i) {
            if (tokens_[i].type == Type::Name && i > 0 && tokens_[i - 1].type == Type::Char) {
                return fail("no protocol: \"" + tokens_[i].value + "\" is a named group, which is not supported; " +
                            "write \"\\:\" for a \":\" that ends the protocol");
            }
        }
        return fail("relative patterns are not supported; start with a protocol such as \"https://\"");
    }

    std::string_view input_;
    std::vector<PatternToken> tokens_;
    const SpecialProtocolTest& special_;
    ComponentStrings result_;
    State state_ = State::Init;
    std::size_t index_ = 0;
    std::size_t increment_ = 1;
    std::size_t componentStart_ = 0;
    std::size_t groupDepth_ = 0;
    std::size_t bracketDepth_ = 0;
    bool protocolSpecial_ = false;
};

}  // namespace

Result<ComponentStrings> splitPatternString(std::string_view pattern, const SpecialProtocolTest& special) {
    auto tokens = tokenizePattern(pattern, TokenizePolicy::Lenient);
    if (!tokens) return tokens.error();
    return Splitter(pattern, std::move(tokens.value()), special).run();
}

}  // namespace porthole::acl
