// Keys as a shell reads them: each word of a key written so that a POSIX shell (and the tool
// itself) reads it back as exactly its bytes, and a line of such words split again.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Tool {

// `word` as one shell word: as it is when it holds only letters, digits, "_@%+=:,./-",
// braces (where no comma or ".." makes them expand) and valid UTF-8 past ASCII; else in single
// quotes (a quote written '\''); else, where it holds a control byte or bytes that are not UTF-8,
// in $'...' with those bytes as \xNN. The empty word is ''.
std::string QuoteWord(const std::string& word);

// The words of `line`, read as a shell reads words: unquoted runs split at blanks, '...'
// taken as is, "..." with \\ \" \$ \` escapes, $'...' with \xNN, \n, \t, \\ and \'
// escapes, a backslash outside quotes taking the next byte. Nothing when a quote is left
// open.
std::optional<std::vector<std::string>> SplitWords(const std::string& line);

// The words joined by spaces, each quoted by QuoteWord.
std::string JoinWords(const std::vector<std::string>& words);

// `text` with each control byte (below 0x20, and 0x7F) written as \xNN, so that it stays
// one line and sends nothing to a terminal; every other byte as it is.
std::string EscapeControlBytes(const std::string& text);

}  // namespace Tool
