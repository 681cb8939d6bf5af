// KavixRuntime.cs: the Kavix runtime settings library for C# hosts, one file over P/Invoke.
//
// Add this file to a project, or reference the Kavix.Runtime package (Kavix.Runtime.dll),
// and ship the native library beside the program: kavix_runtime.dll on Windows; on Linux
// libkavix_runtime.so.1 (the soname), which Mono finds through the <dllmap> of
// kavix_runtime.dll.config copied as PROGRAM.exe.config (or Kavix.Runtime.dll.config), and
// which .NET finds as runtimes/linux-x64/native/libkavix_runtime.so of the package.
// The library keeps one document per process and wants calls from one thread at a time:
// every call goes through one lock, and one RuntimeFile may be open at a time. Texts are
// passed as UTF-8; each returned text is taken as an IntPtr and copied into a string at once,
// so the marshaller never frees the library's memory and no later store changes a string
// already returned.
// C# 7.2, so that Mono's compiler takes it as well as the .NET SDK.

using System;
using System.Runtime.InteropServices;
using System.Runtime.Serialization;
using System.Text;

namespace Kavix.Runtime
{
    /// <summary>KavixResult of kavix_runtime.h, number for number. Codes below 100 are
    /// notes (the call did what it was asked); codes from 100 up are failures.</summary>
    public enum ResultCode
    {
        /// <summary>The call did what it was asked.</summary>
        Ok = 0,
        /// <summary>Note: the setting is not stored.</summary>
        NotStored = 1,
        /// <summary>Note: saved, but written in place rather than replaced in one step.</summary>
        SavedInPlace = 2,
        /// <summary>Note: the open found no file and saved a fresh one.</summary>
        Created = 3,
        /// <summary>Note: the open waited for another process's save.</summary>
        Waited = 4,
        /// <summary>Note: the open kept an unreadable file aside as ".bad".</summary>
        KeptBad = 5,
        /// <summary>Note: the open repaired the file from a dead save's copy.</summary>
        Repaired = 6,
        /// <summary>Note: the open made a fresh document in memory (no folder yet, or an
        /// empty path).</summary>
        InMemory = 7,
        /// <summary>Note: the open removed a dead process's temporary file.</summary>
        LeftoverRemoved = 8,
        /// <summary>Note: saved, but the folder could not be flushed to the device afterwards:
        /// a power cut may still bring back the previous content.</summary>
        SavedNotFlushed = 9,
        /// <summary>Note: the store saved over what another process had saved since this
        /// process last read or saved the file.</summary>
        ReplacedChanges = 10,
        /// <summary>Note: the store first read the file again and kept another process's
        /// changes.</summary>
        Merged = 11,
        /// <summary>Note: a reload read the file again.</summary>
        Reloaded = 12,
        /// <summary>Note: a merging store saved without the lock.</summary>
        Unlocked = 13,
        /// <summary>Note: a reread or reload found no readable runtime file and kept the
        /// document.</summary>
        KeptDocument = 14,
        /// <summary>Failure: no document is open.</summary>
        NoDocument = 100,
        /// <summary>Failure: a text the runtime file cannot carry; nothing changed.</summary>
        RefusedText = 101,
        /// <summary>Failure: the file or the document would pass the size limit.</summary>
        TooLarge = 102,
        /// <summary>Failure: memory ran out.</summary>
        OutOfMemory = 103,
        /// <summary>Failure: an unreadable file that could not be kept aside as ".bad".</summary>
        UnreadableKept = 104,
        /// <summary>Failure: an unknown sharing mode; nothing changed.</summary>
        BadArgument = 105,
        /// <summary>Not saved: the disk is full or the quota reached.</summary>
        NoSpace = 110,
        /// <summary>Not saved (or not read): no permission, or a file locked by another
        /// program.</summary>
        NoPermission = 111,
        /// <summary>Not read nor saved: no regular file of this user's at the path.</summary>
        NotAFile = 112,
        /// <summary>Not saved: a name or temporary could not be made.</summary>
        CannotCreate = 113,
        /// <summary>Not saved: the process's file size limit.</summary>
        FileSizeLimit = 114,
        /// <summary>Not saved (or not read): an input/output error.</summary>
        IoError = 115,
        /// <summary>Not saved: the file's folder does not exist.</summary>
        NoFolder = 116,
        /// <summary>Not saved: the open named no file (an empty path).</summary>
        NoFile = 117,
    }

    /// <summary>The sharing modes of KavixSetSharing (kavix_runtime.h, Sharing).</summary>
    public enum Sharing
    {
        /// <summary>The last process to save wins; a save over another's changes is
        /// reported as ResultCode.ReplacedChanges.</summary>
        LastWriter = 0,
        /// <summary>A store that finds the file saved by another process reads it again and
        /// keeps that process's changes, under the lock beside the file.</summary>
        Merge = 1,
    }

    /// <summary>A call that the library did not carry out: the file was not read or not
    /// saved. The message is the library's one-line text (cause, path, system error).</summary>
    [Serializable]
    public sealed class RuntimeFileException : Exception
    {
        private const string CodeField = "Kavix.Runtime.Code";

        /// <summary>An exception with no code (<see cref="ResultCode.Ok"/>) and a default
        /// message.</summary>
        public RuntimeFileException() : base("the runtime library did not carry out the call")
        {
        }

        /// <summary>An exception with no code (<see cref="ResultCode.Ok"/>).</summary>
        /// <param name="message">What was not done, and why.</param>
        public RuntimeFileException(string message) : base(message)
        {
        }

        /// <summary>An exception with no code (<see cref="ResultCode.Ok"/>) caused by
        /// another.</summary>
        /// <param name="message">What was not done, and why.</param>
        /// <param name="innerException">The exception that caused this one.</param>
        public RuntimeFileException(string message, Exception innerException)
            : base(message, innerException)
        {
        }

        /// <summary>The library's failure code with its text.</summary>
        /// <param name="code">The library's result of the call.</param>
        /// <param name="message">The library's one-line text of that result.</param>
        public RuntimeFileException(ResultCode code, string message) : base(message)
        {
            Code = code;
        }

        private RuntimeFileException(SerializationInfo info, StreamingContext context)
            : base(info, context)
        {
            Code = (ResultCode)info.GetInt32(CodeField);
        }

        /// <summary>The library's result of the call that failed.</summary>
        public ResultCode Code { get; }

        /// <summary>Stores the code with the exception's own data.</summary>
        /// <param name="info">The data of the serialised exception.</param>
        /// <param name="context">Where the exception is serialised to.</param>
        /// <exception cref="ArgumentNullException">info is null.</exception>
        public override void GetObjectData(SerializationInfo info, StreamingContext context)
        {
            if (info == null) throw new ArgumentNullException(nameof(info));
            info.AddValue(CodeField, (int)Code);
            base.GetObjectData(info, context);
        }
    }

    /// <summary>The runtime file at a path, open from construction until Dispose.</summary>
    /// <remarks>Every store saves the whole file. A store that was not saved throws
    /// RuntimeFileException; a text the library refuses throws ArgumentException, whose
    /// ParamName names the refused argument, and changes nothing. A RuntimeFile dropped
    /// without Dispose is closed once the garbage collector finalises it.</remarks>
    public sealed class RuntimeFile : IDisposable
    {
        // The major version whose exports this file declares.
        private const int ExpectedMajor = 1;
        // The first code that says a call did not do what it was asked.
        private const int FirstFailure = 100;

        // Serialises every call into the library, with the reading of its result.
        private static readonly object Gate = new object();
        // The RuntimeFile that owns the library's document, held weakly so that one dropped
        // without Dispose can be collected and its finalizer close the document.
        private static WeakReference<RuntimeFile> open;
        // The generation of the open that owns the library's document (0: none), and the
        // last generation given: a late finalizer of an older RuntimeFile finds its own
        // generation outdated and leaves a newer document alone.
        private static long openGeneration;
        private static long lastGeneration;
        private static bool versionChecked;
        // The delegate of the installed log handler, kept alive while the library may call it
        // (held, never read).
#pragma warning disable 414
        private static NativeMethods.LogFn logCallback;
#pragma warning restore 414

        // Set on the thread that runs the log handler, during the handler: the library ignores
        // calls made from inside it, so the binding refuses them.
        [ThreadStatic] private static bool inHandler;

        // This object's open (0 until the library read the file for it).
        private long generation;
        private bool disposed;

        /// <summary>Opens the runtime file at path (or makes it, on the first store, where
        /// none stands).</summary>
        /// <param name="path">The runtime file's path, taken as UTF-8.</param>
        /// <param name="sharing">How this process shares the file with others.</param>
        /// <exception cref="ArgumentNullException">path is null.</exception>
        /// <exception cref="ArgumentException">path holds a NUL character.</exception>
        /// <exception cref="RuntimeFileException">The file exists but cannot be read as a
        /// runtime file (a folder at the path, no read permission, too large).</exception>
        /// <exception cref="InvalidOperationException">Another RuntimeFile is open in the
        /// process, or this is called from inside the log handler.</exception>
        /// <exception cref="NotSupportedException">The loaded library is of another major
        /// version.</exception>
        /// <remarks>The file opens in merge mode by default (Sharing.Merge), since every text
        /// this class returns is a copy that a reread cannot invalidate; Sharing.LastWriter
        /// gives the library's own default. Before each read the file is read again when
        /// Changed says that another process saved it, so a read answers the file's current
        /// state, at the cost of one metadata call (a stat) per read.</remarks>
        public RuntimeFile(string path, Sharing sharing = Sharing.Merge)
        {
            Path = Checked(path, nameof(path));
            SharingMode = sharing;
            RefuseInsideHandler();
            lock (Gate)
            {
                CheckVersion();
                if (openGeneration != 0)
                {
                    RuntimeFile current;
                    if (open.TryGetTarget(out current))
                    {
                        throw new InvalidOperationException(
                            "a RuntimeFile is already open in this process (" + current.Path +
                            "); the library holds one document per process: dispose it first");
                    }
                    // Collected before its finalizer ran: its document goes now.
                    NativeMethods.CloseRuntimeFile();
                    openGeneration = 0;
                }
                NativeMethods.KavixSetSharing((int)sharing);
                NativeMethods.OpenRuntimeFile(path);
                ResultCode code = LastResult(out string text);
                if ((int)code >= FirstFailure)
                {
                    // Not read: a document in memory that a store could write over the file.
                    NativeMethods.CloseRuntimeFile();
                    GC.SuppressFinalize(this);
                    throw new RuntimeFileException(code, text);
                }
                LastResultCode = code;
                generation = ++lastGeneration;
                openGeneration = generation;
                open = new WeakReference<RuntimeFile>(this);
            }
        }

        /// <summary>Closes the document of a RuntimeFile dropped without Dispose, unless a
        /// newer RuntimeFile owns the library's document by now.</summary>
        ~RuntimeFile()
        {
            lock (Gate)
            {
                CloseOwnDocument();
            }
        }

        /// <summary>The path as given to the constructor.</summary>
        public string Path { get; }

        /// <summary>How this process shares the file, as given to the constructor.</summary>
        public Sharing SharingMode { get; }

        /// <summary>Whether another process has saved, replaced, removed or made the file
        /// since this one last read, saved or found it (one metadata call).</summary>
        public bool Changed
        {
            get
            {
                lock (Gate)
                {
                    Enter();
                    return NativeMethods.KavixRuntimeFileChanged() != 0;
                }
            }
        }

        /// <summary>Reads the file again where it changed, keeping this process's unsaved
        /// stores; returns Reloaded, Ok (nothing to do) or KeptDocument.</summary>
        public ResultCode Reload()
        {
            lock (Gate)
            {
                Enter();
                NativeMethods.KavixReloadRuntimeFile();
                Check();
                return LastResultCode;
            }
        }

        /// <summary>The result of this file's most recent call, notes included.</summary>
        public ResultCode LastResultCode { get; private set; }

        /// <summary>The version of the loaded library, such as "1.2.0".</summary>
        public static string LibraryVersion
        {
            get
            {
                lock (Gate)
                {
                    return CopyText(NativeMethods.KavixGetVersion());
                }
            }
        }

        /// <summary>The effect flag: true when the stored flag is 1. Reading it stores (and
        /// saves) the default, enabled, when no flag is stored yet.</summary>
        /// <value>True to enable the effect, false to disable it.</value>
        /// <exception cref="RuntimeFileException">The store was not saved.</exception>
        /// <exception cref="ObjectDisposedException">The RuntimeFile is disposed.</exception>
        public bool Enabled
        {
            get
            {
                lock (Gate)
                {
                    EnterToRead();
                    int value = NativeMethods.LoadKavixEnable();
                    Check();
                    return value == 1;
                }
            }
            set
            {
                lock (Gate)
                {
                    Enter();
                    NativeMethods.SaveKavixEnable(value ? 1 : 0);
                    Check();
                }
            }
        }

        /// <summary>The selected profile, or null when none is stored.</summary>
        /// <value>The profile to select; it cannot be null.</value>
        /// <exception cref="ArgumentNullException">The value set is null.</exception>
        /// <exception cref="ArgumentException">The value holds a NUL character or a text the
        /// runtime file cannot carry (ParamName "value").</exception>
        /// <exception cref="RuntimeFileException">The store was not saved.</exception>
        /// <exception cref="ObjectDisposedException">The RuntimeFile is disposed.</exception>
        public string Profile
        {
            get
            {
                lock (Gate)
                {
                    EnterToRead();
                    return Returned(NativeMethods.LoadSelectedProfile());
                }
            }
            set
            {
                Checked(value, nameof(value));
                lock (Gate)
                {
                    Enter();
                    NativeMethods.SaveSelectedProfile(value);
                    Check(nameof(value));
                }
            }
        }

        /// <summary>Stores the system identifier (the library has no load of it).</summary>
        /// <param name="value">The system identifier.</param>
        /// <exception cref="ArgumentNullException">value is null.</exception>
        /// <exception cref="ArgumentException">value holds a NUL character or a text the
        /// runtime file cannot carry.</exception>
        /// <exception cref="RuntimeFileException">The store was not saved.</exception>
        /// <exception cref="ObjectDisposedException">The RuntimeFile is disposed.</exception>
        public void SetSystemId(string value)
        {
            Checked(value, nameof(value));
            lock (Gate)
            {
                Enter();
                NativeMethods.SaveSystemID(value);
                Check(nameof(value));
            }
        }

        /// <summary>The value stored under a profile type, element and attribute.</summary>
        /// <param name="type">The profile type, such as "Movie".</param>
        /// <param name="element">The element's name, such as "equalizer".</param>
        /// <param name="attribute">The attribute's name, such as "gain".</param>
        /// <returns>The stored value, or null when none is stored.</returns>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">An argument holds a NUL character.</exception>
        /// <exception cref="ObjectDisposedException">The RuntimeFile is disposed.</exception>
        public string GetProfileInfo(string type, string element, string attribute)
        {
            Checked(type, nameof(type));
            Checked(element, nameof(element));
            Checked(attribute, nameof(attribute));
            lock (Gate)
            {
                EnterToRead();
                return Returned(NativeMethods.LoadProfileInfo(type, element, attribute));
            }
        }

        /// <summary>Stores value under a profile type, element and attribute; the element is
        /// replaced as a whole.</summary>
        /// <param name="type">The profile type, such as "Movie".</param>
        /// <param name="element">The element's name, such as "equalizer".</param>
        /// <param name="attribute">The attribute's name, such as "gain".</param>
        /// <param name="value">The value to store.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">An argument holds a NUL character or a text the
        /// runtime file cannot carry; ParamName names it.</exception>
        /// <exception cref="RuntimeFileException">The store was not saved.</exception>
        /// <exception cref="ObjectDisposedException">The RuntimeFile is disposed.</exception>
        public void SetProfileInfo(string type, string element, string attribute, string value)
        {
            Checked(type, nameof(type));
            Checked(element, nameof(element));
            Checked(attribute, nameof(attribute));
            Checked(value, nameof(value));
            lock (Gate)
            {
                Enter();
                NativeMethods.SaveProfileInfo(type, element, attribute, value);
                Check(nameof(type), nameof(element), nameof(attribute), nameof(value));
            }
        }

        /// <summary>The tuning file stored for an audio endpoint.</summary>
        /// <param name="guid">The endpoint's identifier.</param>
        /// <returns>The tuning file, or null when none is stored.</returns>
        /// <exception cref="ArgumentNullException">guid is null.</exception>
        /// <exception cref="ArgumentException">guid holds a NUL character.</exception>
        /// <exception cref="ObjectDisposedException">The RuntimeFile is disposed.</exception>
        public string GetPeripheral(string guid)
        {
            Checked(guid, nameof(guid));
            lock (Gate)
            {
                EnterToRead();
                return Returned(NativeMethods.LoadSelectedPeripheral(guid));
            }
        }

        /// <summary>Stores tuningFile as the one selected for the audio endpoint guid.</summary>
        /// <param name="guid">The endpoint's identifier.</param>
        /// <param name="tuningFile">The tuning file to select for it.</param>
        /// <exception cref="ArgumentNullException">An argument is null.</exception>
        /// <exception cref="ArgumentException">An argument holds a NUL character or a text the
        /// runtime file cannot carry; ParamName names it.</exception>
        /// <exception cref="RuntimeFileException">The store was not saved.</exception>
        /// <exception cref="ObjectDisposedException">The RuntimeFile is disposed.</exception>
        public void SetPeripheral(string guid, string tuningFile)
        {
            Checked(guid, nameof(guid));
            Checked(tuningFile, nameof(tuningFile));
            lock (Gate)
            {
                Enter();
                NativeMethods.SaveSelectedPeripheral(guid, tuningFile);
                Check(nameof(guid), nameof(tuningFile));
            }
        }

        /// <summary>Installs handler(code, text) to receive each event the library logs; null
        /// restores the default. It runs on the calling thread during the call that logs; a
        /// call into the library from inside it throws InvalidOperationException, and an
        /// exception it throws is dropped (it cannot pass through the library).</summary>
        /// <param name="handler">The handler, or null for the library's default.</param>
        /// <exception cref="InvalidOperationException">Called from inside the log
        /// handler.</exception>
        /// <exception cref="NotSupportedException">The loaded library is of another major
        /// version.</exception>
        public static void SetLogHandler(Action<ResultCode, string> handler)
        {
            RefuseInsideHandler();
            lock (Gate)
            {
                CheckVersion();
                if (handler == null)
                {
                    NativeMethods.KavixSetLogHandler(null, IntPtr.Zero);
                    logCallback = null;
                    return;
                }
                NativeMethods.LogFn callback = (code, text, context) =>
                {
                    inHandler = true;
                    try
                    {
                        handler((ResultCode)code, CopyText(text) ?? "");
                    }
                    catch (Exception)
                    {
                        // Nothing may unwind into the library.
                    }
                    finally
                    {
                        inHandler = false;
                    }
                };
                NativeMethods.KavixSetLogHandler(callback, IntPtr.Zero);
                logCallback = callback;
            }
        }

        /// <summary>Drops the library's document (every store has saved it). Calling it again
        /// does nothing.</summary>
        /// <exception cref="InvalidOperationException">Called from inside the log
        /// handler.</exception>
        public void Dispose()
        {
            RefuseInsideHandler();
            lock (Gate)
            {
                if (disposed) return;
                CloseOwnDocument();
            }
            GC.SuppressFinalize(this);
        }

        // Closes the library's document if this object's open still owns it. Called under Gate.
        private void CloseOwnDocument()
        {
            disposed = true;
            if (generation == 0 || generation != openGeneration) return;
            NativeMethods.CloseRuntimeFile();
            openGeneration = 0;
            open = null;
        }

        private static void CheckVersion()
        {
            if (versionChecked) return;
            string version = CopyText(NativeMethods.KavixGetVersion()) ?? "";
            string major = version.Split('.')[0];
            if (major != ExpectedMajor.ToString(System.Globalization.CultureInfo.InvariantCulture))
            {
                throw new NotSupportedException(
                    "the runtime library is version " + version + "; KavixRuntime.cs is written for " +
                    ExpectedMajor + ".x");
            }
            versionChecked = true;
        }

        // Copies a zero-terminated UTF-8 text of the library into a string; null for NULL. Bytes
        // that are not UTF-8 become U+FFFD (Mono's Marshal.PtrToStringUTF8 throws on them).
        private static string CopyText(IntPtr text)
        {
            if (text == IntPtr.Zero) return null;
            int length = 0;
            while (Marshal.ReadByte(text, length) != 0) length++;
            byte[] bytes = new byte[length];
            Marshal.Copy(text, bytes, 0, length);
            return Encoding.UTF8.GetString(bytes);
        }

        private static ResultCode LastResult(out string text)
        {
            int code = NativeMethods.KavixGetLastResult();
            text = code == 0 ? "" : CopyText(NativeMethods.KavixGetLastResultText()) ?? "";
            return (ResultCode)code;
        }

        // The argument named name as it may go to the library: never null, and free of NUL,
        // which the marshaller would pass on as the text's end and so cut the text short.
        private static string Checked(string text, string name)
        {
            if (text == null) throw new ArgumentNullException(name);
            if (text.IndexOf('\0') >= 0)
            {
                throw new ArgumentException(
                    name + " holds a NUL character, which the runtime file cannot carry", name);
            }
            return text;
        }

        private static void RefuseInsideHandler()
        {
            if (inHandler) throw new InvalidOperationException("a log handler may not call into the runtime library");
        }

        private void Enter()
        {
            RefuseInsideHandler();
            if (disposed) throw new ObjectDisposedException(nameof(RuntimeFile), "the RuntimeFile " + Path + " is disposed");
        }

        // Enter, then read the file again where another process saved it, so that the read
        // answers its current state. Called under Gate.
        private void EnterToRead()
        {
            Enter();
            if (NativeMethods.KavixRuntimeFileChanged() != 0) NativeMethods.KavixReloadRuntimeFile();
        }

        // Reads the result of the call just made; throws for a failure, a refusal naming which
        // of the call's text parameters the library refused. Called under Gate.
        private void Check(params string[] parameters)
        {
            ResultCode code = LastResult(out string text);
            LastResultCode = code;
            if (code == ResultCode.RefusedText) throw new ArgumentException(text, RefusedParameter(text, parameters));
            if ((int)code >= FirstFailure) throw new RuntimeFileException(code, text);
        }

        // The parameter that the library's refusal text names: the only text of the call, or
        // the one whose argument follows the text's cause ("Refused, nothing changed: ").
        private static string RefusedParameter(string text, string[] parameters)
        {
            if (parameters.Length == 1) return parameters[0];
            foreach (string parameter in parameters)
            {
                string argument;
                if (!RefusalArguments.TryGetValue(parameter, out argument)) continue;
                if (text.StartsWith(RefusedPrefix + argument + " ", StringComparison.Ordinal)) return parameter;
            }
            return null;
        }

        private const string RefusedPrefix = "Refused, nothing changed: ";

        // How the library's refusal texts name each text parameter of the stores.
        private static readonly System.Collections.Generic.Dictionary<string, string> RefusalArguments =
            new System.Collections.Generic.Dictionary<string, string>
            {
                { "type", "the profile type" },
                { "element", "the element name" },
                { "attribute", "the attribute name" },
                { "value", "the value" },
                { "guid", "the endpoint identifier" },
                { "tuningFile", "the tuning file" },
            };

        // A loaded text, copied at once; a load that found nothing returns null.
        private string Returned(IntPtr text)
        {
            string copy = CopyText(text);
            Check();
            return copy;
        }
    }

    internal static class NativeMethods
    {
        private const string Library = "kavix_runtime";

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate void LogFn(int code, IntPtr text, IntPtr context);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void OpenRuntimeFile([MarshalAs(UnmanagedType.LPUTF8Str)] string path);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void CloseRuntimeFile();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void SaveKavixEnable(int enable);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int LoadKavixEnable();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void SaveSelectedProfile([MarshalAs(UnmanagedType.LPUTF8Str)] string profile);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern IntPtr LoadSelectedProfile();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void SaveSystemID([MarshalAs(UnmanagedType.LPUTF8Str)] string systemId);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void SaveProfileInfo([MarshalAs(UnmanagedType.LPUTF8Str)] string type,
            [MarshalAs(UnmanagedType.LPUTF8Str)] string elementName,
            [MarshalAs(UnmanagedType.LPUTF8Str)] string attributeName,
            [MarshalAs(UnmanagedType.LPUTF8Str)] string value);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern IntPtr LoadProfileInfo([MarshalAs(UnmanagedType.LPUTF8Str)] string type,
            [MarshalAs(UnmanagedType.LPUTF8Str)] string elementName,
            [MarshalAs(UnmanagedType.LPUTF8Str)] string attributeName);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void SaveSelectedPeripheral([MarshalAs(UnmanagedType.LPUTF8Str)] string endpointId,
            [MarshalAs(UnmanagedType.LPUTF8Str)] string tuningFile);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern IntPtr LoadSelectedPeripheral([MarshalAs(UnmanagedType.LPUTF8Str)] string endpointId);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KavixGetLastResult();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern IntPtr KavixGetLastResultText();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern IntPtr KavixGetVersion();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void KavixSetLogHandler(LogFn handler, IntPtr context);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KavixRuntimeFileChanged();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void KavixReloadRuntimeFile();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void KavixSetSharing(int mode);
    }
}
