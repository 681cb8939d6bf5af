// Why the library would refuse a text that a command is about to store, in the library's own
// words (store/format/refusal_text.h), or empty when the library stores the text as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/format/refusal_text.h"

namespace Tool {

// A text as a message shows it: its JSON form, so that any byte shows.
std::string ShownText(std::string_view text);

// `what` names the text in the message ("the profile").
std::string ValueRefusal(const std::string& what, const std::string& value);
std::string ElementNameRefusal(const std::string& name);
std::string AttributeNameRefusal(const std::string& name);

// Every refusal of a profile type, of the texts of one value under it (element name,
// attribute name, value), and of an endpoint's (identifier, tuning file), in that order; empty
// when all can be stored.
std::string ProfileTypeRefusal(const std::string& type);
std::vector<std::string> ProfileValueRefusals(const std::string& element,
                                              const std::string& attribute,
                                              const std::string& value);
std::vector<std::string> EndpointRefusals(const std::string& guid, const std::string& tuningFile);

}  // namespace Tool
