// Keys as a shell reads them: each word of a key written so that a POSIX shell (and the tool
// itself) reads it back as exactly its bytes, and a line of such words split again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Tool {

// The length in bytes of the terminal control that starts at `at` in `text`, 0 where none
// does: 1 for a C0 control or DEL, 2 for a C1 control (U+0080 to U+009F, such as U+009B CSI
// and U+009D OSC, in UTF-8), 3 for a bidirectional control (U+202A to U+202E, U+2066 to
// U+2069), which a terminal would obey or use to reorder what follows.
std::size_t ControlLength(const std::string& text, std::size_t at);

// `word` as one shell word: as it is when it holds only letters, digits, "_@%+=:,./-",
// braces (where no comma or ".." makes them expand) and valid UTF-8 past ASCII; else in single
// quotes (a quote written '\''); else, where it holds a control (ControlLength) or bytes that
// are not UTF-8, in $'...' with every byte past ASCII and every control byte as \xNN. The
// empty word is ''.
std::string QuoteWord(const std::string& word);

// The words of `line`, read as a shell reads words: unquoted runs split at blanks, '...'
// taken as is, "..." with \\ \" \$ \` escapes, $'...' with \xNN, \n, \t, \\ and \'
// escapes, a backslash outside quotes taking the next byte. Nothing when a quote is left
// open.
std::optional<std::vector<std::string>> SplitWords(const std::string& line);

// The words joined by spaces, each quoted by QuoteWord.
std::string JoinWords(const std::vector<std::string>& words);

// `text` with each byte of a control (ControlLength) written as \xNN, so that it stays one
// line and sends nothing to a terminal; every other byte as it is.
std::string EscapeControlBytes(const std::string& text);

}  // namespace Tool
