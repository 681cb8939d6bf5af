// The one escaping of every text the library hands out about an event (the log file, the
// standard error stream, the debugger output, the host's log function and
// KavixGetLastResultText), so that one event is always one line that no path or system
// text can forge, reorder or hide.
#pragma once

#include <string>
#include <string_view>

namespace Store {

// Appends `bytes` to `out` with each of these bytes written as "\xNN" (two upper-case hex
// digits): the backslash, every C0 control and DEL, every byte of a C1 control (U+0080 to
// U+009F, U+0085 included), of U+2028 and U+2029, of the bidirectional controls U+202A to
// U+202E and U+2066 to U+2069, and every byte that is not part of valid UTF-8 (overlong
// forms, surrogates and code points above U+10FFFF). Everything else is copied as it is.
// Throws std::bad_alloc when memory runs out.
void AppendEscaped(std::string& out, std::string_view bytes);

// `bytes` escaped as AppendEscaped does.
std::string Escaped(std::string_view bytes);

}  // namespace Store
