using System;
using Kavix.Runtime;

internal static class Settings
{
    private static int Main(string[] args)
    {
        string path = args.Length > 0 ? args[0] : "runtime.xml";
        Console.WriteLine("library " + RuntimeFile.LibraryVersion);
        try
        {
            using (RuntimeFile runtime = new RuntimeFile(path))
            {
                runtime.Enabled = true;
                runtime.Profile = "Movie";
                runtime.SetProfileInfo("Movie", "equalizer", "gain", "3");
                runtime.SetPeripheral("{0.0.0.00000000}.{8f4b1e2a}", "speakers.tuning");
                Console.WriteLine("selected profile: " + runtime.Profile);
            }
            return 0;
        }
        catch (RuntimeFileException error) // not saved: error.Code says why
        {
            Console.Error.WriteLine(error.Code + ": " + error.Message);
            return 1;
        }
    }
}
