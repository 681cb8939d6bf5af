// Why the library would refuse a text that a command is about to store: the first reason, in
// a form a user can act on, or empty when the library stores the text as it is.
#pragma once

#include <string>
#include <string_view>

namespace Tool {

// A text as a message shows it: its JSON form, so that any byte shows.
std::string ShownText(std::string_view text);

// `what` names the text in the message ("the profile").
std::string ValueRefusal(const std::string& what, const std::string& value);
std::string ElementNameRefusal(const std::string& name);
std::string AttributeNameRefusal(const std::string& name);

}  // namespace Tool
