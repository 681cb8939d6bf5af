// KavixRuntime.cs: the Kavix runtime settings library for C# hosts, one file over P/Invoke.
//
// Add this file to a project (or reference KavixRuntime.csproj) and ship kavix_runtime.dll
// beside the program (libkavix_runtime.so on Linux, found through the loader's search path).
// The library keeps one document per process and wants calls from one thread at a time:
// every call goes through one lock, and one RuntimeFile may be open at a time. Texts are
// passed as UTF-8; each returned text is taken as an IntPtr and copied into a string at once,
// so the marshaller never frees the library's memory and no later store changes a string
// already returned.
// C# 7.2, so that Mono's compiler takes it as well as the .NET SDK.

using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Kavix.Runtime
{
    /// <summary>KavixResult of kavix_runtime.h, number for number. Codes below 100 are
    /// notes (the call did what it was asked); codes from 100 up are failures.</summary>
    public enum ResultCode
    {
        Ok = 0,
        // Notes: the call did what it was asked.
        NotStored = 1,
        SavedInPlace = 2,
        Created = 3,
        Waited = 4,
        KeptBad = 5,
        Repaired = 6,
        InMemory = 7,
        LeftoverRemoved = 8,
        SavedNotFlushed = 9,
        ReplacedChanges = 10,
        Merged = 11,
        Reloaded = 12,
        Unlocked = 13,
        KeptDocument = 14,
        // Failures: the call did not do what it was asked.
        NoDocument = 100,
        RefusedText = 101,
        TooLarge = 102,
        OutOfMemory = 103,
        UnreadableKept = 104,
        BadArgument = 105,
        NoSpace = 110,
        NoPermission = 111,
        NotAFile = 112,
        CannotCreate = 113,
        FileSizeLimit = 114,
        IoError = 115,
        NoFolder = 116,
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
    public sealed class RuntimeFileException : Exception
    {
        public RuntimeFileException(ResultCode code, string message) : base(message)
        {
            Code = code;
        }

        public ResultCode Code { get; }
    }

    /// <summary>The runtime file at a path, open from construction until Dispose.</summary>
    /// <remarks>Every store saves the whole file. A store that was not saved throws
    /// RuntimeFileException; a text the library refuses throws ArgumentException and changes
    /// nothing. The constructor throws RuntimeFileException when the file exists but cannot be
    /// read as a runtime file, and InvalidOperationException while another RuntimeFile is
    /// open in the process.
    /// The file opens in merge mode by default (Sharing.Merge), since every text this class
    /// returns is a copy that a reread cannot invalidate; Sharing.LastWriter gives the
    /// library's own default. Before each read the file is read again when Changed says that
    /// another process saved it, so a read answers the file's current state, at the cost of
    /// one metadata call (a stat) per read.</remarks>
    public sealed class RuntimeFile : IDisposable
    {
        // The major version whose exports this file declares.
        private const int ExpectedMajor = 1;
        // The first code that says a call did not do what it was asked.
        private const int FirstFailure = 100;

        // Serialises every call into the library, with the reading of its result.
        private static readonly object Gate = new object();
        private static RuntimeFile open;
        private static bool versionChecked;
        // The delegate of the installed log handler, kept alive while the library may call it
        // (held, never read).
#pragma warning disable 414
        private static NativeMethods.LogFn logCallback;
#pragma warning restore 414

        // Set on the thread that runs the log handler, during the handler: the library ignores
        // calls made from inside it, so the binding refuses them.
        [ThreadStatic] private static bool inHandler;

        private bool disposed;

        public RuntimeFile(string path, Sharing sharing = Sharing.Merge)
        {
            if (path == null) throw new ArgumentNullException(nameof(path));
            Path = path;
            SharingMode = sharing;
            RefuseInsideHandler();
            lock (Gate)
            {
                CheckVersion();
                if (open != null)
                {
                    throw new InvalidOperationException(
                        "a RuntimeFile is already open in this process (" + open.Path +
                        "); the library holds one document per process: dispose it first");
                }
                NativeMethods.KavixSetSharing((int)sharing);
                NativeMethods.OpenRuntimeFile(path);
                ResultCode code = LastResult(out string text);
                if ((int)code >= FirstFailure)
                {
                    // Not read: a document in memory that a store could write over the file.
                    NativeMethods.CloseRuntimeFile();
                    throw new RuntimeFileException(code, text);
                }
                LastResultCode = code;
                open = this;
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
                if (value == null) throw new ArgumentNullException(nameof(value));
                lock (Gate)
                {
                    Enter();
                    NativeMethods.SaveSelectedProfile(value);
                    Check();
                }
            }
        }

        /// <summary>Stores the system identifier (the library has no load of it).</summary>
        public void SetSystemId(string value)
        {
            if (value == null) throw new ArgumentNullException(nameof(value));
            lock (Gate)
            {
                Enter();
                NativeMethods.SaveSystemID(value);
                Check();
            }
        }

        /// <summary>The value stored under a profile type, element and attribute, or
        /// null.</summary>
        public string GetProfileInfo(string type, string element, string attribute)
        {
            NotNull(type, element, attribute);
            lock (Gate)
            {
                EnterToRead();
                return Returned(NativeMethods.LoadProfileInfo(type, element, attribute));
            }
        }

        /// <summary>Stores value under a profile type, element and attribute; the element is
        /// replaced as a whole.</summary>
        public void SetProfileInfo(string type, string element, string attribute, string value)
        {
            NotNull(type, element, attribute, value);
            lock (Gate)
            {
                Enter();
                NativeMethods.SaveProfileInfo(type, element, attribute, value);
                Check();
            }
        }

        /// <summary>The tuning file stored for the audio endpoint guid, or null.</summary>
        public string GetPeripheral(string guid)
        {
            NotNull(guid);
            lock (Gate)
            {
                EnterToRead();
                return Returned(NativeMethods.LoadSelectedPeripheral(guid));
            }
        }

        /// <summary>Stores tuningFile as the one selected for the audio endpoint guid.</summary>
        public void SetPeripheral(string guid, string tuningFile)
        {
            NotNull(guid, tuningFile);
            lock (Gate)
            {
                Enter();
                NativeMethods.SaveSelectedPeripheral(guid, tuningFile);
                Check();
            }
        }

        /// <summary>Installs handler(code, text) to receive each event the library logs; null
        /// restores the default. It runs on the calling thread during the call that logs; a
        /// call into the library from inside it throws InvalidOperationException, and an
        /// exception it throws is dropped (it cannot pass through the library).</summary>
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
        public void Dispose()
        {
            RefuseInsideHandler();
            lock (Gate)
            {
                if (disposed) return;
                disposed = true;
                NativeMethods.CloseRuntimeFile();
                open = null;
            }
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

        private static void NotNull(params string[] texts)
        {
            foreach (string text in texts)
            {
                if (text == null) throw new ArgumentNullException("text");
            }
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

        // Reads the result of the call just made; throws for a failure. Called under Gate.
        private void Check()
        {
            ResultCode code = LastResult(out string text);
            LastResultCode = code;
            if (code == ResultCode.RefusedText) throw new ArgumentException(text);
            if ((int)code >= FirstFailure) throw new RuntimeFileException(code, text);
        }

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
