/*
** kavix_runtime.h: the interface of the runtime settings library, and the host's whole manual.
**
** In short:
**   - One runtime document per process: OpenRuntimeFile makes a file's content the
**     process's one document, every store changes it and saves it, CloseRuntimeFile drops it.
**   - Calls from one thread at a time: the library takes no lock.
**   - A returned text points into the document: it is never freed by the host, and stays
**     valid until its setting is stored again or the document is dropped.
**   - Every text, paths included, is UTF-8 bytes.
**   - Every call leaves a result: KavixGetLastResult says whether it did what it was asked
**     (codes below 100) or not (100 and up) and why, KavixGetLastResultText says it in one
**     line. A refused text or a file that cannot be written leaves the file as it was.
**   - A save writes the settings, not the file as it was read: comments, formatting and
**     anything the file format does not carry are dropped (see Saving).
** The version is in the macros of kavix_runtime_version.h, included below; KavixGetVersion
** reports the version of the library actually loaded. Hosts that load the library at run
** time use the function-pointer types at the end of this file.
**
** The library keeps a small set of settings in one XML file, the runtime file. A host opens
** the file with OpenRuntimeFile, stores and loads settings, and closes it with
** CloseRuntimeFile. While the file is open the library holds its whole content in memory,
** the runtime document. Every store changes the document and at once saves the whole
** document over the file; every load only searches the document.
**
** Saving. A save writes the whole document to a new temporary file beside the runtime
** file, flushes it to the device and puts it in the file's place in one step: a reader, a
** crash or a power cut finds either the previous or the new content. A symbolic link at the
** path keeps pointing at its target, which is what is replaced; the file keeps its owner,
** permissions, access list and extended attributes; no temporary file stays behind (one
** that a killed process left is removed by the next open). A file that may not be written
** (read-only, or locked against writing) is left byte for byte unchanged; the stores then
** change only the document in memory, and every later store tries to save again. So is a
** file on a full disk or over its quota: the old file stays whole. The store's result says
** whether the save landed (KAVIX_RESULT_OK, KAVIX_RESULT_SAVED_IN_PLACE, or
** KAVIX_RESULT_SAVED_NOT_FLUSHED where the folder could not be flushed after the replace, so
** that a power cut may still bring back the previous content) and, when it did not, why (a
** failure code naming the cause; see Results).
**   What a save drops. The file is rendered from the document, not copied: comments,
** processing instructions, the declaration's own spelling, indentation and line breaks
** between elements, the quoting and spacing of attributes, the white space around an
** element's text and any text after its first child are not kept; line ends become CR LF.
** Every element and attribute is kept, in its order, with its name and value as read.
** LoadKavixEnable stores (and saves) its default "1" when no flag is stored, so a first load
** of the flag writes the file.
**   Where the replace cannot be made, the file is written in place, keeping its owner and
** access: another user's file that this process may write but not give back, a file whose
** access list or extended attributes cannot be copied, or, on Windows, a file that another
** program holds open without delete sharing (as fopen and ifstream open it: every save then
** costs a complete temporary copy and an in-place write, and readers may see the file torn
** for that moment). The temporary is kept, complete and flushed, until the in-place write
** is flushed; a crash in between leaves a torn file that the next open repairs from it. Only
** in a folder where no new file can be made at all is the file written in place without
** one: a crash during that write can then lose the file's content.
**   On Windows the one step is a rename of the temporary over the file, so the name holds
** the previous or the new file at every moment. Before it the temporary gets the file's
** owner, access list (as it stands) and hidden, system, archive and not-indexed attributes;
** where the owner cannot be given (another user's file, without the privilege to restore
** files) the save writes in place. The file's creation time, short name, object identifier
** and alternate streams are the new file's own. Windows 10 1607 and later on NTFS rename
** with POSIX semantics: the file is replaced while other programs read it with delete
** sharing (as this library reads it), and they go on reading the previous content. Where
** the system or file system has no such rename (earlier Windows, FAT and exFAT, some
** network file systems, Wine), any open handle of the file refuses the rename: the save
** retries for about 120 ms, then writes in place, as above, and says so
** (KAVIX_RESULT_SAVED_IN_PLACE). Readers that meet such a write wait for it (see Opening).
**   Sticky world-writable folders. In a sticky world-writable folder (such as /tmp) anyone
** may plant an entry and only its owner may remove it, so there the library trusts only the
** process's user, root and the folder's owner, whatever the kernel's settings
** (protected_symlinks, protected_regular): a link there is followed only when one of them
** owns it, and a regular file there (for a link, the folder of the file it leads to counts)
** is used only when one of them owns it. The rule holds at every component of the path, and
** of every link's target: another user's link at a folder of the path (/tmp/l/runtime.xml,
** with l another user's) is not followed either. Another user's link or file there is never
** read, followed, written or replaced: the document lives in memory (the open and each store
** report KAVIX_RESULT_NOT_A_FILE). The diagnostic log's path follows the same rule.
** Outside such folders nothing changes: whoever may write the folder may rename its files
** anyway. A service and its users' programs that share one file should keep it in a folder
** that is not world-writable (say, the service's folder, writable by a group of the users);
** in a sticky world-writable folder, the folder's owner (the service's user) makes the file
** and grants the users write access to it, since a file made by one user is used by the
** other users' programs only when that user owns the folder. On Windows every symbolic link
** or junction at the path is followed (its folder's access list decides who could plant
** one).
**   A look at the path that fails otherwise than "no such file" (an I/O error, a refused
** search, a stale network handle) stops that save and leaves the file as it was; the next
** store looks again. An open whose look fails reads the path as it is named.
**   New files honour the process's umask (on Linux read from /proc/self/status); where it
** cannot be learned without changing it (no /proc, no free descriptor), they are made
** readable and writable by their owner alone.
**   No file that the library writes (a save's temporary, an in-place write, the fresh file
** of an open, the ".bad" copy) may pass the process's file size limit (RLIMIT_FSIZE, as
** the open found it): a save or copy that would is refused before its first byte, the old
** file stays whole and no temporary stays behind, so SIGXFSZ never ends the host; the
** library never changes signal dispositions (for the diagnostic log, see there).
**   Who counts as this process's user. On POSIX, a file's owner is this user when it is the
** effective user id, and others may write it when its group or other write bits are set. On
** Windows each file's security descriptor is asked instead: its owner counts as this user
** when it is the process token's user or default owner, SYSTEM or BUILTIN\Administrators
** (so a service's files, which Administrators own, are trusted too), and someone else may
** write it when an allow entry of its access list gives any other SID the right to write or
** append its data, delete it, or change its access list or owner (GENERIC_WRITE and
** GENERIC_ALL included); a NULL access list lets anyone. A file whose descriptor cannot be
** read counts as another user's that anyone may write. Every rule below about "this user"
** and "no one else may write" means this on Windows; so where a folder's access list passes
** other users the right to write the files made in it, no dead save's copy there is ever
** taken as the settings.
**   Files the library makes beside the runtime file: "<name>.bad" (see OpenRuntimeFile) and
** temporary files "<name>.<process id>.<machine>.<random>.tmp"; where the name is too long
** for these, a shortened name ending in "~" and a hash of the whole name is used, so a save
** is atomic whatever the name's length. A name that itself ends in "~" and 16 hex digits
** always gets the shortened form, so that no file's names are another's. A link or another
** user's file standing at such a name is never written through. Only a regular file of the
** process's user or of the runtime file's owner at a temporary's name counts as a save:
** another user's file, a folder or a FIFO bearing the form never makes an open wait, never
** stops the ".bad" copy, and is never adopted or removed. A process in merge mode (see
** Sharing) also makes "<name>.lock", the file its stores lock; it holds no settings and
** nothing ever removes it (the open's cleanup and the tool's check leave it alone), since
** removing it would let two processes lock different files.
**
** Limits. A runtime file larger than 256 MiB (KAVIX_RUNTIME_MAX_FILE_BYTES) is never read,
** copied or replaced: the document lives in memory. The limit bounds what a hostile or
** sparse file can cost the host and is far above any real document (a million endpoints make
** about 120 MB). A store whose text could make the document pass the limit (its length as
** written, each line feed as CR LF, added to the last saved size) is refused with
** KAVIX_RESULT_TOO_LARGE, changing nothing.
**
** Paths. The path is made absolute against the current folder once, by OpenRuntimeFile: a
** later change of the current folder does not change the file. It is taken as UTF-8; on
** Windows it is converted to UTF-16. A path that is not valid UTF-8 names the file of its
** bytes on POSIX, and on Windows the file of that name in the code page the file functions
** use (ANSI, or OEM after SetFileApisToOEM): it is saved and read back by the same name.
**   On Windows OpenRuntimeFile also normalises the path once, whatever its length, as
** GetFullPathNameW does: ".", "..", doubled separators and forward slashes, and the trailing
** dots and spaces of the last component ("C:\App\runtime.xml." names "runtime.xml"). A
** "\\.\" path is normalised like any other. A path written with the "\\?\" prefix is taken
** exactly as written, trailing dots and spaces included. Where the file already exists, the
** last component becomes the name its folder lists: an 8.3 short name is expanded, and the
** letter case is the folder's (not for a last component holding *, ?, <, > or ", which
** would match other files). Every read, save and cleanup of that open uses that one name,
** with the "\\?\" prefix from 248 UTF-16 units on, so long paths need no prefix. A path
** whose last component holds a ':' (a stream of a file, such as "runtime.xml:settings" or
** "runtime.xml::$DATA") is treated like a folder at the path: never read or written,
** nothing is created, and the document lives in memory; the drive's ':' ("C:\",
** "\\?\C:\") is no part of a last component.
**   On Windows the files the library makes beside the runtime file are matched to it as
** Windows matches names, ignoring letter case (CompareStringOrdinal), even in a folder
** marked case-sensitive: "RUNTIME.XML.<process id>...tmp" is a temporary of "runtime.xml".
** On POSIX names match byte for byte.
**
** Strings. Every text argument is a zero-terminated byte string and is stored exactly as
** passed: no trimming, no change of letter case, no conversion of character set; lookups
** compare texts byte for byte. The file declares UTF-8, so hosts should pass UTF-8. The
** library reads argument strings only during the call and copies what it keeps, so a host
** may pass back a text that a load returned.
**
** Refused texts. A store whose text could not be read back as written changes nothing and
** writes nothing, exactly like a store with a NULL argument. Refused are: a value (or a
** profile type, or an endpoint identifier) holding both a double quote and an apostrophe;
** a value holding only one of them is stored. For SaveProfileInfo also an element name
** that is empty, does not start with an ASCII letter, '_' or a byte of 0x80 or above, or
** holds a space, tab, CR, LF, ':', '/' or '>'; and an attribute name holding a space, tab,
** CR, LF, '=', '/' or '>'.
**
** Returned texts. A returned const char* points at text inside the runtime document, not
** at a copy: the host reads it and never frees or changes it. It stays valid and unchanged
** until the setting that holds it is stored again (each function says which store that is)
** or the document is dropped by OpenRuntimeFile, CloseRuntimeFile or unloading the library,
** or by a reread (a store whose result is KAVIX_RESULT_MERGED, a KavixReloadRuntimeFile whose
** result is KAVIX_RESULT_RELOADED), which drops every text returned before.
**
** Duplicates. A file written by other means may hold a setting more than once; a load
** answers from the first. A store removes every entry that would answer in place of what
** it stored, so that the next load gives exactly that: all "value" attributes of the
** setting's element, all info elements of the name in the first profile of the type, all
** endpoints of the identifier in the first "peripheral" element. Nothing else is removed:
** later elements below the root that share a setting's name, later profiles of the type
** and later "peripheral" elements stay as they are.
**
** No open file. Before OpenRuntimeFile, after CloseRuntimeFile, and in the rare case that
** OpenRuntimeFile runs out of memory before it could make a fresh document, no document is
** open: every store does nothing and writes nothing, LoadKavixEnable returns 1, every other
** load returns NULL, and the result is KAVIX_RESULT_NO_DOCUMENT.
**
** Failures. No function lets an exception or any other failure reach the host. Each of the
** eleven functions below leaves its result (see Results, after them): a store whose text is
** refused, whose document is past the limit or that runs out of memory, and a store that
** changed the document but could not save it, say so there and nowhere else.
**
** Diagnostic log. With the environment variable KAVIX_RUNTIME_LOG set to "stderr" or to a
** file path, each event goes there as one line: the UTC time, the process id, the runtime
** file's path ("-" for none), the code's name (such as KAVIX_RESULT_NO_SPACE) and its text,
** separated by single spaces. The events are every failed call (every store that was not
** saved, with why; every refused text), a save made in place, a file kept aside as ".bad",
** a leftover temporary adopted (a repair) or removed, and an open that waited for another
** process. Successful calls log nothing and pay nothing for the log. On Windows each event
** also goes to OutputDebugStringW (a debugger, DebugView). The variables are read once, at
** the first event, with secure_getenv: a set-user-id host ignores them. The file is opened
** for appending, never through a link at its name, without blocking, close-on-exec and
** created readable by its user alone; anything but a regular file there (a FIFO, a device,
** a folder) is never written. KavixSetLogHandler gives the same events to a host function.
**   One event is one line. In every field, and in every channel (the log, the debugger
** output, the handler's text, KavixGetLastResultText), each of these bytes is written as
** "\xNN" with two upper-case hex digits: the backslash itself (so a Windows path reads
** "C:\x5CApp\x5Cruntime.xml"), every C0 control and DEL, each byte of a C1 control
** (U+0080 to U+009F, U+0085 included), of U+2028 and U+2029 and of the bidirectional
** controls U+202A to U+202E and U+2066 to U+2069, and every byte that is not part of valid
** UTF-8. A path or a system text can thus neither end a line nor forge, reorder or hide one.
**   Logging never fails, blocks, throws or ends the host; a line that cannot be written
** whole at once is dropped, and the next line that gets through is preceded, in the same
** write, by "<time> <pid> - KAVIX_LOG_DROPPED dropped <N> lines". No line is begun that
** would pass the process's file size limit (RLIMIT_FSIZE). SIGPIPE, SIGXFSZ and SIGTTOU are
** blocked in the calling thread for the length of each write, and a SIGPIPE or SIGXFSZ that
** the write itself raised (pending after it, not before, with its EPIPE or EFBIG) is taken
** back; a signal the host had pending stays pending. The library never changes a signal's
** disposition, nor the mode of any descriptor or handle the host owns. Since several
** processes may append to one log, the size check cannot be exact: where another writer
** fills the file, the disk fills or a terminal takes only part, the bytes that went stay,
** without a line feed, the line counts as dropped, and the next line that gets through
** begins with a line feed, so that it starts its own line.
**   The standard error stream on POSIX: a pipe, FIFO or terminal is written through a
** description of its own, opened without blocking from /proc/self/fd/2 (a pipe without a
** reader, or a system without /proc, gets no line); a line of up to PIPE_BUF (4096) bytes
** goes to a pipe whole or not at all, a longer one only when the pipe is empty. A socket is
** written with send(MSG_DONTWAIT | MSG_NOSIGNAL); a regular file and other devices are
** written directly. On Windows no write to a pipe or console can be made that cannot block
** without a thread or a change of the host's handle, so the standard error stream gets
** lines only when it is a disk file; the debugger output and the handler still get every
** event. On Windows the writers of one log file take turns through a named mutex
** ("Local\KavixRuntimeLog-" and the file's identity), waited for at most 50 ms (a line that
** does not get its turn is dropped), since Wine's appends are not whole between processes.
**   Size bound. The log file has a cap: 16 MiB, or the number of bytes that
** KAVIX_RUNTIME_LOG_MAX_BYTES gives (a decimal number above 0; anything else keeps 16 MiB).
** A line that would take the file past the cap renames it to "<log>.1", replacing an older
** one, and begins a new file; only while the path still names the file this process has
** open, and on POSIX under a lock on that file that is never waited for, so that of several
** writers at the cap only one renames (the others reopen the new file). Each of the two
** files thus stays within the cap plus one line per writer; a file's first line is written
** whatever its length. A log that someone renamed or removed is reopened at the next event.
** Where the file at the cap cannot be renamed, lines that would pass it are dropped.
**   Repeats. An event of the same code for the same path as the last line, within a minute
** of that line, is not written to the log (the debugger output and the handler still get
** it); their count goes into "<time> <pid> <path> <code name> repeated <N> times", written
** before the next line of another code or path or after the minute, and at CloseRuntimeFile
** and unloading. A count still pending when the process dies is lost.
** Threads. The library takes no lock and starts no thread. The host must call it from one
** thread at a time, and must not use a returned text while another thread may store.
** Processes that share one runtime file each keep their own document. In the default mode
** the last one to save wins, and a save over another's changes is reported
** (KAVIX_RESULT_REPLACED_CHANGES); in merge mode a store keeps every other merging process's
** changes, under a lock file; see Sharing, below LoadSelectedPeripheral, for what each mode
** promises and what it does not, with an example of a panel and a service on one file.
**
** Stack. Each function needs at most 32 KiB of the calling thread's stack, whatever the
** file holds: reading, parsing and writing keep their buffers and the nesting of the
** document (up to the 256 levels the parser accepts) on the heap, so a host thread with a
** 64 KiB stack can call every function.
**
** Loading. Loading the library opens nothing. Unloading it, or the end of the process,
** drops an open document without writing it (every store has already saved it).
**
** Memory. An open document keeps its whole tree in memory of its own (about 2.5 bytes per
** byte of the file, the file's own bytes included): the file's bytes as read, which the
** tree's names, values and texts point into, the tree as read in heap blocks of up to 64 KiB,
** and what stores add since in heap blocks of their own, each given back as soon as a later
** store replaces it. On Linux, where the system gives transparent huge pages ("always" or
** "madvise"), a file of about 1.4 MB to 22 MB is read, with its tree, into one mapping of
** 2 MiB pages instead, so that the first open in a process faults few pages; once read, the
** mapping gives back what the tree left unused (the rest of its last 2 MiB page once the
** system needs the memory). A huge page the kernel must first make, or that a virtual
** machine must first get back from its host, costs far more than the small pages it
** replaces: on a virtual machine that gives free memory back to its host, some first opens
** of a 12 MB file took 100 ms instead of 8 (24 ms from the heap). A process that calls
** prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) before its first open keeps every document in the
** heap. A save writes the file through one buffer that the document
** keeps, never a copy of the whole file: a sixteenth of the file, from 64 KiB up to 1 MiB
** (a file of 16 MB or more), since the file system takes a large file at less cost in
** larger writes. What an open document holds, buffer included, is therefore at most what
** the file as read took plus twice what stores have added since, plus 64 KiB and that
** buffer: for stores that keep the document's size (each store replaces a value), at most
** twice the document plus 64 KiB and the buffer, whatever lengths the stored texts walk
** through. The close (CloseRuntimeFile, or an OpenRuntimeFile that
** replaces a document) gives all of it back to the heap and the system at once: nothing of a
** dropped document is kept (KAVIX_RUNTIME_KEPT_MEMORY_BYTES is 0).
*/
#ifndef KAVIX_RUNTIME_H
#define KAVIX_RUNTIME_H

#include "kavix_runtime_version.h"

/*
** KAVIX_RUNTIME_API marks the exported functions: exported when the library itself is
** built (KAVIX_RUNTIME_BUILD defined), imported from the DLL by Windows hosts that link
** against it, and of default visibility elsewhere. All functions use the platform's
** standard C calling convention and are exported under their plain, undecorated names.
*/
#if defined(_WIN32)
#if defined(KAVIX_RUNTIME_BUILD)
#define KAVIX_RUNTIME_API __declspec(dllexport)
#else
#define KAVIX_RUNTIME_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define KAVIX_RUNTIME_API __attribute__((visibility("default")))
#else
#define KAVIX_RUNTIME_API
#endif

/* The largest runtime file that is read, copied or replaced (256 MiB). */
#define KAVIX_RUNTIME_MAX_FILE_BYTES (256u * 1024u * 1024u)
/* The longest an open waits for another process's save, in milliseconds. */
#define KAVIX_RUNTIME_OPEN_WAIT_MS 1000
/* The memory kept after a document is dropped: none. Still defined for hosts that read it. */
#define KAVIX_RUNTIME_KEPT_MEMORY_BYTES 0u

#ifdef __cplusplus
extern "C" {
#endif

/*
** Opens the runtime file at path and makes its content the runtime document.
**
** Any document already open is dropped first, without being written, and path (made
** absolute) becomes the file that every later store saves to. What the open finds at path:
**
** - A runtime file (root element "Runtime"): read, not written.
** - Nothing (a missing file): a fresh, empty document is opened and saved at once: the file
**   then holds exactly the declaration line and "<Runtime/>", each ended by CR LF. A file
**   that another process makes meanwhile is read, never overwritten.
** - A missing parent folder: a fresh document in memory, saved by the first store that
**   finds the folder.
** - An empty file, or unreadable or hostile content (not XML, another root element): its
**   bytes are first kept at path with ".bad" appended (a new file of this process, never
**   readable by more users than the file; an older copy or a link there is replaced), then a
**   fresh document is saved over the file. Where another user's file that this process may
**   not remove holds the ".bad" name (a sticky world-writable folder), or where the copy
**   would pass
**   the process's file size limit, no copy is made and the file is never overwritten: the
**   fresh document lives in memory and the stores change only memory until the next open.
**   Where the copy cannot be made otherwise (a folder or FIFO at the ".bad" name, a folder
**   that may not be written, a full disk), the file stays as it is
**   until the first store.
** - A save in progress in another process (its temporary file beside the file): while the
**   file is missing, empty, torn or unparseable, or on Windows locked by a sharing violation
**   or pending deletion, the open looks again every 5 ms for at most one second
**   (KAVIX_RUNTIME_OPEN_WAIT_MS), then reads what it finds; a file still torn beside a live
**   save then stays as it is until the first store.
** - A dead process's leftover: a torn file beside the complete temporary file that its
**   in-place write left, or on Windows a missing file beside the complete temporary file of a
**   replace cut short (which the ReplaceFileW of releases before 1.2.0 could leave), is
**   repaired from that temporary, if the temporary is a regular file of this user that no
**   one else may write. Other leftovers that are regular files of this user
**   or of the file's owner are removed; nothing else is.
** - A folder, FIFO, device or socket at path (or at the end of a link), a file larger than
**   the limit, another user's link or file in a sticky world-writable folder (see Shared
**   folders), or on Windows a stream of a file (see Paths): never read, never written,
**   never waited for; a fresh document lives in memory and the stores change only memory.
** - A file that exists but may not be read (no permission, locked) or whose reading ran out
**   of memory: not waited for unless a save is in progress; a fresh document opens in memory
**   and the file stays as it is until the first store.
** - A symbolic link: what it leads to is read and saved (see Saving, sticky folders).
** - A path that is not valid UTF-8: the file of that name (see Paths), read and saved.
**
** NULL changes nothing: the open document, if any, and its path stay (the result is
** KAVIX_RESULT_REFUSED_TEXT). An empty path leaves a fresh document open in memory only.
**
** Results: KAVIX_RESULT_OK for a runtime file read; KAVIX_RESULT_CREATED for a fresh file
** saved (_SAVED_NOT_FLUSHED where its folder could not be flushed); KAVIX_RESULT_KEPT_BAD,
** _REPAIRED, _WAITED and _LEFTOVER_REMOVED for what their names say; KAVIX_RESULT_IN_MEMORY
** for a missing folder or an empty path. Failures, with a fresh document open in memory:
** KAVIX_RESULT_NOT_A_FILE (a folder, FIFO, device or socket, a refused link, a path naming no
** file), _TOO_LARGE, _NO_PERMISSION (may not be read, or locked), _UNREADABLE_KEPT
** (unreadable and not kept aside, or still torn beside a live save), _OUT_OF_MEMORY, and, when
** the fresh file could not be saved, the save's code.
*/
KAVIX_RUNTIME_API void OpenRuntimeFile(const char* path);

/*
** Drops the open document without writing it. Does nothing when none is open; calling it
** twice is harmless. Every text returned by a load becomes invalid. What the library keeps
** of the document's memory is said under Memory above.
*/
KAVIX_RUNTIME_API void CloseRuntimeFile(void);

/*
** Stores the effect flag: "1" when enable is exactly 1, "0" for every other value (2 and
** -1 included), in the attribute "value" of the element "kavix_enabled" (its only one:
** see Duplicates), and saves. The result is the save's (every store's results are listed
** under Results below).
*/
KAVIX_RUNTIME_API void SaveKavixEnable(int enable);

/*
** Returns the stored effect flag as a number: the text read like atoi (leading white space
** skipped, an optional sign, decimal digits up to the first other character, 0 without
** digits), limited to the range of a 32-bit int. When no flag is stored yet it stores "1"
** (and saves) and returns 1: the result is then that store's. Returns 1 when no document is
** open, without storing anything.
*/
KAVIX_RUNTIME_API int LoadKavixEnable(void);

/*
** Stores profile as the selected profile (element "selected_profile", attribute "value",
** its only one: see Duplicates) and saves. NULL, or a refused text, changes nothing and
** writes nothing. The empty string is stored as an empty value.
*/
KAVIX_RUNTIME_API void SaveSelectedProfile(const char* profile);

/*
** Returns the selected profile, or NULL when none is stored or no document is open. The
** text stays valid until the next SaveSelectedProfile or until the document is dropped;
** all other stores leave it valid.
*/
KAVIX_RUNTIME_API const char* LoadSelectedProfile(void);

/*
** Stores the system identifier (element "system_id", attribute "value", its only one: see
** Duplicates) and saves. NULL, or a refused text, changes nothing and writes nothing.
** There is no function to load it.
*/
KAVIX_RUNTIME_API void SaveSystemID(const char* system_id);

/*
** Stores value under a profile type, an element name and an attribute name, and saves. The
** profile type is the "type" attribute of a "profile" element (created on first use); below
** it, the element named element_name (every one of that name: see Duplicates) is replaced
** as a whole by a new one, last among its siblings, that carries only the attribute
** attribute_name with value. Saving under the same type and element name with another
** attribute name therefore drops the earlier attribute. Any NULL argument, an empty or
** refused element name, a refused attribute name, or a refused type or value changes
** nothing and writes nothing.
*/
KAVIX_RUNTIME_API void SaveProfileInfo(const char* type, const char* element_name,
                                       const char* attribute_name, const char* value);

/*
** Returns the value stored under the profile type, element name and attribute name, or
** NULL when there is none, when any argument is NULL, or when no document is open. The
** text stays valid until SaveProfileInfo stores again under the same type and element
** name, or until the document is dropped; all other stores leave it valid.
*/
KAVIX_RUNTIME_API const char* LoadProfileInfo(const char* type, const char* element_name,
                                              const char* attribute_name);

/*
** Stores tuning_file as the tuning file selected for the audio endpoint endpoint_id, and
** saves. The endpoint is an "endpoint" element with the attributes "guid" and
** "tuning_file" inside the element "peripheral"; storing an identifier again replaces its
** element (every one of that identifier: see Duplicates), which moves to the end.
** Identifiers are compared byte for byte: letter case and braces count. A NULL or refused
** argument changes nothing and writes nothing.
*/
KAVIX_RUNTIME_API void SaveSelectedPeripheral(const char* endpoint_id, const char* tuning_file);

/*
** Returns the tuning file stored for endpoint_id, or NULL when there is none, when
** endpoint_id is NULL, or when no document is open. The text stays valid until
** SaveSelectedPeripheral stores again for the same identifier, or until the document is
** dropped; all other stores leave it valid.
*/
KAVIX_RUNTIME_API const char* LoadSelectedPeripheral(const char* endpoint_id);

/*
** Sharing one runtime file among processes. Each process that opens the file keeps which
** version of it this process last read, saved or found at the path: its identity (device
** and file id), size, modification time with its full precision and, on POSIX, its change
** time. Where nothing could be read, the version is what stood at the path: nothing (a
** missing file or folder), or the refused entry (another user's file in a sticky folder, a
** folder), so that a refused file that stays as it was is no change.
**   A store always tells whether the file it replaces is still that version: where another
** process has saved since, the store saves all the same, and its result is
** KAVIX_RESULT_REPLACED_CHANGES (logged too). Telling it costs a store one more system call
** on Linux (a stat of the saved file); on Windows the file id needs an open, so a store
** makes six more calls (CreateFileW, GetFileInformationByHandle and CloseHandle, before and
** after its save).
**   With coarse modification times (FAT's two seconds, some network shares), another
** process's in-place write of the same size within one tick can go unseen; a replace is
** always seen, since the file id changes.
**   Two modes, chosen per process with KavixSetSharing, last until changed:
** - KAVIX_SHARING_LAST_WRITER (the default): each process saves its own document; the last
**   one to save wins, and a save over another process's changes is reported as above.
** - KAVIX_SHARING_MERGE: a store that finds the file changed first reads it again, applies
**   the stores of this process that were never saved and then its own change to what it
**   read, and saves that (KAVIX_RESULT_MERGED). A setting that another process stored is
**   kept unless this store replaces that same setting. The look, the reread and the save
**   are one step against other merging processes: each store holds an advisory lock on
**   "<name>.lock" beside the runtime file (open file description locks on Linux, LockFileEx
**   on Windows), waited for at most KAVIX_RUNTIME_OPEN_WAIT_MS, after which, or where no
**   lock file can be used, the store saves without it (KAVIX_RESULT_UNLOCKED). A process
**   that dies holding the lock holds nobody up: the system releases its locks. Merging
**   costs a store that finds the file unchanged seven system calls on Linux (the lock file's
**   open and look, the lock, one more look at the runtime file, the unlock and the close;
**   one more in a sticky world-writable folder) and eleven calls on Windows; a changed file
**   costs a read and parse of it besides.
**   What merging does not promise: a last-writer process still saves its whole document
**   over a merging one's change (which it then reports as KAVIX_RESULT_REPLACED_CHANGES),
**   and a store without the lock can lose a change made between its reread and its save.
** Loads answer from memory in either mode; KavixReloadRuntimeFile refreshes them.
**   The lock file is made by the first merging process, readable and writable by exactly
** the classes (user, group, other) that may write the runtime file, and given the file's
** owner and group where this process may; a user who may only read the runtime file cannot
** hold the lock. It is used only when it is a regular file (no link) of this user or of the
** runtime file's owner that no other class may write. In a sticky world-writable folder
** (such as /tmp) its name is looked at first, so another user's file planted there is never
** opened; elsewhere only those who may write the folder, and so replace the runtime file
** itself, can put anything there, and the open (never through a link, never blocking) is
** the look. The library never removes it: the open's cleanup and the tool's check leave
** it alone, since removing it could let two processes lock different files.
**   Unsaved stores are never dropped: a store whose save failed keeps its change in memory
** and every later store tries to save it again; a reread (a merging store's, or a reload)
** applies every store made since the last save that landed again, in order, to what it
** read. Their list is empty after every save that lands.
**
** Example: a control panel and a background service on one file. Both call
** KavixSetSharing(KAVIX_SHARING_MERGE) before OpenRuntimeFile. The service stores the
** tuning file of each endpoint it finds; the panel stores the profile the user picks. Each
** keeps the other's settings, however their stores interleave. Before it shows the settings,
** the panel calls KavixReloadRuntimeFile (or asks KavixRuntimeFileChanged first), so that it
** shows what the service saved; a result of KAVIX_RESULT_MERGED or _RELOADED tells it to
** load again every text it keeps.
*/

/* The sharing modes of KavixSetSharing. */
#define KAVIX_SHARING_LAST_WRITER 0
#define KAVIX_SHARING_MERGE 1

/*
** Chooses how this process shares the runtime file (see Sharing above): mode is
** KAVIX_SHARING_LAST_WRITER or KAVIX_SHARING_MERGE. Any other value changes nothing and
** reports KAVIX_RESULT_BAD_ARGUMENT. The mode holds for every later store of this process,
** across opens, until it is changed.
*/
KAVIX_RUNTIME_API void KavixSetSharing(int mode);

/*
** Returns 1 when what stands at the open file's path is not the version this process last
** read, saved or found there (another process saved it, replaced it, removed it, or made a
** file where there was none), and 0 otherwise, or when no document is open. It makes one
** metadata call on POSIX (a stat) and three on Windows (an open for the file's attributes,
** GetFileInformationByHandle, a close), reads no byte and changes nothing; the last result
** stays as it is. A touch that keeps the bytes also answers 1.
*/
KAVIX_RUNTIME_API int KavixRuntimeFileChanged(void);

/*
** Reads the runtime file again where KavixRuntimeFileChanged would answer 1, applies this
** process's unsaved stores to it (see Sharing above) and makes it the document; otherwise
** does nothing. It never writes a file, never keeps a file aside as ".bad" and never waits.
** Results: KAVIX_RESULT_OK for nothing to do; KAVIX_RESULT_RELOADED for a reread (every text
** returned before is then invalid); KAVIX_RESULT_KEPT_DOCUMENT where no readable runtime
** file stands there, the document then staying as it was; KAVIX_RESULT_NO_DOCUMENT,
** _OUT_OF_MEMORY.
*/
KAVIX_RUNTIME_API void KavixReloadRuntimeFile(void);

/*
** Results. Every call of the eleven functions above leaves a result that KavixGetLastResult
** returns until the next of those calls. Codes below 100 say that the call did what it was
** asked, with a note; codes from 100 up say that it did not. The numbers are part of the
** ABI: each is written once and never renumbered, and a later 1.x release may add codes, so
** a host treats an unknown code below 100 as success and one from 100 up as failure.
**   A call that meets several things reports its first failure, or else its most telling
** note, from the most telling: _REPLACED_CHANGES, _MERGED, _RELOADED, _UNLOCKED,
** _KEPT_DOCUMENT, _KEPT_BAD, _REPAIRED, _IN_MEMORY, _WAITED, _SAVED_NOT_FLUSHED,
** _SAVED_IN_PLACE, _CREATED, _LEFTOVER_REMOVED, _NOT_STORED. A store reports
** KAVIX_RESULT_NO_DOCUMENT, _REFUSED_TEXT (nothing changed), _TOO_LARGE (nothing changed),
** _OUT_OF_MEMORY, or its save's result: KAVIX_RESULT_OK, _SAVED_IN_PLACE,
** _SAVED_NOT_FLUSHED, or a code from 104 up saying why the changed document was not saved
** (the file keeps its last saved content; every later store tries again). A load reports
** KAVIX_RESULT_OK, _NOT_STORED when it returns NULL with a document open, _NO_DOCUMENT,
** _REFUSED_TEXT for a NULL argument, or _OUT_OF_MEMORY. CloseRuntimeFile reports
** KAVIX_RESULT_OK.
*/
typedef enum KavixResult {
  KAVIX_RESULT_OK = 0,
  /* Notes: the call did what it was asked. */
  KAVIX_RESULT_NOT_STORED = 1,        /* a load found no such setting (it returned NULL) */
  KAVIX_RESULT_SAVED_IN_PLACE = 2,    /* saved, but written in place rather than replaced */
  KAVIX_RESULT_CREATED = 3,           /* the open found no file and saved a fresh one */
  KAVIX_RESULT_WAITED = 4,            /* the open waited for another process's save */
  KAVIX_RESULT_KEPT_BAD = 5,          /* the open kept an unreadable file aside as ".bad" */
  KAVIX_RESULT_REPAIRED = 6,          /* the open repaired the file from a dead save's copy */
  KAVIX_RESULT_IN_MEMORY = 7,         /* the open made a fresh document in memory: no folder yet
                                         (the first store that finds it saves), or an empty
                                         path (never saved) */
  KAVIX_RESULT_LEFTOVER_REMOVED = 8,  /* the open removed a dead process's temporary file */
  KAVIX_RESULT_SAVED_NOT_FLUSHED = 9, /* saved and in the file's place, but the folder's entry
                                         could not be flushed to the device (an input/output
                                         error): a power cut may still bring back the old
                                         content */
  KAVIX_RESULT_REPLACED_CHANGES = 10, /* the store saved over what another process had saved
                                         since this process last read or saved the file */
  KAVIX_RESULT_MERGED = 11,           /* the store first read the file again and kept another
                                         process's changes; the texts returned before were
                                         dropped with the old document */
  KAVIX_RESULT_RELOADED = 12,         /* KavixReloadRuntimeFile read the file again; the texts
                                         returned before were dropped */
  KAVIX_RESULT_UNLOCKED = 13,         /* a merging store saved without the lock: not had within
                                         KAVIX_RUNTIME_OPEN_WAIT_MS, or no usable lock file */
  KAVIX_RESULT_KEPT_DOCUMENT = 14,    /* a reread or reload found no readable runtime file and
                                         kept this process's document */
  /* Failures: the call did not do what it was asked. */
  KAVIX_RESULT_NO_DOCUMENT = 100,     /* no document is open */
  KAVIX_RESULT_REFUSED_TEXT = 101,    /* a NULL argument, or a text the file cannot carry */
  KAVIX_RESULT_TOO_LARGE = 102,       /* the file or the document would pass the size limit */
  KAVIX_RESULT_OUT_OF_MEMORY = 103,   /* memory ran out */
  KAVIX_RESULT_UNREADABLE_KEPT = 104, /* an unreadable file that could not be kept aside as
                                         ".bad", or is still torn beside a live save: the
                                         document lives in memory, and the file stays until
                                         the first store (for good where another user's file
                                         holds the ".bad" name, which every store reports) */
  KAVIX_RESULT_BAD_ARGUMENT = 105,    /* an argument outside the values a function takes (an
                                         unknown sharing mode); nothing changed */
  KAVIX_RESULT_NO_SPACE = 110,        /* not saved: the disk is full or the quota reached */
  KAVIX_RESULT_NO_PERMISSION = 111,   /* not saved (or not read): a read-only file or folder,
                                         no permission, or a file locked by another program */
  KAVIX_RESULT_NOT_A_FILE = 112,      /* not read nor saved: a folder, device, FIFO, stream or
                                         refused link at the path, another user's file, or a
                                         path that names no file */
  KAVIX_RESULT_CANNOT_CREATE = 113,   /* not saved: a name or temporary could not be made */
  KAVIX_RESULT_FILE_SIZE_LIMIT = 114, /* not saved: the process's file size limit */
  KAVIX_RESULT_IO_ERROR = 115,        /* not saved (or not read): an input/output error */
  KAVIX_RESULT_NO_FOLDER = 116,       /* not saved: the file's folder does not exist */
  KAVIX_RESULT_NO_FILE = 117          /* not saved: the open named no file (an empty path) */
} KavixResult;

/*
** Returns the KavixResult of the most recent call of the eleven functions above (0,
** KAVIX_RESULT_OK, before the first). Calling it changes nothing; it may be called from
** inside a log handler.
*/
KAVIX_RUNTIME_API int KavixGetLastResult(void);

/*
** Returns one line of UTF-8 for that result: an English sentence naming the cause and the
** path, followed by the system's own error text where there is one (which Windows may give
** in its own language), escaped as the diagnostic log's lines are. Never NULL. The text
** stays valid and unchanged until the host's next call of the eleven functions, also when
** it is fetched inside a log handler and later events of the same call follow. Making it is
** the only cost of a result: successful calls make no text.
*/
KAVIX_RUNTIME_API const char* KavixGetLastResultText(void);

/*
** Returns the version of the library that is loaded, such as "1.2.0": equal to
** KAVIX_RUNTIME_VERSION_STRING of the same release. The text is static.
*/
KAVIX_RUNTIME_API const char* KavixGetVersion(void);

/*
** The host's log function: receives each logged event's KavixResult code, its one-line text
** (escaped as the diagnostic log's lines are; valid during the call only) and the context
** given to KavixSetLogHandler. Every event reaches it, repeats included.
*/
typedef void (*KavixLogFn)(int code, const char* text, void* context);

/*
** Installs handler to receive every event of the diagnostic log (see Diagnostic log above),
** with its code and one-line text, on the calling thread during the call that causes it, as
** sqlite3's log callback does; context is handed back unchanged. NULL restores the default:
** no handler. The KAVIX_RUNTIME_LOG log and OutputDebugStringW get the events whatever
** handler is installed. The handler must not throw or unwind. A call of the eleven functions
** or of KavixSetLogHandler from inside it does nothing and returns as with no document open
** (LoadKavixEnable 1, every other load NULL), leaving the result as it is; KavixGetLastResult,
** KavixGetLastResultText and KavixGetVersion answer as usual. A handler that leaves by
** longjmp (or by any other way than returning) leaves the library marked as inside the
** handler for good: every later call of the eleven functions and of KavixSetLogHandler does
** nothing, as from inside it, until the library is unloaded and loaded again; the call it
** left is cut short where it logged (its file may be saved or not, its result is the
** event's, memory it held is lost). No signal mask stays changed: the handler runs outside
** the log's writes.
*/
KAVIX_RUNTIME_API void KavixSetLogHandler(KavixLogFn handler, void* context);

/*
** Function-pointer types, one per export, for hosts that load the library at run time
** (LoadLibraryW and GetProcAddress on Windows, dlopen and dlsym elsewhere) instead of
** linking it: the pointer that GetProcAddress or dlsym returns for the name "NAME" is cast
** to KavixNAMEFn (NAMEFn for the names that already begin with "Kavix"). The exports have
** the plain C calling convention of the platform.
*/
typedef void (*KavixOpenRuntimeFileFn)(const char* path);
typedef void (*KavixCloseRuntimeFileFn)(void);
typedef void (*KavixSaveKavixEnableFn)(int enable);
typedef int (*KavixLoadKavixEnableFn)(void);
typedef void (*KavixSaveSelectedProfileFn)(const char* profile);
typedef const char* (*KavixLoadSelectedProfileFn)(void);
typedef void (*KavixSaveSystemIDFn)(const char* system_id);
typedef void (*KavixSaveProfileInfoFn)(const char* type, const char* element_name,
                                       const char* attribute_name, const char* value);
typedef const char* (*KavixLoadProfileInfoFn)(const char* type, const char* element_name,
                                              const char* attribute_name);
typedef void (*KavixSaveSelectedPeripheralFn)(const char* endpoint_id, const char* tuning_file);
typedef const char* (*KavixLoadSelectedPeripheralFn)(const char* endpoint_id);
typedef int (*KavixGetLastResultFn)(void);
typedef const char* (*KavixGetLastResultTextFn)(void);
typedef const char* (*KavixGetVersionFn)(void);
typedef void (*KavixSetLogHandlerFn)(KavixLogFn handler, void* context);
typedef int (*KavixRuntimeFileChangedFn)(void);
typedef void (*KavixReloadRuntimeFileFn)(void);
typedef void (*KavixSetSharingFn)(int mode);

#ifdef __cplusplus
}
#endif

#endif /* KAVIX_RUNTIME_H */
