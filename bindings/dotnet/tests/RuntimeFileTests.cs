// The C# binding's tests, built with KavixRuntime.cs into one program and run against the
// built library (under Mono on Linux):
//
//   RuntimeFileTests.exe cases FOLDER     every case, each in its own file in FOLDER
//   RuntimeFileTests.exe read-only FILE   a store into FILE, which this user may not write,
//                                         must throw RuntimeFileException(NoPermission)
//   RuntimeFileTests.exe in-place FILE    a store into FILE, another user's file that this
//                                         user may write, is saved with SavedInPlace
//   RuntimeFileTests.exe peer FILE        the other process of the two-process case: for each
//                                         line "<turn> <profile>" on stdin, stores its
//                                         peripheral tuning for the turn, checks that it then
//                                         reads that profile and answers "saved" (or "failed <reason>")
//   RuntimeFileTests.exe wrong-version FILE  with a library of another major version on the
//                                         loader's path, the open of FILE is refused
//
// Prints one line per case and exits with 1 when any failed.

using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;
using System.Threading;
using Kavix.Runtime;

internal static class RuntimeFileTests
{
    private static int failures;
    private static string folder;

    private static int Main(string[] arguments)
    {
        if (arguments.Length == 2 && arguments[0] == "cases")
        {
            folder = arguments[1];
            Directory.CreateDirectory(folder);
            Run("each setting round trips through the file", RoundTrip);
            Run("loads of settings never stored give null", NeverStored);
            Run("non-ASCII texts and paths come back as given", NonAscii);
            Run("returned texts outlive later stores", ReturnedTextsOutlive);
            Run("bytes that are not UTF-8 read back as U+FFFD", NotUtf8);
            Run("refused texts throw ArgumentException and change nothing", RefusedTexts);
            Run("texts holding NUL throw ArgumentException naming the parameter", NulTexts);
            Run("a RuntimeFile dropped without Dispose lets a new one open", DroppedWithoutDispose);
            Run("a late finalizer leaves a newer RuntimeFile's document open", LateFinalizer);
            Run("RuntimeFileException survives serialisation with its code", ExceptionSerialises);
            Run("a missing folder opens in memory and the store throws", MissingFolder);
            Run("a folder at the path is refused by the open", FolderAtPath);
            Run("a second file is refused while one is open", SecondFile);
            Run("a disposed file refuses every call", Disposed);
            Run("calls from eight threads are serialised", EightThreads);
            Run("the log handler receives failures until removed", LogHandler);
            Run("the library reports version 1.x", Version);
            Run("two processes taking turns each read the other's latest save", TwoProcesses);
        }
        else if (arguments.Length == 2 && arguments[0] == "peer")
        {
            return Peer(arguments[1]);
        }
        else if (arguments.Length == 2 && arguments[0] == "read-only")
        {
            Run("a read-only file throws NoPermission", () => ReadOnly(arguments[1]));
        }
        else if (arguments.Length == 2 && arguments[0] == "wrong-version")
        {
            Run("a library of another major version is refused", () => WrongVersion(arguments[1]));
        }
        else if (arguments.Length == 2 && arguments[0] == "in-place")
        {
            Run("another user's writable file is saved in place", () => InPlace(arguments[1]));
        }
        else
        {
            Console.Error.WriteLine("usage: RuntimeFileTests.exe cases FOLDER | peer FILE | read-only FILE | in-place FILE | wrong-version FILE");
            return 2;
        }
        Console.WriteLine(failures == 0 ? "all passed" : failures + " failed");
        return failures == 0 ? 0 : 1;
    }

    private static void Run(string name, Action test)
    {
        try
        {
            test();
            Console.WriteLine("PASS " + name);
        }
        catch (Exception error)
        {
            failures++;
            Console.WriteLine("FAIL " + name + ": " + error);
        }
    }

    private static void Expect(bool condition, string what)
    {
        if (!condition) throw new Exception("expected " + what);
    }

    private static void Equal<T>(T expected, T actual, string what)
    {
        if (!EqualityComparer<T>.Default.Equals(expected, actual))
        {
            throw new Exception(what + ": expected <" + expected + ">, got <" + actual + ">");
        }
    }

    private static T Throws<T>(Action action, string what) where T : Exception
    {
        try
        {
            action();
        }
        catch (T error)
        {
            return error;
        }
        throw new Exception(what + " threw no " + typeof(T).Name);
    }

    private static string Fresh(string name)
    {
        string path = Path.Combine(folder, name);
        if (Directory.Exists(path)) Directory.Delete(path, true);
        if (File.Exists(path)) File.Delete(path);
        return path;
    }

    private static void RoundTrip()
    {
        string path = Fresh("round-trip.xml");
        using (RuntimeFile runtime = new RuntimeFile(path))
        {
            Equal(ResultCode.Created, runtime.LastResultCode, "the open's result");
            runtime.Enabled = false;
            Equal(false, runtime.Enabled, "Enabled");
            runtime.Profile = "Movie";
            runtime.SetSystemId("SYS-0001");
            runtime.SetProfileInfo("Movie", "equalizer", "gain", "3");
            runtime.SetPeripheral("{0.0.0.00000000}.{8f4b1e2a}", "speakers.tuning");
        }
        using (RuntimeFile reopened = new RuntimeFile(path))
        {
            Equal(false, reopened.Enabled, "Enabled reopened");
            reopened.Enabled = true;
            Equal(true, reopened.Enabled, "Enabled on");
            Equal("Movie", reopened.Profile, "Profile");
            Equal("3", reopened.GetProfileInfo("Movie", "equalizer", "gain"), "profile info");
            Equal("speakers.tuning", reopened.GetPeripheral("{0.0.0.00000000}.{8f4b1e2a}"), "peripheral");
        }
        Expect(File.ReadAllText(path).Contains("<system_id value=\"SYS-0001\"/>"), "the system id in the file");
    }

    private static void NeverStored()
    {
        using (RuntimeFile runtime = new RuntimeFile(Fresh("never-stored.xml")))
        {
            Equal(null, runtime.Profile, "Profile");
            Equal(null, runtime.GetProfileInfo("Movie", "equalizer", "gain"), "profile info");
            Equal(null, runtime.GetPeripheral("{none}"), "peripheral");
            Equal(ResultCode.NotStored, runtime.LastResultCode, "the load's result");
        }
    }

    private static void NonAscii()
    {
        string text = "Kino \u2013 Gr\u00f6\u00dfe \u65e5\u672c\u8a9e \U0001F3A7";
        string path = Fresh("Gr\u00f6\u00dfe \u65e5\u672c.xml");
        using (RuntimeFile runtime = new RuntimeFile(path))
        {
            runtime.Profile = text;
            runtime.SetProfileInfo(text, "value", "text", text);
            runtime.SetPeripheral(text, text);
        }
        Expect(File.Exists(path), "the file under its non-ASCII name");
        Expect(File.ReadAllText(path, Encoding.UTF8).Contains(text), "the text as UTF-8 in the file");
        using (RuntimeFile reopened = new RuntimeFile(path))
        {
            Equal(text, reopened.Profile, "Profile");
            Equal(text, reopened.GetProfileInfo(text, "value", "text"), "profile info");
            Equal(text, reopened.GetPeripheral(text), "peripheral");
        }
    }

    private static void NotUtf8()
    {
        string path = Fresh("not-utf8.xml");
        byte[] head = Encoding.ASCII.GetBytes("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Runtime>\r\n    <selected_profile value=\"caf");
        byte[] tail = Encoding.ASCII.GetBytes("\"/>\r\n</Runtime>\r\n");
        byte[] content = new byte[head.Length + 1 + tail.Length];
        head.CopyTo(content, 0);
        content[head.Length] = 0xE9;  // Latin-1 e acute, not UTF-8
        tail.CopyTo(content, head.Length + 1);
        File.WriteAllBytes(path, content);
        using (RuntimeFile runtime = new RuntimeFile(path))
        {
            Equal("caf\uFFFD", runtime.Profile, "Profile");
        }
    }

    private static void ReturnedTextsOutlive()
    {
        using (RuntimeFile runtime = new RuntimeFile(Fresh("outlive.xml")))
        {
            runtime.Profile = "First profile";
            runtime.SetPeripheral("{endpoint}", "first.tuning");
            string profile = runtime.Profile;
            string tuning = runtime.GetPeripheral("{endpoint}");
            for (int round = 0; round < 50; round++)
            {
                runtime.Profile = "profile " + round;
                runtime.SetPeripheral("{endpoint}", "tuning " + round);
            }
            Equal("First profile", profile, "the profile read before");
            Equal("first.tuning", tuning, "the tuning file read before");
        }
    }

    private static void RefusedTexts()
    {
        string path = Fresh("refused.xml");
        using (RuntimeFile runtime = new RuntimeFile(path))
        {
            runtime.Profile = "Movie";
            string before = File.ReadAllText(path);
            // Each refused store, the parameter it names, and what the library's text says.
            var refused = new (Action store, string parameter, string says)[]
            {
                (() => runtime.SetPeripheral("{e}", "a\"b'c"), "tuningFile",
                 "the tuning file holds both a double quote and an apostrophe"),
                (() => runtime.Profile = "a\"b'c", "value",
                 "the profile holds both a double quote and an apostrophe"),
                (() => runtime.SetSystemId("a\"b'c"), "value",
                 "the system identifier holds both a double quote and an apostrophe"),
                (() => runtime.SetProfileInfo("Movie", "eq gain", "gain", "3"), "element",
                 "the element name \"eq gain\" holds a space"),
                (() => runtime.SetProfileInfo("Movie", "", "gain", "3"), "element",
                 "the element name \"\" is empty"),
                (() => runtime.SetProfileInfo("Movie", "eq", "a=b", "3"), "attribute",
                 "the attribute name \"a=b\" holds '='"),
            };
            foreach (var entry in refused)
            {
                ArgumentException error = Throws<ArgumentException>(entry.store, "a refused store");
                Expect(error.Message.StartsWith("Refused, nothing changed: " + entry.says, StringComparison.Ordinal),
                       "the library's text names the argument and the rule: " + error.Message);
                Equal(entry.parameter, error.ParamName, "the parameter named");
                Equal(ResultCode.RefusedText, runtime.LastResultCode, "the refused store's result");
            }
            Throws<ArgumentNullException>(() => runtime.Profile = null, "a null profile");
            Equal("Movie", runtime.Profile, "Profile after the refusals");
            Equal(before, File.ReadAllText(path), "the file after the refusals");
        }
    }

    // Each NUL case of a store, with the parameter it must name: the marshaller would cut the
    // text at the NUL and store the rest (or merge two endpoints into one).
    private static void NulTexts()
    {
        string path = Fresh("nul.xml");
        using (RuntimeFile runtime = new RuntimeFile(path))
        {
            runtime.Profile = "Movie";
            runtime.SetPeripheral("g", "kept.tuning");
            string before = File.ReadAllText(path);
            var cases = new List<KeyValuePair<string, Action>>
            {
                new KeyValuePair<string, Action>("value", () => runtime.Profile = "ab\0cd"),
                new KeyValuePair<string, Action>("value", () => runtime.SetSystemId("\0secret")),
                new KeyValuePair<string, Action>("guid", () => runtime.SetPeripheral("g\0one", "1.tuning")),
                new KeyValuePair<string, Action>("guid", () => runtime.SetPeripheral("g\0two", "2.tuning")),
                new KeyValuePair<string, Action>("tuningFile", () => runtime.SetPeripheral("g", "a\0b")),
                new KeyValuePair<string, Action>("element", () => runtime.SetProfileInfo("Movie", "eq\0<bad", "gain", "3")),
                new KeyValuePair<string, Action>("type", () => runtime.SetProfileInfo("M\0", "eq", "gain", "3")),
                new KeyValuePair<string, Action>("attribute", () => runtime.SetProfileInfo("Movie", "eq", "g\0", "3")),
                new KeyValuePair<string, Action>("value", () => runtime.SetProfileInfo("Movie", "eq", "gain", "3\0")),
                new KeyValuePair<string, Action>("guid", () => runtime.GetPeripheral("g\0")),
                new KeyValuePair<string, Action>("element", () => runtime.GetProfileInfo("Movie", "e\0", "gain")),
                new KeyValuePair<string, Action>("path", () => new RuntimeFile("a\0b.xml")),
            };
            foreach (var entry in cases)
            {
                ArgumentException error = Throws<ArgumentException>(entry.Value, "a text holding NUL");
                Equal(entry.Key, error.ParamName, "the parameter named");
                Expect(error.Message.Contains("NUL"), "NUL in the message: " + error.Message);
            }
            Equal("Movie", runtime.Profile, "Profile after the refusals");
            Equal("kept.tuning", runtime.GetPeripheral("g"), "the endpoint g after the refusals");
            Equal(before, File.ReadAllText(path), "the file after the refusals");
        }
    }

    // Opens a file and drops it on a thread of its own, whose stack is gone once joined, so
    // that no stale reference on this thread's stack keeps the object alive.
    private static void OpenAndDrop(string path)
    {
        Thread thread = new Thread(() =>
        {
            RuntimeFile dropped = new RuntimeFile(path);
            dropped.Profile = "Dropped";
        });
        thread.Start();
        thread.Join();
    }

    private static void DroppedWithoutDispose()
    {
        OpenAndDrop(Fresh("dropped.xml"));
        GC.Collect();
        GC.WaitForPendingFinalizers();
        using (RuntimeFile next = new RuntimeFile(Fresh("after-dropped.xml")))
        {
            next.Profile = "Next";
            Equal("Next", next.Profile, "the new file's profile");
        }
    }

    // A dropped file's finalizer may run after a newer file opened: the newer one's document
    // stays open and its stores still save.
    private static void LateFinalizer()
    {
        for (int round = 0; round < 5; round++)
        {
            OpenAndDrop(Fresh("late-" + round + ".xml"));
            GC.Collect();
            string path = Fresh("newer-" + round + ".xml");
            using (RuntimeFile newer = new RuntimeFile(path))
            {
                GC.WaitForPendingFinalizers();
                newer.Profile = "Newer " + round;
                Equal(ResultCode.Ok, newer.LastResultCode, "the newer file's store");
                Equal("Newer " + round, newer.Profile, "the newer file's profile");
            }
            Expect(File.ReadAllText(path).Contains("Newer " + round), "the newer file saved");
        }
    }

    private static void ExceptionSerialises()
    {
        var original = new RuntimeFileException(ResultCode.NoSpace, "Not saved: the disk is full");
        var formatter = new BinaryFormatter();
        using (var stream = new MemoryStream())
        {
            formatter.Serialize(stream, original);
            stream.Position = 0;
            var copy = (RuntimeFileException)formatter.Deserialize(stream);
            Equal(ResultCode.NoSpace, copy.Code, "the code");
            Equal(original.Message, copy.Message, "the message");
        }
        Equal(ResultCode.Ok, new RuntimeFileException("text").Code, "the code of a plain exception");
        Equal("inner", new RuntimeFileException("outer", new Exception("inner")).InnerException.Message, "the inner exception");
        Expect(new RuntimeFileException().Message.Length > 0, "a default message");
    }

    private static void MissingFolder()
    {
        string path = Path.Combine(Fresh("missing"), "runtime.xml");
        using (RuntimeFile runtime = new RuntimeFile(path))
        {
            Equal(ResultCode.InMemory, runtime.LastResultCode, "the open's result");
            RuntimeFileException error = Throws<RuntimeFileException>(() => runtime.Profile = "Movie", "the store");
            Equal(ResultCode.NoFolder, error.Code, "the code");
            Expect(error.Message.Contains(Path.GetDirectoryName(path)), "the folder in the message");
        }
    }

    private static void FolderAtPath()
    {
        string path = Fresh("folder.xml");
        Directory.CreateDirectory(path);
        RuntimeFileException error = Throws<RuntimeFileException>(() => new RuntimeFile(path), "the open");
        Equal(ResultCode.NotAFile, error.Code, "the code");
        Expect(error.Message.Contains(path), "the path in the message");
        using (RuntimeFile other = new RuntimeFile(Fresh("after-folder.xml")))
        {
            other.Profile = "Movie";
        }
    }

    private static void SecondFile()
    {
        string second = Fresh("second.xml");
        using (RuntimeFile first = new RuntimeFile(Fresh("first.xml")))
        {
            first.Profile = "Movie";
            Throws<InvalidOperationException>(() => new RuntimeFile(second), "a second open");
            Expect(!File.Exists(second), "no second file");
            Equal("Movie", first.Profile, "the first file's profile");
        }
        using (RuntimeFile reopened = new RuntimeFile(second))
        {
            Equal(null, reopened.Profile, "the second file's profile");
        }
    }

    private static void Disposed()
    {
        RuntimeFile runtime = new RuntimeFile(Fresh("disposed.xml"));
        runtime.Dispose();
        runtime.Dispose();
        Throws<ObjectDisposedException>(() => { string unused = runtime.Profile; }, "Profile");
        Throws<ObjectDisposedException>(() => runtime.SetSystemId("x"), "SetSystemId");
    }

    private static void EightThreads()
    {
        const int threads = 8;
        const int rounds = 150;
        string path = Fresh("threads.xml");
        List<string> wrong = new List<string>();
        using (RuntimeFile runtime = new RuntimeFile(path))
        {
            Barrier start = new Barrier(threads);
            Thread[] hosts = new Thread[threads];
            for (int n = 0; n < threads; n++)
            {
                int number = n;
                hosts[n] = new Thread(() =>
                {
                    start.SignalAndWait();
                    try
                    {
                        string guid = "{thread-" + number + "}";
                        for (int round = 0; round < rounds; round++)
                        {
                            string tuning = "thread " + number + " round " + round + ".tuning";
                            runtime.SetPeripheral(guid, tuning);
                            runtime.SetProfileInfo("T" + number, "equalizer", "gain", round.ToString());
                            string read = runtime.GetPeripheral(guid);
                            if (read != tuning) lock (wrong) wrong.Add(guid + " read " + read);
                            if (runtime.GetProfileInfo("T" + number, "equalizer", "gain") != round.ToString())
                            {
                                lock (wrong) wrong.Add("T" + number + " round " + round);
                            }
                            try
                            {
                                runtime.SetPeripheral(guid, "both\"'quotes");
                                lock (wrong) wrong.Add(guid + ": a refused store threw nothing");
                            }
                            catch (ArgumentException)
                            {
                            }
                        }
                    }
                    catch (Exception error)
                    {
                        lock (wrong) wrong.Add("thread " + number + ": " + error);
                    }
                });
                hosts[n].Start();
            }
            foreach (Thread host in hosts) host.Join();
        }
        Equal(0, wrong.Count, "wrong reads (" + string.Join("; ", wrong) + ")");
        using (RuntimeFile reopened = new RuntimeFile(path))
        {
            for (int n = 0; n < threads; n++)
            {
                Equal("thread " + n + " round " + (rounds - 1) + ".tuning",
                    reopened.GetPeripheral("{thread-" + n + "}"), "the last store of thread " + n);
            }
        }
    }

    private static void LogHandler()
    {
        List<KeyValuePair<ResultCode, string>> events = new List<KeyValuePair<ResultCode, string>>();
        RuntimeFile.SetLogHandler((code, text) => events.Add(new KeyValuePair<ResultCode, string>(code, text)));
        try
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            string path = Path.Combine(Fresh("log-missing"), "runtime.xml");
            using (RuntimeFile runtime = new RuntimeFile(path))
            {
                Throws<RuntimeFileException>(() => runtime.Profile = "Movie", "the store");
                KeyValuePair<ResultCode, string> logged = events.Find(e => e.Key == ResultCode.NoFolder);
                Equal(ResultCode.NoFolder, logged.Key, "a logged NoFolder");
                Expect(logged.Value.Contains(Path.GetDirectoryName(path)), "the folder in the logged text");
                // A handler that calls into the library is refused there, and that goes no
                // further than the handler.
                Exception inside = null;
                RuntimeFile.SetLogHandler((code, text) =>
                {
                    try
                    {
                        runtime.SetSystemId("inside");
                    }
                    catch (Exception error)
                    {
                        inside = error;
                        throw;
                    }
                });
                Throws<RuntimeFileException>(() => runtime.Profile = "Movie", "the store");
                Expect(inside is InvalidOperationException, "InvalidOperationException inside the handler, got " + inside);
                RuntimeFile.SetLogHandler(null);
                int count = events.Count;
                Throws<RuntimeFileException>(() => runtime.Profile = "Movie", "the store");
                Equal(count, events.Count, "events after the handler was removed");
            }
        }
        finally
        {
            RuntimeFile.SetLogHandler(null);
        }
    }

    private const int Turns = 100;
    private const string PeerGuid = "{0.0.0.00000000}.{peer}";

    // This program started again as "peer FILE" under the same runtime (mono), sharing the file
    // in merge mode. Each store comes first in its turn, on a document older than the other's
    // last save, which the store must keep; the read after it must show that save.
    private static void TwoProcesses()
    {
        string path = Fresh("two-processes.xml");
        var start = new ProcessStartInfo(Process.GetCurrentProcess().MainModule.FileName,
            "\"" + typeof(RuntimeFileTests).Assembly.Location + "\" peer \"" + path + "\"")
        {
            UseShellExecute = false,
            RedirectStandardInput = true,
            RedirectStandardOutput = true,
        };
        using (RuntimeFile runtime = new RuntimeFile(path))
        using (Process peer = Process.Start(start))
        {
            try
            {
                for (int turn = 0; turn < Turns; turn++)
                {
                    runtime.Profile = "test-" + turn;
                    Expect(runtime.LastResultCode != ResultCode.ReplacedChanges,
                        "turn " + turn + ": the profile's save keeps the peer's change");
                    if (turn > 0)
                    {
                        Equal("peer-" + (turn - 1), runtime.GetPeripheral(PeerGuid),
                            "the peer's tuning in turn " + turn);
                    }
                    peer.StandardInput.WriteLine(turn + " test-" + turn);
                    peer.StandardInput.Flush();
                    Equal("saved", peer.StandardOutput.ReadLine(), "the peer's turn " + turn);
                }
                Equal("peer-" + (Turns - 1), runtime.GetPeripheral(PeerGuid), "the peer's last tuning");
                peer.StandardInput.Close();
                Expect(peer.WaitForExit(15000), "the peer ends");
                Equal(0, peer.ExitCode, "the peer's exit code");
            }
            finally
            {
                if (!peer.HasExited) peer.Kill();
            }
        }
        using (RuntimeFile reopened = new RuntimeFile(path))
        {
            Equal("test-" + (Turns - 1), reopened.Profile, "the last profile in the file");
            Equal("peer-" + (Turns - 1), reopened.GetPeripheral(PeerGuid),
                "the peer's last tuning in the file");
        }
    }

    private static int Peer(string path)
    {
        using (RuntimeFile runtime = new RuntimeFile(path))
        {
            string line;
            while ((line = Console.In.ReadLine()) != null)
            {
                string[] turn = line.Split(' ');
                try
                {
                    runtime.SetPeripheral(PeerGuid, "peer-" + turn[0]);
                    Expect(runtime.LastResultCode != ResultCode.ReplacedChanges,
                        "the tuning's save keeps the test's change");
                    Equal(turn[1], runtime.Profile, "the profile the test saved");
                }
                catch (Exception error)
                {
                    Console.WriteLine("failed " + error.Message);
                    return 1;
                }
                Console.WriteLine("saved");
            }
        }
        return 0;
    }

    private static void Version()
    {
        string[] parts = RuntimeFile.LibraryVersion.Split('.');
        Equal(3, parts.Length, "parts of " + RuntimeFile.LibraryVersion);
        Equal("1", parts[0], "the major version");
    }

    private static void WrongVersion(string path)
    {
        NotSupportedException error = Throws<NotSupportedException>(() => new RuntimeFile(path), "the open");
        Expect(error.Message.Contains("version 2.0.0"), "the version in the message: " + error.Message);
        Expect(!File.Exists(path), "no file opened");
        Throws<NotSupportedException>(() => RuntimeFile.SetLogHandler(null), "SetLogHandler");
    }

    private static void InPlace(string path)
    {
        using (RuntimeFile runtime = new RuntimeFile(path))
        {
            runtime.Profile = "Music";
            Equal(ResultCode.SavedInPlace, runtime.LastResultCode, "the store's result");
        }
        Expect(File.ReadAllText(path).Contains("<selected_profile value=\"Music\"/>"), "the store in the file");
    }

    private static void ReadOnly(string path)
    {
        byte[] before = File.ReadAllBytes(path);
        using (RuntimeFile runtime = new RuntimeFile(path))
        {
            Expect(runtime.Profile != null, "a stored profile");
            RuntimeFileException error = Throws<RuntimeFileException>(() => runtime.Profile = "Music", "the store");
            Equal(ResultCode.NoPermission, error.Code, "the code");
            Expect(error.Message.Contains(path), "the path in the message");
        }
        Expect(Convert.ToBase64String(before) == Convert.ToBase64String(File.ReadAllBytes(path)), "the file unchanged");
    }
}
