// Imports a DLL that is not beside it: Windows refuses to start it before main runs.
extern "C" __declspec(dllimport) int kavixProbeValue();

int main() {
  return kavixProbeValue();
}
