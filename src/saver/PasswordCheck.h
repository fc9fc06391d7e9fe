// The system's check of the user's own password: the seam between the prompt that talks to the
// user and the service that knows the password.
#pragma once

#include <optional>
#include <string>

namespace zelm {

// The user's side of the service's conversation. The service may ask several questions and
// say things in between; a check runs on a thread of its own, and so do these calls.
class IPasswordConversation {
  public:
    virtual ~IPasswordConversation() = default;
    // The service's question (hidden: the answer is not shown as typed, a password); nothing
    // when the user gives up.
    virtual std::optional<std::string> Ask(const std::string& question, bool hidden) = 0;
    // A line the service wants shown: an error, or an information.
    virtual void Tell(const std::string& text, bool error) = 0;
};

class IPasswordCheck {
  public:
    virtual ~IPasswordCheck() = default;
    // False when the system has no password check for the saver at all.
    virtual bool IsConfigured() = 0;
    // Holds the service's conversation with the user; true when the service accepts. Every
    // error of the service counts as a refusal. May block for as long as the service takes.
    virtual bool Check(IPasswordConversation& user) = 0;
};

}  // namespace zelm
