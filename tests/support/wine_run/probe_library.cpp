// A DLL that is built away from the programs' folder, so that the program importing it
// cannot start under Wine.
extern "C" __declspec(dllexport) int kavixProbeValue() {
  return 7;
}
