/*
** kavix_runtime.h: the interface of the runtime settings library.
**
** The library keeps a small set of settings in one XML file, the runtime file. A host opens
** the file with OpenRuntimeFile, stores and loads settings, and closes it with
** CloseRuntimeFile. While the file is open the library holds its whole content in memory,
** the runtime document. Every store changes the document and at once saves the whole
** document over the file; every load only searches the document.
**
** Saving. A save replaces the file in one step: a reader, a crash or a power cut finds
** either the previous or the new content, never a half-written file. A symbolic link keeps
** pointing at its target, the file keeps its owner and permissions, and no temporary file
** stays behind. (Another user's file that this process may write, but not give back to its
** owner, and a folder where no new file can be made, are written in place instead.) A
** file that may not be written (read-only, or locked against writing) is left
** byte for byte unchanged; the stores then change only the document in memory, and every
** later store tries to save again. No function reports whether a save succeeded.
**
** Strings. Every text argument is a zero-terminated byte string and is stored exactly as
** passed: no trimming, no change of letter case, no conversion of character set; lookups
** compare texts byte for byte. The file declares UTF-8, so hosts should pass UTF-8. The
** path is taken as UTF-8; on Windows it is converted to UTF-16 for both reading and
** writing. A path that is not valid UTF-8 can never be read back: every open of it starts
** a fresh document (on Windows saved through the path's bytes in the system's ANSI code
** page). Hosts should pass UTF-8 paths. The library reads argument strings only during the call and
** copies what it keeps, so a host may pass back a text that a load returned.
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
** or the document is dropped by OpenRuntimeFile, CloseRuntimeFile or unloading the library.
**
** No open file. Before OpenRuntimeFile, after CloseRuntimeFile, and in the rare case that
** OpenRuntimeFile runs out of memory before it could make a fresh document, no document is
** open: every store does nothing and
** writes nothing, LoadKavixEnable returns 1, and every other load returns NULL.
**
** Failures. No function reports an error, and none lets an exception or any other failure
** reach the host.
**
** Threads. The library takes no lock and starts no thread. The host must call it from one
** thread at a time, and must not use a returned text while another thread may store.
** Processes that share one runtime file are not coordinated: each keeps its own document
** and the last one to save wins.
**
** Stack. Each function needs at most 32 KiB of the calling thread's stack, whatever the
** file holds: reading, parsing and writing keep their buffers and the nesting of the
** document (up to the 256 levels the parser accepts) on the heap, so a host thread with a
** 64 KiB stack can call every function.
**
** Loading. Loading the library opens nothing. Unloading it, or the end of the process,
** drops an open document without writing it (every store has already saved it).
*/
#ifndef KAVIX_RUNTIME_H
#define KAVIX_RUNTIME_H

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

#ifdef __cplusplus
extern "C" {
#endif

/*
** Opens the runtime file at path (UTF-8) and makes its content the runtime document.
**
** Any document already open is dropped first, without being written, and path becomes the
** file that every later store saves to. A file whose root element is "Runtime" is read and
** is not written. Otherwise a fresh, empty document is opened and, where no file stands,
** saved at once: the file then holds exactly the declaration line and "<Runtime/>", each
** ended by CR LF. A file that another process saves at that moment is waited for briefly
** and read; one that appears meanwhile is read, never overwritten. Before
** that, a file that exists but cannot be parsed, or has another root element, is copied
** byte for byte to path with ".bad" appended (replacing an older copy), so that nothing it
** held is lost; if that copy cannot be made, the file is left as it is until the first
** store. A missing file makes no copy. A file that exists but cannot be opened for
** reading (locked by another program, say), or whose reading ran out of memory, is not
** overwritten either: a fresh document opens in memory and the file stays as it is until
** the first store.
**
** NULL changes nothing: the open document, if any, and its path stay. An empty path, or
** one that cannot be written, leaves a fresh document open in memory only.
*/
KAVIX_RUNTIME_API void OpenRuntimeFile(const char* path);

/*
** Drops the open document without writing it. Does nothing when none is open; calling it
** twice is harmless. Every text returned by a load becomes invalid.
*/
KAVIX_RUNTIME_API void CloseRuntimeFile(void);

/*
** Stores the effect flag: "1" when enable is exactly 1, "0" for every other value (2 and
** -1 included), in the attribute "value" of the element "kavix_enabled", and saves.
*/
KAVIX_RUNTIME_API void SaveKavixEnable(int enable);

/*
** Returns the stored effect flag as a number: the text read like atoi (leading white space
** skipped, an optional sign, decimal digits up to the first other character, 0 without
** digits), limited to the range of a 32-bit int. When no flag is stored yet it stores "1"
** (and saves) and returns 1. Returns 1 when no document is open, without storing anything.
*/
KAVIX_RUNTIME_API int LoadKavixEnable(void);

/*
** Stores profile as the selected profile (element "selected_profile", attribute "value")
** and saves. NULL, or a refused text, changes nothing and writes nothing. The empty string
** is stored as an empty value.
*/
KAVIX_RUNTIME_API void SaveSelectedProfile(const char* profile);

/*
** Returns the selected profile, or NULL when none is stored or no document is open. The
** text stays valid until the next SaveSelectedProfile or until the document is dropped;
** all other stores leave it valid.
*/
KAVIX_RUNTIME_API const char* LoadSelectedProfile(void);

/*
** Stores the system identifier (element "system_id", attribute "value") and saves. NULL,
** or a refused text, changes nothing and writes nothing. There is no function to load it.
*/
KAVIX_RUNTIME_API void SaveSystemID(const char* system_id);

/*
** Stores value under a profile type, an element name and an attribute name, and saves. The
** profile type is the "type" attribute of a "profile" element (created on first use); below
** it, the element named element_name is replaced as a whole by a new one, last among its
** siblings, that carries only the attribute attribute_name with value. Saving under the same
** type and element name with another attribute name therefore drops the earlier attribute.
** Any NULL argument, an empty or refused element name, a refused attribute name, or a
** refused type or value changes nothing and writes nothing.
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
** element, which moves to the end. Identifiers are compared byte for byte: letter case and
** braces count. A NULL or refused argument changes nothing and writes nothing.
*/
KAVIX_RUNTIME_API void SaveSelectedPeripheral(const char* endpoint_id, const char* tuning_file);

/*
** Returns the tuning file stored for endpoint_id, or NULL when there is none, when
** endpoint_id is NULL, or when no document is open. The text stays valid until
** SaveSelectedPeripheral stores again for the same identifier, or until the document is
** dropped; all other stores leave it valid.
*/
KAVIX_RUNTIME_API const char* LoadSelectedPeripheral(const char* endpoint_id);

#ifdef __cplusplus
}
#endif

#endif /* KAVIX_RUNTIME_H */
